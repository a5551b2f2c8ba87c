/*
 * Writes pictures as PNG through libpng and as a looping animated GIF through giflib. A GIF goes
 * through Open, then AddFrame for each picture, then Close, all sharing one giflib handle.
 * AddFrame compares the new picture with the last one written, cuts out the rectangle that
 * changed, reduces its colours to a palette of at most 256 and writes it over what is already on
 * the canvas. Failures come back as false with a text in the caller's error string.
 */
#include "preview_export.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>

namespace {

struct Box {
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};

// The smallest rectangle holding every pixel that differs; 1 x 1 at the origin when none does,
// since a frame cannot be empty.
Box ChangedBox(const Picture& before, const Picture& after)
{
    // The bounds start inside out, so the first differing pixel sets all four, and a right still
    // at -1 means that nothing differed. Changes at (10, 5) and (14, 7) give the box {10, 5, 5,
    // 3}. Both pictures must have the same size, as one pair of coordinates reads both.
    std::int32_t left = after.width;
    std::int32_t right = -1;
    std::int32_t top = after.height;
    std::int32_t bottom = -1;
    for (std::int32_t y = 0; y < after.height; ++y) {
        for (std::int32_t x = 0; x < after.width; ++x) {
            if (before.At(x, y) != after.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {0, 0, 1, 1};
    }
    return {left, top, right - left + 1, bottom - top + 1};
}

// Squared distance in RGB. Leaving out the square root does not change which colour is nearest,
// and the largest value, 3 * 255 * 255 = 195075, fits an int.
int Distance(ColorRef a, ColorRef b)
{
    const int dr = RedOf(a) - RedOf(b);
    const int dg = GreenOf(a) - GreenOf(b);
    const int db = BlueOf(a) - BlueOf(b);
    return dr * dr + dg * dg + db * db;
}

// The index covers every colour found in the box, including those without an entry of their own,
// so several colours may share one palette position.
struct FramePalette {
    std::vector<ColorRef> colors;
    std::unordered_map<ColorRef, GifPixelType> index;
};

// Ranks the colours of the box and gives the first 256 their own entries; the rest borrow the
// nearest entry. Exact colours that do not occur in the box take up no room.
FramePalette BuildPalette(const Picture& frame, Box box, const std::vector<ColorRef>& exactColors)
{
    std::unordered_map<ColorRef, std::int32_t> counts;
    for (std::int32_t y = box.top; y < box.top + box.height; ++y) {
        for (std::int32_t x = box.left; x < box.left + box.width; ++x) {
            ++counts[frame.At(x, y)];
        }
    }
    std::vector<std::pair<ColorRef, std::int32_t>> ranked(counts.begin(), counts.end());
    // The binary search needs exactColors in ascending order, which Open establishes.
    const auto isExact = [&](ColorRef c) { return std::binary_search(exactColors.begin(), exactColors.end(), c); };
    // Exact colours come first, however rare, then the more frequent ones. The colour value breaks
    // ties, because the order of the hash map is unspecified and the palette would otherwise
    // depend on it.
    std::sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
        const bool exactA = isExact(a.first);
        const bool exactB = isExact(b.first);
        if (exactA != exactB) {
            return exactA;
        }
        if (a.second != b.second) {
            return a.second > b.second;
        }
        return a.first < b.first;
    });

    constexpr std::size_t kMaxColors = 256;
    FramePalette palette;
    for (const auto& [color, count] : ranked) {
        if (palette.colors.size() == kMaxColors) {
            break;
        }
        palette.index.emplace(color, static_cast<GifPixelType>(palette.colors.size()));
        palette.colors.push_back(color);
    }
    // Runs only when the box has more than 256 colours: with 300, the last 44 are mapped here. The
    // strict comparison below keeps the earlier, higher-ranked entry when two are equally near.
    for (std::size_t k = palette.colors.size(); k < ranked.size(); ++k) {
        const ColorRef color = ranked[k].first;
        std::size_t best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (std::size_t p = 0; p < palette.colors.size(); ++p) {
            const int d = Distance(color, palette.colors[p]);
            if (d < bestDistance) {
                bestDistance = d;
                best = p;
            }
        }
        palette.index.emplace(color, static_cast<GifPixelType>(best));
    }
    return palette;
}

std::string GifError(const char* what, int code)
{
    // giflib returns null for a code it does not know, and a std::string must not be built from
    // null.
    const char* text = GifErrorString(code);
    return std::string(what) + ": " + (text != nullptr ? text : "unknown GIF error");
}

} // namespace

bool WritePng(const std::string& path, const Picture& picture, std::string& error)
{
    std::vector<png_byte> rgb;
    rgb.reserve(picture.pixels.size() * 3);
    for (const ColorRef c : picture.pixels) {
        rgb.push_back(static_cast<png_byte>(RedOf(c)));
        rgb.push_back(static_cast<png_byte>(GreenOf(c)));
        rgb.push_back(static_cast<png_byte>(BlueOf(c)));
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // The row stride of 0 tells libpng that the rows are packed without padding, which is how rgb
    // was filled. The other 0 turns off conversion to 8 bits, since the samples are bytes already.
    if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) == 0) {
        error = std::string("cannot write ") + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// Closes a file left open when Open or AddFrame failed or Close was not reached. A destructor has
// no way to report the result, so callers that need to know whether the file is complete must call
// Close.
GifWriter::~GifWriter()
{
    if (gif_ != nullptr) {
        int code = 0;
        EGifCloseFile(gif_, &code);
    }
}

bool GifWriter::Open(const std::string& path, std::int32_t width, std::int32_t height,
                     std::vector<ColorRef> exactColors, std::string& error)
{
    // Opened here rather than by giflib, which would make the file readable by its owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    int code = 0;
    gif_ = EGifOpenFileHandle(fd, &code);
    // giflib owns the descriptor only once it has returned a handle; until then it has to be
    // closed here. After this point closing the handle closes the file too, so the later error
    // returns leave that to the destructor.
    if (gif_ == nullptr) {
        ::close(fd);
        error = GifError(("cannot create " + path).c_str(), code);
        return false;
    }
    width_ = width;
    height_ = height;
    exactColors_ = std::move(exactColors);
    // BuildPalette looks colours up by binary search, so they are sorted once here rather than for
    // each frame.
    std::sort(exactColors_.begin(), exactColors_.end());

    // Version 89a for the frame delays and the loop block; every frame brings its own colours.
    EGifSetGifVersion(gif_, true);
    // This call writes the file header, so the version has to be set before it.
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) == GIF_ERROR) {
        error = GifError("cannot write the GIF header", gif_->Error);
        return false;
    }
    static const char kLoopName[] = "NETSCAPE2.0";
    // Block number 1, then the repeat count as a 16-bit little-endian value, where 0 means
    // endless. The block length of 11 below leaves out the name's terminating null.
    const std::array<GifByteType, 3> loopForever = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 11, kLoopName) == GIF_ERROR ||
        EGifPutExtensionBlock(gif_, 3, loopForever.data()) == GIF_ERROR || EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
        error = GifError("cannot write the GIF loop block", gif_->Error);
        return false;
    }
    return true;
}

bool GifWriter::AddFrame(const Picture& frame, int delayCentiseconds, std::string& error)
{
    // The first frame has nothing to be compared with and must fill the whole canvas. The
    // comparison uses the source colours, not the palette ones, so a pixel shown in a borrowed
    // colour is written again only if it lies in a later changed box.
    const Box box = previous_.pixels.empty() ? Box{0, 0, width_, height_} : ChangedBox(previous_, frame);
    const FramePalette palette = BuildPalette(frame, box, exactColors_);

    // A GIF colour table has a power-of-two size of at least 2.
    int tableSize = 2;
    // Five colours give a table of 8, with the unused entries black. The palette's limit of 256 is
    // also the largest table that GIF allows.
    while (tableSize < static_cast<int>(palette.colors.size())) {
        tableSize *= 2;
    }
    std::vector<GifColorType> table(static_cast<std::size_t>(tableSize), GifColorType{0, 0, 0});
    for (std::size_t k = 0; k < palette.colors.size(); ++k) {
        const ColorRef c = palette.colors[k];
        table[k] = {static_cast<GifByteType>(RedOf(c)), static_cast<GifByteType>(GreenOf(c)),
                    static_cast<GifByteType>(BlueOf(c))};
    }
    ColorMapObject* map = GifMakeMapObject(tableSize, table.data());
    if (map == nullptr) {
        error = "out of memory for a GIF colour table";
        return false;
    }

    GraphicsControlBlock control{};
    // Each frame stays on the canvas when the next one is drawn. Writing only the changed box
    // depends on this: any other disposal would lose the pixels around it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delayCentiseconds;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    std::array<GifByteType, 4> controlBytes{};
    const auto controlLength = static_cast<int>(EGifGCBToExtension(&control, controlBytes.data()));

    // The control block applies to the image that follows it, so it has to be written first.
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, controlLength, controlBytes.data()) != GIF_ERROR &&
              EGifPutImageDesc(gif_, box.left, box.top, box.width, box.height, false, map) != GIF_ERROR;
    // giflib keeps its own copy of the map with the image, so this one can go now, whether or not
    // the calls above succeeded.
    GifFreeMapObject(map);
    std::vector<GifPixelType> line(static_cast<std::size_t>(box.width));
    for (std::int32_t y = box.top; ok && y < box.top + box.height; ++y) {
        for (std::int32_t x = 0; x < box.width; ++x) {
            // The line starts at the left edge of the box, hence the offset. The lookup cannot
            // miss, because BuildPalette indexed every colour of this same box.
            line[static_cast<std::size_t>(x)] = palette.index.at(frame.At(box.left + x, y));
        }
        ok = EGifPutLine(gif_, line.data(), box.width) != GIF_ERROR;
    }
    if (!ok) {
        error = GifError("cannot write a GIF frame", gif_->Error);
        return false;
    }
    // Updated only after all rows are written, so it always holds the last complete frame.
    previous_ = frame;
    return true;
}

bool GifWriter::Close(std::string& error)
{
    // The code comes back through a separate variable because closing releases the handle, and its
    // Error field can no longer be read.
    int code = 0;
    const bool ok = EGifCloseFile(gif_, &code) != GIF_ERROR;
    // Cleared even on failure, so that the destructor does not close the same handle twice.
    gif_ = nullptr;
    if (!ok) {
        error = GifError("cannot finish the GIF", code);
    }
    return ok;
}
