#pragma once

#include <cstdint>
#include <vector>

#include "color.h"

// An exported picture: colours as the engine's surface holds them, row-major, top row first.
struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<ColorRef> pixels;

    ColorRef At(std::int32_t x, std::int32_t y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    // Points outside the picture are left alone.
    void Put(std::int32_t x, std::int32_t y, ColorRef color);
};

// Draws the mouse pointer with its tip at (x, y).
void DrawCursorArrow(Picture& picture, std::int32_t x, std::int32_t y);

struct SheetTile {
    std::int32_t tick;
    Picture picture;
};

// Lays the tiles out in rows of `columns`, each under a strip showing its tick number.
Picture MakeSheet(const std::vector<SheetTile>& tiles, std::int32_t columns);
