/*
 * Holds the installed platform and sinks by pointer without owning them, so both must outlive
 * their use.
 */
#include "platform.h"

#include <atomic>

namespace {
std::atomic<Platform*> g_platform{nullptr};
std::atomic<FrameSinks*> g_frameSinks{nullptr};
} // namespace

void SetPlatform(Platform& platform, FrameSinks& sinks)
{
    // Stored first, so a thread that sees the platform also finds its sinks.
    g_frameSinks = &sinks;
    g_platform = &platform;
}

Platform& CurrentPlatform() { return *g_platform.load(); }

FrameSinks& CurrentFrameSinks() { return *g_frameSinks.load(); }

Platform* InstalledPlatform() { return g_platform.load(); }
