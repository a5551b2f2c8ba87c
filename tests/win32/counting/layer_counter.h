#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "win32_layer.h"

// What a layer has been handed and has shown since it was first observed, and what it has spent
// in UpdateLayeredWindow, on how many points.
struct LayerCounts {
    std::int64_t picturesHanded = 0;
    std::int64_t picturesShown = 0;
    std::int64_t calls = 0;
    std::int64_t points = 0;
    std::int64_t microseconds = 0;
    // From the hand-over of each picture shown to the end of its showing: in all, and the most.
    std::int64_t showDelayMicroseconds = 0;
    std::int64_t showDelayMostMicroseconds = 0;
};

// Counts what the layer it observes does, from any thread.
class LayerCounter final : public LayerObserver {
public:
    LayerCounts Counts() const
    {
        return {handed_.load(),       shown_.load(), calls_.load(),    points_.load(),
                microseconds_.load(), delay_.load(), mostDelay_.load()};
    }

    void PictureHanded() override { handed_.fetch_add(1, std::memory_order_relaxed); }

    void WindowUpdated(std::int64_t points, std::chrono::microseconds took) override
    {
        microseconds_.fetch_add(took.count(), std::memory_order_relaxed);
        points_.fetch_add(points, std::memory_order_relaxed);
        calls_.fetch_add(1, std::memory_order_relaxed);
    }

    void PictureShown(std::chrono::microseconds delay) override
    {
        shown_.fetch_add(1, std::memory_order_relaxed);
        delay_.fetch_add(delay.count(), std::memory_order_relaxed);
        std::int64_t most = mostDelay_.load(std::memory_order_relaxed);
        while (delay.count() > most && !mostDelay_.compare_exchange_weak(most, delay.count())) {
        }
    }

private:
    std::atomic<std::int64_t> handed_{0};
    std::atomic<std::int64_t> shown_{0};
    std::atomic<std::int64_t> calls_{0};
    std::atomic<std::int64_t> points_{0};
    std::atomic<std::int64_t> microseconds_{0};
    std::atomic<std::int64_t> delay_{0};
    std::atomic<std::int64_t> mostDelay_{0};
};
