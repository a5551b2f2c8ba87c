#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "memory_surface.h"

// The screens the test platform lends to the workers' sinks, pixel by pixel or as whole areas for
// the batched way, all over one picture in memory; each is counted as taken until it is given back.
class LentScreens {
public:
    struct Counts {
        int screenTakes = 0;
        int screensOut = 0;
        // Calls that reached the picture: single pixels, and whole areas copied in and put back.
        int pixelReads = 0;
        int pixelWrites = 0;
        int copiesIn = 0;
        int copiesOut = 0;
        std::int64_t pixelsCopiedIn = 0;
        // Calls of the batched screen that were not the step its write-back told for them, and
        // steps told with no call after them.
        int missteps = 0;

        int ScreenCalls() const { return pixelReads + pixelWrites + copiesIn + copiesOut; }
    };

    // Run on the worker's thread in each write-back of a batched screen, with the area and the
    // points the frame's write-backs put back, this one's included: another window painting between
    // the copy and the write. Either as the write-back begins, before its looks, or just before each
    // piece's flip, after the look that decided it (the area is the piece).
    using WriteHook = std::function<void(const PixelRect& area, std::span<const PixelRect> frameWrites)>;
    enum class WriteMoment { BeforeTheLooks, BetweenLookAndWrite };
    // The step of the frame a read or flip of the batched screen makes, as its write-back told it
    // (a read it did not tell is a copy in).
    enum class ScreenStep { CopyIn, LookBefore, Flip, LookAfter, TakeBack };
    using CallFails = std::function<bool(ScreenStep step)>;
    // A call made on the screen as whole areas: a copy in, or a flip or the end of a write-back.
    struct AreaCall {
        enum class Kind { Read, Flip, EndWrite } kind;
        PixelRect area;
    };

    LentScreens(std::int32_t width, std::int32_t height, ColorRef fill);

    std::unique_ptr<AreaScreen> TakeScreenAreas();
    std::unique_ptr<PixelSurface> TakeScreenPixels();
    // The size reported for the display, the picture's until set.
    std::int32_t ScreenWidth() const { return reportedWidth_; }
    std::int32_t ScreenHeight() const { return reportedHeight_; }

    // The picture; touch it only while no worker is between two sleeps.
    MemorySurface& Picture() { return picture_; }

    // A display of another size than the picture, as after a change of resolution: the screens
    // lent from then on read kInvalidColor and write nothing outside it.
    void SetReportedScreenSize(std::int32_t width, std::int32_t height);
    // Runs on the worker's thread at every take.
    void OnTakeScreen(std::function<void()> hook);
    void OnBeforeWrite(WriteHook hook, WriteMoment moment = WriteMoment::BeforeTheLooks);
    // How the batched screen stores colours, for the screens lent from then on.
    void SetScreenFormat(const ScreenFormat& format);
    // Which calls of the batched screen fail: asked of every read and flip. Unset, none fails.
    void FailScreenCalls(CallFails fails);
    // The calls made on the screen as whole areas, in order, while recording.
    void RecordAreaCalls(bool record);
    std::vector<AreaCall> TakeAreaCalls();

    Counts GetCounts();

private:
    class LentPixels;
    class LentAreas;

    // Counts a screen taken and runs the hook for it.
    void Lend();
    void GiveBack();
    bool OnDisplay(int x, int y) const;
    ScreenFormat Format();
    void RecordAreaCall(AreaCall::Kind kind, const PixelRect& area);

    std::mutex mutex_;
    MemorySurface picture_;
    // The screen's size as the platform reports it, and as far as the screens lent pixel by pixel
    // reach (the batched ones keep to the engine's snapshot of it): a picture larger than that
    // holds what lies beyond the display. Read by the workers without the mutex.
    std::atomic<std::int32_t> reportedWidth_;
    std::atomic<std::int32_t> reportedHeight_;
    std::function<void()> onTakeScreen_;
    WriteHook beforeWrite_;
    WriteMoment writeMoment_ = WriteMoment::BeforeTheLooks;
    ScreenFormat format_ = kTrueColor;
    CallFails callsFail_;
    std::vector<PixelRect> frameWrites_; // put back by the batched screen's current frame
    bool recordAreaCalls_ = false;
    std::vector<AreaCall> areaCalls_;
    int screenTakes_ = 0;
    int screensOut_ = 0;
    // Counted where the calls are made, without the mutex.
    std::atomic<int> pixelReads_{0};
    std::atomic<int> pixelWrites_{0};
    std::atomic<int> copiesIn_{0};
    std::atomic<int> copiesOut_{0};
    std::atomic<std::int64_t> pixelsCopiedIn_{0};
    std::atomic<int> missteps_{0};
};
