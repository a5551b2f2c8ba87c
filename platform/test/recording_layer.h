#pragma once

#include <mutex>
#include <span>

#include "layer_tiles.h"
#include "spark_layer.h"

// What a tile of the recording layer costs: as much as a copy of the screen, joined by the points
// of the sparks it holds, as the real layer's.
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

// A layer that notes what it is told, and plans its tiles at the real layer's cost.
class RecordingLayer final : public SparkLayer {
public:
    void Show(const LayerImage& image) override;
    void Hide() override;
    std::span<const PixelRect> PlanTiles(std::span<const PixelRect> boxes, const PixelRect& screen) override;
    LayerRecord Get();

private:
    std::mutex mutex_;
    LayerRecord record_;
    TilesAtCost tiles_{kTestLayerTileCost};
};
