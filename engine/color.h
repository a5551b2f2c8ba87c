#pragma once

#include <cstdint>

// A screen colour as Windows stores it: red in the low byte, then green, then blue, top byte 0.
using ColorRef = std::uint32_t;

// The value a pixel read gives for a point it cannot read: Windows' CLR_INVALID, which the Windows
// side checks against this.
inline constexpr ColorRef kInvalidColor = 0xFFFFFFFF;

constexpr ColorRef MakeColor(int red, int green, int blue)
{
    return static_cast<ColorRef>(red & 0xFF) | (static_cast<ColorRef>(green & 0xFF) << 8) |
           (static_cast<ColorRef>(blue & 0xFF) << 16);
}

constexpr int RedOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }
