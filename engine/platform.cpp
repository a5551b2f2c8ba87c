#include "platform.h"

#include <atomic>

namespace {
std::atomic<Platform*> g_platform{nullptr};
}

void SetPlatform(Platform& platform) { g_platform = &platform; }

Platform& CurrentPlatform() { return *g_platform.load(); }

Platform* InstalledPlatform() { return g_platform.load(); }
