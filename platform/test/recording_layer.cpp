/*
 * Keeps, under one mutex, a record of what a layer was told, handed out as a copy, and separately
 * works out the colour one point of an image gives over a background.
 */
#include "recording_layer.h"

#include <algorithm>

void RecordingLayer::Show(const LayerImage& image)
{
    std::lock_guard lock(mutex_);
    ++record_.shows;
    record_.showing = image;
}

void RecordingLayer::Hide()
{
    std::lock_guard lock(mutex_);
    ++record_.hides;
    record_.showing = {};
}

LayerRecord RecordingLayer::Get()
{
    std::lock_guard lock(mutex_);
    return record_;
}

ColorRef ComposedOver(const LayerImage& image, int x, int y, ColorRef below)
{
    const auto tile = std::find_if(image.tiles.begin(), image.tiles.end(),
                                   [x, y](const LayerTile& t) { return t.bounds.Contains(x, y); });
    if (tile == image.tiles.end()) {
        return below;
    }
    const std::uint32_t point =
        tile->pixels[static_cast<std::size_t>((y - tile->bounds.top) * tile->bounds.Width() + (x - tile->bounds.left))];
    const std::uint32_t through = 255 - (point >> 24);
    const auto channel = [&](int shift, int under) {
        // The point's colour is already scaled by its alpha, so only the background is. Point
        // 0x80400000 over red 100: 64 + (100 * 127 + 127) / 255 = 114.
        return static_cast<int>((point >> shift) & 0xFF) + (under * static_cast<int>(through) + 127) / 255;
    };
    return MakeColor(channel(16, RedOf(below)), channel(8, GreenOf(below)), channel(0, BlueOf(below)));
}
