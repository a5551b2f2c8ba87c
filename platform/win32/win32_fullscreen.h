#pragma once

#include <mutex>

#include "pixel_surface.h"

// Whether a program runs fullscreen in front: what the shell reports (busy, a Direct3D program
// fullscreen, presentation mode), or else a visible foreground window of another process that
// covers its whole monitor and is not the shell's desktop or taskbar. Asked from any thread.
class FullscreenDetector {
public:
    bool ProgramInFront();

private:
    // The window last found in front, and what was learnt of it.
    std::mutex mutex_;
    void* foreground_ = nullptr;
    bool candidate_ = false;
    PixelRect windowRect_;
    PixelRect monitorRect_;
};
