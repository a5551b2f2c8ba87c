#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "layer_tiles.h"
#include "spark_layer.h"

// The sparks on layered windows over every other: topmost, click-through, never activated, and
// never listed in Alt+Tab or the taskbar. Each tile of a picture goes to a window of its own,
// moved and sized to it, and is handed to UpdateLayeredWindow with its per-point coverage, so that
// the cost grows with the sparks and not with the screen; windows beyond the picture's tiles are
// hidden, and a few more are kept made. Under Wine no point of a tile is left wholly uncovered
// (see the thread's `wine_`): the tile's X window is then its whole rectangle, and a click in it
// still reaches the Wine window beneath but not another X program's. The windows belong to a
// thread of their own that does nothing but pump their messages: no broadcast ever waits on a
// worker. Show and Hide may be called from any thread. Show hands a copy of the picture over and
// returns at once, so that a frame never waits for the compositor: the thread shows the newest
// picture it has been handed and skips any it had no time for. Hide returns once every window is
// hidden, and a picture handed before it is never shown.
class Win32Layer final : public SparkLayer {
public:
    // Null when the thread or the window cannot be made.
    static std::unique_ptr<Win32Layer> Create();
    ~Win32Layer() override;
    Win32Layer(const Win32Layer&) = delete;
    Win32Layer& operator=(const Win32Layer&) = delete;

    void Show(const LayerImage& image) override;
    void Hide() override;
    std::span<const PixelRect> PlanTiles(std::span<const PixelRect> boxes, const PixelRect& screen) override
    {
        return tiles_.PlanTiles(boxes, screen);
    }

    // How many of the layer's windows are shown now, for the tests.
    int ShownWindows() const;

    class Thread;

private:
    explicit Win32Layer(std::unique_ptr<Thread> thread);
    std::unique_ptr<Thread> thread_;
    TilesAtCost tiles_{kLayerTileCost};
};

// What every layer of the process has been handed and has shown, and what it has spent in
// UpdateLayeredWindow, on how many points.
struct LayerUpdateCounts {
    std::int64_t picturesHanded = 0;
    std::int64_t picturesShown = 0;
    std::int64_t calls = 0;
    std::int64_t points = 0;
    std::int64_t microseconds = 0;
    // From the hand-over of each picture shown to the end of its showing: in all, and the most.
    std::int64_t showDelayMicroseconds = 0;
    std::int64_t showDelayMostMicroseconds = 0;
};
LayerUpdateCounts LayerUpdates();

// One picture shown, for the benchmark: when it was handed over and when its showing ended, in
// microseconds of the performance counter.
struct LayerShowing {
    std::int64_t handedAt = 0;
    std::int64_t shownAt = 0;
};
// From a call with true on, every layer of the process keeps each picture it shows, up to a bound;
// the next call returns them and forgets them, and with false stops keeping more.
std::vector<LayerShowing> TakeLayerShowings(bool keepOn);
// Now, on the clock of LayerShowing.
std::int64_t LayerMicroseconds();
