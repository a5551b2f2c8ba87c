/*
 * Draws into Picture buffers in memory: a mouse pointer from a character mask, and a contact sheet
 * that sets many pictures in a grid with a number above each. MakeSheet sizes and fills the sheet
 * first, then for each tile has DrawNumber write the tick and copies the picture beneath it. All
 * drawing goes through Picture::Put, which drops points outside the picture, so callers do no
 * clipping of their own.
 */
#include "preview_image.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace {

// 'X' is the outline, '.' the fill; the tip is the top-left corner.
constexpr std::array<std::string_view, 17> kArrow = {
    "X",          "XX",          "X.X",     "X..X",     "X...X",    "X....X",    "X.....X",   "X......X", "X.......X",
    "X........X", "X.....XXXXX", "X..X..X", "X.X X..X", "XX  X..X", "X    X..X", "     X..X", "      XX",
};

// Digits 3 wide and 5 high, one string per row, '#' set.
// Each digit reads as its picture, a row a string.
// clang-format off
constexpr std::array<std::array<std::string_view, 5>, 10> kDigits = {{
    {"###", "#.#", "#.#", "#.#", "###"},
    {".#.", "##.", ".#.", ".#.", "###"},
    {"###", "..#", "###", "#..", "###"},
    {"###", "..#", ".##", "..#", "###"},
    {"#.#", "#.#", "###", "..#", "..#"},
    {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"},
    {"###", "..#", ".#.", ".#.", ".#."},
    {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
}};
// clang-format on

constexpr ColorRef kSheetBackground = MakeColor(40, 40, 44);
constexpr ColorRef kLabelColor = MakeColor(230, 230, 230);
constexpr std::int32_t kGap = 8;
constexpr std::int32_t kLabelScale = 2;
// Five glyph rows at scale 2 take 10 pixels, so the strip is 16 high; MakeSheet starts the digits
// 2 down, which leaves 4 clear above the picture.
constexpr std::int32_t kLabelHeight = 5 * kLabelScale + 6;

void DrawNumber(Picture& picture, std::int32_t left, std::int32_t top, std::int32_t value)
{
    const std::string text = std::to_string(value);
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto& glyph = kDigits[static_cast<std::size_t>(text[k] - '0')];
        // Each digit advances by 4 unscaled columns, 3 for the glyph and 1 blank, so at scale 2
        // the second digit starts 8 pixels after the first.
        const auto glyphLeft = left + static_cast<std::int32_t>(k) * 4 * kLabelScale;
        for (std::int32_t row = 0; row < 5; ++row) {
            for (std::int32_t col = 0; col < 3; ++col) {
                if (glyph[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] != '#') {
                    continue;
                }
                // One counter fills the scaled square: at scale 2, s = 0 to 3 gives offsets (0,0),
                // (1,0), (0,1), (1,1).
                for (std::int32_t s = 0; s < kLabelScale * kLabelScale; ++s) {
                    picture.Put(glyphLeft + col * kLabelScale + s % kLabelScale,
                                top + row * kLabelScale + s / kLabelScale, kLabelColor);
                }
            }
        }
    }
}

} // namespace

void Picture::Put(std::int32_t x, std::int32_t y, ColorRef color)
{
    // The test comes before the casts because a negative coordinate would turn into a huge
    // unsigned index.
    if (x >= 0 && x < width && y >= 0 && y < height) {
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = color;
    }
}

void DrawCursorArrow(Picture& picture, std::int32_t x, std::int32_t y)
{
    for (std::size_t row = 0; row < kArrow.size(); ++row) {
        for (std::size_t col = 0; col < kArrow[row].size(); ++col) {
            const char c = kArrow[row][col];
            // Spaces in the mask leave the picture underneath visible.
            if (c == 'X' || c == '.') {
                picture.Put(x + static_cast<std::int32_t>(col), y + static_cast<std::int32_t>(row),
                            c == 'X' ? MakeColor(0, 0, 0) : MakeColor(255, 255, 255));
            }
        }
    }
}

Picture MakeSheet(const std::vector<SheetTile>& tiles, std::int32_t columns)
{
    Picture sheet;
    if (tiles.empty()) {
        return sheet;
    }
    // The first tile sets the cell size for the whole grid; a larger later picture would spill
    // into neighbouring cells.
    const std::int32_t tileWidth = tiles.front().picture.width;
    const std::int32_t tileHeight = tiles.front().picture.height;
    const auto count = static_cast<std::int32_t>(tiles.size());
    // Fewer tiles than columns narrows the sheet instead of leaving empty cells.
    const std::int32_t cols = std::min(columns, count);
    // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    const std::int32_t rows = (count + cols - 1) / cols;
    const std::int32_t cellWidth = tileWidth + kGap;
    const std::int32_t cellHeight = kLabelHeight + tileHeight + kGap;

    // Each cell includes the gap after it, so one extra gap supplies the left margin: two tiles
    // 100 wide give 8 + 2 * 108 = 224.
    sheet.width = kGap + cols * cellWidth;
    sheet.height = kGap + rows * cellHeight;
    sheet.pixels.assign(static_cast<std::size_t>(sheet.width) * static_cast<std::size_t>(sheet.height),
                        kSheetBackground);
    for (std::int32_t k = 0; k < count; ++k) {
        const SheetTile& tile = tiles[static_cast<std::size_t>(k)];
        const std::int32_t left = kGap + (k % cols) * cellWidth;
        const std::int32_t top = kGap + (k / cols) * cellHeight;
        DrawNumber(sheet, left, top + 2, tile.tick);
        for (std::int32_t y = 0; y < tile.picture.height; ++y) {
            for (std::int32_t x = 0; x < tile.picture.width; ++x) {
                sheet.Put(left + x, top + kLabelHeight + y, tile.picture.At(x, y));
            }
        }
    }
    return sheet;
}
