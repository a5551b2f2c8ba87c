#include "win32_dib_buffer.h"

#include <algorithm>

bool DibBuffer::Hold(HDC dc, int width, int height)
{
    if (memory_ != nullptr && width <= width_ && height <= height_) {
        return true;
    }
    if (memory_ == nullptr) {
        memory_ = ::CreateCompatibleDC(dc);
        if (memory_ == nullptr) {
            return false;
        }
        Count(made_);
    }
    const int newWidth = std::max(width, width_);
    const int newHeight = std::max(height, height_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = newWidth;
    info.bmiHeader.biHeight = -newHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(memory_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) {
        return false;
    }
    Count(made_);
    const HGDIOBJ old = ::SelectObject(memory_, bitmap);
    if (bitmap_ == nullptr) {
        previous_ = old;
    } else {
        ::DeleteObject(bitmap_);
        Count(freed_);
    }
    bitmap_ = bitmap;
    bits_ = static_cast<std::uint32_t*>(bits);
    width_ = newWidth;
    height_ = newHeight;
    return true;
}

void DibBuffer::Free()
{
    if (memory_ != nullptr) {
        if (previous_ != nullptr) {
            ::SelectObject(memory_, previous_);
        }
        ::DeleteDC(memory_);
        Count(freed_);
    }
    if (bitmap_ != nullptr) {
        ::DeleteObject(bitmap_);
        Count(freed_);
    }
    memory_ = nullptr;
    bitmap_ = nullptr;
    previous_ = nullptr;
    bits_ = nullptr;
    width_ = 0;
    height_ = 0;
}
