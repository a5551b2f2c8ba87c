#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "memory_surface.h"

// One call made on a surface; a read records the colour it returned.
struct PixelCall {
    enum Kind { Get, Set } kind;
    int x;
    int y;
    ColorRef color;

    friend bool operator==(const PixelCall&, const PixelCall&) = default;
    friend std::ostream& operator<<(std::ostream& os, const PixelCall& c)
    {
        return os << (c.kind == Get ? "Get(" : "Set(") << c.x << ", " << c.y << ") 0x" << std::hex << c.color
                  << std::dec;
    }
};

// Logs every pixel call and passes it on, to a surface it wraps or to a picture of its own.
class RecordingSurface final : public PixelSurface {
public:
    explicit RecordingSurface(PixelSurface& target) : picture(0, 0), target_(&target) {}
    RecordingSurface(std::int32_t width, std::int32_t height, ColorRef fill = 0)
        : picture(width, height, fill), target_(&picture)
    {
    }
    RecordingSurface(const RecordingSurface&) = delete;
    RecordingSurface& operator=(const RecordingSurface&) = delete;

    ColorRef GetPixel(int x, int y) override
    {
        const ColorRef c = target_->GetPixel(x, y);
        calls.push_back({PixelCall::Get, x, y, c});
        return c;
    }

    void SetPixel(int x, int y, ColorRef color) override
    {
        calls.push_back({PixelCall::Set, x, y, color});
        target_->SetPixel(x, y, color);
    }

    MemorySurface picture; // empty when the calls go to another surface
    std::vector<PixelCall> calls;

private:
    PixelSurface* target_;
};
