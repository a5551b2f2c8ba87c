#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

#include "layer_windows.h"

// What a layer does, for whoever watches it: each picture handed over, on the thread that hands it
// over; each UpdateLayeredWindow and each showing's end, on the layer's own thread.
class LayerObserver {
public:
    virtual ~LayerObserver() = default;
    virtual void PictureHanded() = 0;
    // One tile's UpdateLayeredWindow, successful or not, and how long it took.
    virtual void WindowUpdated(std::int64_t points, std::chrono::microseconds took) = 0;
    // A picture's showing has just ended, `delay` after it was handed over.
    virtual void PictureShown(std::chrono::microseconds delay) = 0;
};

// The sparks on layered windows over every other: topmost, click-through, never activated, and
// never listed in Alt+Tab or the taskbar. Each tile of a picture goes to a window of its own,
// moved and sized to it, and is handed to UpdateLayeredWindow with its per-point coverage, so that
// the cost grows with the sparks and not with the screen; windows beyond the picture's tiles are
// hidden, and a few more are kept made. The windows belong to a
// thread of their own that does nothing but pump their messages: no broadcast ever waits on a
// worker. Show and Hide may be called from any thread. Show hands a copy of the picture over and
// returns at once, so that a frame never waits for the compositor: the thread shows the newest
// picture it has been handed and skips any it had no time for. Hide returns once every window is
// hidden, and a picture handed before it is never shown.
class Win32Layer final : public LayerWindows {
public:
    // Null when the thread or the window cannot be made.
    static std::unique_ptr<Win32Layer> Create();
    ~Win32Layer() override;
    Win32Layer(const Win32Layer&) = delete;
    Win32Layer& operator=(const Win32Layer&) = delete;

    void Show(const LayerImage& image) override;
    void Hide() override;

    // How many of the layer's windows are shown now, for the tests.
    int ShownWindows() const;
    // From now on tells `observer` (null: no one) what the layer does. It outlives the layer.
    void Observe(LayerObserver* observer);

    class Thread;

private:
    explicit Win32Layer(std::unique_ptr<Thread> thread);
    std::unique_ptr<Thread> thread_;
};
