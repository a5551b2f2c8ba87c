#pragma once

#include <mutex>

#include "area_plan.h"
#include "layer_windows.h"

// What a tile of the recording layer costs: as much as a copy of the screen, joined by the points
// of the sparks it holds, as the real layer's; a small screen's scenes get several tiles.
inline constexpr CallCost kTestLayerTileCost{4096, JoinBy::HeldPoints};

// What a compositor shows of a layer's point over a screen colour: the premultiplied colour plus
// what shows through, rounded.
ColorRef ComposedOver(const LayerImage& image, int x, int y, ColorRef below);

// What a layer was told: pictures shown, hides, and what it shows now (empty when hidden).
struct LayerRecord {
    int shows = 0;
    int hides = 0;
    LayerImage showing;
};

// A layer's windows that note what they are told.
class RecordingLayer final : public LayerWindows {
public:
    void Show(const LayerImage& image) override;
    void Hide() override;
    LayerRecord Get();

private:
    std::mutex mutex_;
    LayerRecord record_;
};
