#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// A memory device context holding a top-down 32-bit DIB section of at least the size asked for.
// It only grows, and a growth that fails keeps what it held; the objects it makes and frees are
// counted when counters are given.
class DibBuffer {
public:
    explicit DibBuffer(std::atomic<int>* made = nullptr, std::atomic<int>* freed = nullptr)
        : made_(made), freed_(freed)
    {
    }
    ~DibBuffer() { Free(); }
    DibBuffer(const DibBuffer&) = delete;
    DibBuffer& operator=(const DibBuffer&) = delete;

    // The memory DC is made compatible with `dc` (null: the screen) the first time.
    bool Hold(HDC dc, int width, int height);
    void Free();

    HDC Dc() const { return memory_; }
    std::uint32_t* Row(int y) const
    {
        return bits_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

private:
    void Count(std::atomic<int>* counter) const
    {
        if (counter != nullptr) {
            counter->fetch_add(1, std::memory_order_relaxed);
        }
    }

    std::atomic<int>* made_;
    std::atomic<int>* freed_;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
