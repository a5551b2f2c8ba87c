#pragma once

#include <cstdint>
#include <memory>

#include "spark_layer.h"

// The sparks on a layered window over every other: topmost, click-through, never activated, and
// never listed in Alt+Tab or the taskbar. Each picture is handed to UpdateLayeredWindow with its
// per-point coverage, and the window is moved and sized to the picture, so that its cost grows
// with the sparks and not with the screen. The window belongs to a thread of its own that does
// nothing but pump its messages: no broadcast ever waits on a worker. Show and Hide may be called
// from any thread and return once the window shows the change.
class Win32Layer final : public SparkLayer {
public:
    // Null when the thread or the window cannot be made.
    static std::unique_ptr<Win32Layer> Create();
    ~Win32Layer() override;
    Win32Layer(const Win32Layer&) = delete;
    Win32Layer& operator=(const Win32Layer&) = delete;

    void Show(const LayerImage& image) override;
    void Hide() override;

    // The layer's window, for the tests.
    void* Window() const;

    class Thread;

private:
    explicit Win32Layer(std::unique_ptr<Thread> thread);
    std::unique_ptr<Thread> thread_;
};

// What every layer of the process has spent in UpdateLayeredWindow, and on how many points.
struct LayerUpdateCounts {
    std::int64_t calls = 0;
    std::int64_t points = 0;
    std::int64_t microseconds = 0;
};
LayerUpdateCounts LayerUpdates();
