#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "area_plan.h"
#include "frame_sink.h"
#include "pixel_surface.h"

// What a copy of the screen costs, as the number of pixels whose copying costs as much as one more
// call. Copies join by the rectangles they cover. Where the desktop is composited each read is a
// read-back of the composed desktop, and a call is worth far more points. Both are measured with
// `emberwisp_screen_bench costs` (docs/MEASUREMENTS.md).
inline constexpr CallCost kScreenCopyCost{4096, JoinBy::Areas};
inline constexpr CallCost kCompositedScreenCopyCost{131072, JoinBy::Areas};

// What a copy of the screen costs: dearer where the desktop is composited.
constexpr CallCost ScreenCopyCost(bool composited) { return composited ? kCompositedScreenCopyCost : kScreenCopyCost; }

// The sparks drawn onto the screen through a surface, per pixel or batched, taken at the first
// frame or read that needs it and kept until Release.
class ScreenSink final : public FrameSink {
public:
    using Take = std::function<std::unique_ptr<PixelSurface>()>;
    explicit ScreenSink(Take take) : take_(std::move(take)) {}

    // The areas copied in, or the surface itself where it reaches the screen pixel by pixel. A
    // take-off takes the screen only if a spark is shown (the plan has areas) or a restore owed.
    FrameTarget Begin(const FramePlan& plan) override;
    std::span<const RepaintedPoint> End() override;
    bool Owes() const override { return screen_ != nullptr && screen_->Owes(); }
    std::optional<ColorRef> ColorAt(int x, int y, const PixelRect& bounds) override
    {
        return Screen().ColorAt(x, y, bounds);
    }
    bool TakesOffAtOnce() const override { return false; }
    void Release() override { screen_.reset(); }

private:
    PixelSurface& Screen();

    Take take_;
    std::unique_ptr<PixelSurface> screen_;
    bool prepared_ = false;
};
