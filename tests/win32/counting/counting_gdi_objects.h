/*
 * Stands between code that uses GDI and the GdiObjects that does the work, keeping one running
 * total of handles made and one of handles freed, with screen DCs, memory DCs and DIBs added
 * together.
 */
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "win32_gdi_objects.h"

struct GdiObjectCounts {
    int made = 0;
    int freed = 0;
};

// Passes every call on and counts the objects made and freed through it, from any thread.
class CountingGdiObjects final : public GdiObjects {
public:
    explicit CountingGdiObjects(GdiObjects& inner = SystemGdiObjects()) : inner_(inner) {}

    // Two separate loads, not one snapshot: compare them once other threads are at rest.
    GdiObjectCounts Counts() const { return {made_.load(), freed_.load()}; }

    HDC TakeScreenDc() override { return Made(inner_.TakeScreenDc()); }
    void ReleaseScreenDc(HDC dc) override
    {
        Freed();
        inner_.ReleaseScreenDc(dc);
    }
    HDC MakeMemoryDc(HDC like) override { return Made(inner_.MakeMemoryDc(like)); }
    void DeleteMemoryDc(HDC dc) override
    {
        Freed();
        inner_.DeleteMemoryDc(dc);
    }
    HBITMAP MakeDib(HDC dc, int width, int height, std::uint32_t** bits) override
    {
        return Made(inner_.MakeDib(dc, width, height, bits));
    }
    void DeleteDib(HBITMAP dib) override
    {
        Freed();
        inner_.DeleteDib(dib);
    }

private:
    template <typename Handle>
    Handle Made(Handle handle)
    {
        // A null handle means nothing was made, and counting it would leave made above freed.
        if (handle != nullptr) {
            made_.fetch_add(1, std::memory_order_relaxed);
        }
        return handle;
    }
    void Freed() { freed_.fetch_add(1, std::memory_order_relaxed); }

    // Not owned: it must outlive this object.
    GdiObjects& inner_;
    std::atomic<int> made_{0};
    std::atomic<int> freed_{0};
};
