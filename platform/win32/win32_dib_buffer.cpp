#include "win32_dib_buffer.h"

#include <algorithm>
#include <utility>

bool DibBuffer::Hold(HDC dc, int width, int height)
{
    if (memory_ && width <= width_ && height <= height_) {
        return true;
    }
    if (!memory_) {
        memory_ = MemoryDcOwner(objects_, objects_->MakeMemoryDc(dc));
        if (!memory_) {
            return false;
        }
    }
    const int newWidth = std::max(width, width_);
    const int newHeight = std::max(height, height_);
    std::uint32_t* bits = nullptr;
    DibOwner dib(objects_, objects_->MakeDib(memory_.Get(), newWidth, newHeight, &bits));
    if (!dib) {
        return false;
    }
    // The first DIB goes in with the selection that puts the DC's own bitmap back at the end; a
    // bigger one only takes the place of the one before.
    if (!selected_) {
        selected_ = Select(memory_.Get(), dib.Get());
        if (!selected_) {
            return false;
        }
    } else if (::SelectObject(memory_.Get(), dib.Get()) == nullptr) {
        return false;
    }
    dib_ = std::move(dib);
    bits_ = bits;
    width_ = newWidth;
    height_ = newHeight;
    return true;
}

void DibBuffer::Free()
{
    selected_.Reset();
    dib_.Reset();
    memory_.Reset();
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
}
