#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "preview_image.h"

struct GifFileType;

// Writes the picture as an 8-bit RGB PNG. Returns false and sets `error` on failure.
bool WritePng(const std::string& path, const Picture& picture, std::string& error);

// Writes an endlessly looping animated GIF frame by frame. Each frame after the first covers only
// the rectangle that changed since the one before, with its own colour table. A frame with more
// than 256 colours keeps the `exactColors` given to Open and its most frequent other colours, and
// shows the rest as the nearest of those.
class GifWriter {
public:
    GifWriter() = default;
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    ~GifWriter();

    bool Open(const std::string& path, std::int32_t width, std::int32_t height, std::vector<ColorRef> exactColors,
              std::string& error);
    bool AddFrame(const Picture& frame, int delayCentiseconds, std::string& error);
    bool Close(std::string& error);

private:
    GifFileType* gif_ = nullptr;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<ColorRef> exactColors_; // sorted
    Picture previous_;
};
