#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "win32_gdi_objects.h"
#include "win32_handles.h"

// The rows of a DIB's bits, for the processor to read and write.
class DibRows {
public:
    DibRows(std::uint32_t* bits, int width) : bits_(bits), width_(width) {}
    std::uint32_t* operator[](int y) const
    {
        return bits_ + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

private:
    std::uint32_t* bits_;
    int width_;
};

// A memory device context holding a top-down 32-bit DIB section of at least the size asked for,
// both from one maker. It only grows, and a growth that fails keeps what it held.
class DibBuffer {
public:
    explicit DibBuffer(GdiObjects& objects = SystemGdiObjects()) : objects_(&objects) {}
    DibBuffer(const DibBuffer&) = delete;
    DibBuffer& operator=(const DibBuffer&) = delete;

    // The memory DC is made compatible with `dc` (null: the screen) the first time.
    bool Hold(HDC dc, int width, int height);
    void Free();

    HDC Dc() const { return memory_.Get(); }
    // The bits once GDI has drawn everything it queued into them: GDI batches its calls, and a
    // BitBlt into the DIB may not have happened yet.
    DibRows Rows() const
    {
        ::GdiFlush();
        return {bits_, width_};
    }

private:
    GdiObjects* objects_;
    MemoryDcOwner memory_;
    DibOwner dib_;
    // The DIB in the memory DC; given back first, which puts the DC's own bitmap back in before
    // the DIB is deleted.
    Selection selected_;
    std::uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};
