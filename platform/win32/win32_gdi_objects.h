#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "win32_handles.h"

// Where the screen's GDI objects come from and go back to: the screen's device context, memory
// device contexts and DIB sections. The program's are GDI's own (SystemGdiObjects); the tests and
// the benchmark put a CountingGdiObjects in between.
class GdiObjects {
public:
    virtual ~GdiObjects() = default;
    // GetDC and ReleaseDC of the screen.
    virtual HDC TakeScreenDc() = 0;
    virtual void ReleaseScreenDc(HDC dc) = 0;
    // A memory DC compatible with `like` (null: the screen).
    virtual HDC MakeMemoryDc(HDC like) = 0;
    virtual void DeleteMemoryDc(HDC dc) = 0;
    // A top-down 32-bit DIB section; its bits in `bits`.
    virtual HBITMAP MakeDib(HDC dc, int width, int height, std::uint32_t** bits) = 0;
    virtual void DeleteDib(HBITMAP dib) = 0;
};

GdiObjects& SystemGdiObjects();

// Owners that give their objects back to the maker they came from.
using ScreenDcOwner = UniqueHandle<HDC, &GdiObjects::ReleaseScreenDc, GdiObjects*>;
using MemoryDcOwner = UniqueHandle<HDC, &GdiObjects::DeleteMemoryDc, GdiObjects*>;
using DibOwner = UniqueHandle<HBITMAP, &GdiObjects::DeleteDib, GdiObjects*>;

struct GdiObjectCounts {
    int made = 0;
    int freed = 0;
};

// Passes every call on and counts the objects made and freed through it, from any thread.
class CountingGdiObjects final : public GdiObjects {
public:
    explicit CountingGdiObjects(GdiObjects& inner = SystemGdiObjects()) : inner_(inner) {}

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
        if (handle != nullptr) {
            made_.fetch_add(1, std::memory_order_relaxed);
        }
        return handle;
    }
    void Freed() { freed_.fetch_add(1, std::memory_order_relaxed); }

    GdiObjects& inner_;
    std::atomic<int> made_{0};
    std::atomic<int> freed_{0};
};
