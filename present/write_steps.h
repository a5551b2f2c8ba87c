#pragma once

#include <cstdint>
#include <span>

#include "pixel_surface.h"

// The steps a write-back (write_back.h) takes, each one call to the screen.
enum class WriteStep : std::uint8_t {
    LookBefore, // a read of a piece before its flip
    Flip,       // the flip of the piece's points that still show the copy
    LookAfter,  // a read of the piece after a flip
    TakeBack,   // a flip of points found painted, or of the flipped points when a look after failed
    End,        // EndWrite, told with the area
};

// Told each step of a write-back, with its rectangle, before its call is made: a screen in a test
// can paint just before the call or make it fail, and a benchmark time it, knowing which step the
// call makes without guessing it from the calls.
class WriteSteps {
public:
    virtual ~WriteSteps() = default;
    // A write-back of the points in `written` begins in `area`; no call is made for it.
    virtual void Begin(const PixelRect& /*area*/, std::span<const PixelRect> /*written*/) {}
    virtual void Next(WriteStep step, const PixelRect& rect) = 0;
};
