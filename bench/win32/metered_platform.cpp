// The platforms that pass the real one on and meter it: each render frame recorded as it is drawn.

#include "metered_platform.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "batched_surface.h"
#include "layer_sink.h"
#include "renderer.h"
#include "screen_sink.h"
#include "told_step.h"
#include "win32_platform.h"

CountingGdiObjects g_screenObjects;

using namespace bench;

namespace {

// Passes every call on to the screen it wraps and times it into the frame being recorded, by the
// step its write-back told for it: a read told for none is a copy in.
class MeteredAreas final : public AreaScreen, public WriteSteps {
public:
    MeteredAreas(std::unique_ptr<AreaScreen> inner, FrameRecord& frame) : inner_(std::move(inner)), frame_(frame) {}

    ScreenFormat Format() override { return inner_->Format(); }
    bool Read(const PixelRect& rect, ColorRef* pixels) override
    {
        const auto start = Clock::now();
        const std::optional<WriteStep> step = told_.Take(ToldStep::Call::Read, rect);
        if (!step) {
            const bool read = inner_->Read(rect, pixels);
            const auto end = Clock::now();
            frame_.readMs += Ms(end - start);
            ++frame_.reads;
            frame_.copied += rect.Size();
            frame_.areas.push_back(rect);
            copiedAt_.push_back(end);
            return read;
        }
        if (step == WriteStep::LookBefore) {
            lookedAt_ = start;
            ++frame_.pieces;
            frame_.looked.push_back(rect);
        }
        if (wrote_) {
            frame_.writeToLookMs.push_back(Ms(start - wroteAt_));
        }
        const bool looked = inner_->Read(rect, pixels);
        const auto end = Clock::now();
        frame_.writeMs += Ms(end - start);
        frame_.lookMs += Ms(end - start);
        ++frame_.looks;
        if (wrote_) {
            frame_.lookToWriteMs.push_back(Ms(end - lookedAt_));
            wrote_ = false;
        }
        return looked;
    }
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        const std::optional<WriteStep> step = told_.Take(ToldStep::Call::Flip, rect);
        const auto start = Clock::now();
        const bool done = inner_->Flip(rect, change);
        const auto end = Clock::now();
        frame_.writeMs += Ms(end - start);
        ++frame_.flips;
        if (step == WriteStep::TakeBack && done) {
            frame_.takenBack += static_cast<int>(
                std::count_if(change, change + rect.Size(), [](ColorRef c) { return c != 0; }));
        }
        // The look after it ends the time from the piece's look to its write on the screen.
        wrote_ = step == WriteStep::Flip && done;
        wroteAt_ = end;
        return done;
    }
    void EndWrite() override
    {
        told_.Take(ToldStep::Call::EndWrite);
        const auto start = Clock::now();
        inner_->EndWrite();
        frame_.writeMs += Ms(Clock::now() - start);
        wrote_ = false;
        ++frame_.writes;
        frame_.missteps += told_.Amiss() - noted_;
        noted_ = told_.Amiss();
    }
    WriteSteps* TellStepsTo() override { return this; }
    void Begin(const PixelRect& area, std::span<const PixelRect> /*written*/) override
    {
        const auto start = Clock::now();
        const auto copy = std::find(frame_.areas.begin(), frame_.areas.end(), area);
        if (copy != frame_.areas.end()) {
            const auto copied = copiedAt_[static_cast<std::size_t>(copy - frame_.areas.begin())];
            frame_.readToWriteMs = std::max(frame_.readToWriteMs, Ms(start - copied));
        }
    }
    void Next(WriteStep step, const PixelRect& rect) override { told_.Tell(step, rect); }
    void NewFrame() { copiedAt_.clear(); }

private:
    std::unique_ptr<AreaScreen> inner_;
    FrameRecord& frame_;
    std::vector<Clock::time_point> copiedAt_;
    ToldStep told_;
    int noted_ = 0; // of the missteps, those in frames recorded
    Clock::time_point lookedAt_;
    Clock::time_point wroteAt_;
    bool wrote_ = false;
};

// A render worker's screen that records every frame drawn through it. A batched one also records
// its calls to the screen and the points the frame reads and writes.
class MeteredSurface final : public PixelSurface {
public:
    MeteredSurface(ScreenAccess access, std::function<void(FrameRecord&&)> record) : record_(std::move(record))
    {
        if (access == ScreenAccess::Batched) {
            auto areas = std::make_unique<MeteredAreas>(TakeScreenAreas(g_screenObjects), frame_);
            areas_ = areas.get();
            inner_ = std::make_unique<BatchedSurface>(std::move(areas), ScreenCopyCost(DesktopIsComposited()));
        } else {
            inner_ = TakeScreenPixels(g_screenObjects);
        }
    }

    ColorRef GetPixel(int x, int y) override
    {
        Touch(x, y);
        return inner_->GetPixel(x, y);
    }
    void SetPixel(int x, int y, ColorRef color) override
    {
        Touch(x, y);
        inner_->SetPixel(x, y, color);
    }
    PixelAreas* Prepare(std::span<const PixelRect> areas, const PixelRect& bounds) override
    {
        frame_ = {};
        if (areas_ != nullptr) {
            areas_->NewFrame();
        }
        frame_.boxes.assign(areas.begin(), areas.end());
        // Room for the points and pieces of most frames, so that recording them does not grow the
        // frame.
        if (areas_ != nullptr) {
            frame_.points.reserve(4096);
            frame_.looked.reserve(64);
        }
        start_ = Clock::now();
        return inner_->Prepare(areas, bounds);
    }
    bool Owes() const override { return inner_->Owes(); }
    ColorRef ColorAt(int x, int y, const PixelRect& bounds) override { return inner_->ColorAt(x, y, bounds); }
    std::span<const RepaintedPoint> Flush() override
    {
        const std::span<const RepaintedPoint> repainted = inner_->Flush();
        frame_.frameMs = Ms(Clock::now() - start_);
        if (areas_ != nullptr) {
            TouchDiamonds();
        }
        record_(std::move(frame_));
        frame_ = {};
        return repainted;
    }

private:
    void Touch(int x, int y)
    {
        if (areas_ != nullptr) {
            frame_.points.push_back(std::int64_t{y} * 65536 + x);
        }
    }
    // A batched frame reads and writes its areas in memory, not through this surface: the points
    // it may touch are the glow diamonds inside the squares it named.
    void TouchDiamonds()
    {
        for (const PixelRect& box : frame_.boxes) {
            const auto reach = static_cast<std::int32_t>((box.Width() - 1) / 2);
            const std::int32_t cx = box.left + reach;
            const std::int32_t cy = box.top + reach;
            for (std::int32_t y = box.top; y < box.bottom; ++y) {
                for (std::int32_t x = box.left; x < box.right; ++x) {
                    if (std::abs(x - cx) + std::abs(y - cy) <= reach) {
                        Touch(x, y);
                    }
                }
            }
        }
    }

    std::function<void(FrameRecord&&)> record_;
    FrameRecord frame_;
    MeteredAreas* areas_ = nullptr;
    std::unique_ptr<PixelSurface> inner_;
    Clock::time_point start_;
};

} // namespace

// The input worker reads through the screen as the program reaches it.
std::unique_ptr<FrameSink> MeteredPlatform::Make()
{
    if (LayerWindows* const layer = real_.Layer()) {
        return std::make_unique<LayerSink>(*layer);
    }
    return std::make_unique<ScreenSink>([this]() -> std::unique_ptr<PixelSurface> {
        if (IsInputThread()) {
            return TakeScreenSurface(real_, kDefaultScreenAccess, ScreenCopyCost(real_.DesktopComposited()));
        }
        return std::make_unique<MeteredSurface>(access_, [this](FrameRecord&& frame) {
            if (recording_) {
                std::lock_guard lock(framesMutex_);
                frames_.push_back(std::move(frame));
            }
        });
    });
}

std::vector<FrameRecord> MeteredPlatform::TakeFrames()
{
    std::lock_guard lock(framesMutex_);
    return std::exchange(frames_, {});
}
