/*
 * Lends screens over one shared picture, as single pixels or as whole areas, and counts, records
 * or fails the calls made on them. A take goes through Lend, and the view's destructor gives it
 * back. The area view passes its calls to a MemoryAreaScreen, whose callbacks ask the test's
 * failure rule and run its write hook. Hooks, settings and the record are kept under the mutex,
 * while the call counters are atomics.
 */
#include "lent_screens.h"

#include <utility>

// The picture pixel by pixel.
class LentScreens::LentPixels final : public PixelSurface {
public:
    explicit LentPixels(LentScreens& owner) : owner_(owner) {}
    ~LentPixels() override { owner_.GiveBack(); }
    LentPixels(const LentPixels&) = delete;
    LentPixels& operator=(const LentPixels&) = delete;

    // The screen itself is only touched by the worker holding the engine lock, or by the test
    // while every worker sleeps.
    ColorRef GetPixel(int x, int y) override
    {
        // Counted before the display check, so a call outside the display counts too, though it
        // does not touch the picture; SetPixel keeps the same order.
        owner_.pixelReads_.fetch_add(1, std::memory_order_relaxed);
        return owner_.OnDisplay(x, y) ? owner_.picture_.GetPixel(x, y) : kInvalidColor;
    }
    void SetPixel(int x, int y, ColorRef color) override
    {
        owner_.pixelWrites_.fetch_add(1, std::memory_order_relaxed);
        if (owner_.OnDisplay(x, y)) {
            owner_.picture_.SetPixel(x, y, color);
        }
    }

private:
    LentScreens& owner_;
};

// The picture as whole areas, the batched view's screen; destroyed with the view. Each
// write-back tells it its steps: a read told for none is one of the frame's copies. The points each
// write-back puts back, as it tells them, are noted for the frame, so that a painter during a
// write-back knows them.
class LentScreens::LentAreas final : public AreaScreen, public WriteSteps {
public:
    // The format is fetched once, as the view is built.
    explicit LentAreas(LentScreens& owner) : owner_(owner), areas_(owner.picture_, owner.Format())
    {
        areas_.beforeCall = [this](MemoryAreaScreen::Step step, const PixelRect& rect) {
            if (step == WriteStep::Flip) {
                RunHook(WriteMoment::BetweenLookAndWrite, rect);
            }
        };
        areas_.fails = [this](MemoryAreaScreen::Step step, const PixelRect&) {
            // The test's rule runs with mutex_ held, so it must not call a method of LentScreens
            // that locks it again.
            std::lock_guard lock(owner_.mutex_);
            return owner_.callsFail_ && owner_.callsFail_(StepOf(step));
        };
    }
    ~LentAreas() override
    {
        // Adds the missteps since the last EndWrite, which would be lost with areas_.
        NoteMissteps();
        owner_.GiveBack();
    }
    LentAreas(const LentAreas&) = delete;
    LentAreas& operator=(const LentAreas&) = delete;

    ScreenFormat Format() override { return areas_.Format(); }
    bool Read(const PixelRect& rect, ColorRef* pixels) override
    {
        // Reads told by a write-back go straight through and raise neither the copy counts nor the
        // record.
        if (!areas_.StepTold()) {
            // The points are dropped at the first copy after a write-back, not in EndWrite, so
            // write-backs that follow each other with no copy between them add to one list.
            if (frameEnded_) {
                owner_.frameWrites_.clear();
                frameEnded_ = false;
            }
            owner_.copiesIn_.fetch_add(1, std::memory_order_relaxed);
            owner_.pixelsCopiedIn_.fetch_add(rect.Size(), std::memory_order_relaxed);
            owner_.RecordAreaCall(AreaCall::Kind::Read, rect);
        }
        return areas_.Read(rect, pixels);
    }
    bool Flip(const PixelRect& rect, const ColorRef* change) override
    {
        // Recorded before the call, so a flip that fails is in the record too.
        owner_.RecordAreaCall(AreaCall::Kind::Flip, rect);
        return areas_.Flip(rect, change);
    }
    void EndWrite() override
    {
        const int before = areas_.writes;
        areas_.EndWrite();
        // Adds what this EndWrite raised the total by: from 4 to 5 adds 1, and an unchanged total
        // adds nothing.
        owner_.copiesOut_.fetch_add(areas_.writes - before, std::memory_order_relaxed);
        owner_.RecordAreaCall(AreaCall::Kind::EndWrite, {});
        NoteMissteps();
        frameEnded_ = true;
    }
    WriteSteps* TellStepsTo() override { return this; }
    void Begin(const PixelRect& area, std::span<const PixelRect> written) override
    {
        // The points go in before the hook runs, so its list includes those of this write-back.
        owner_.frameWrites_.insert(owner_.frameWrites_.end(), written.begin(), written.end());
        RunHook(WriteMoment::BeforeTheLooks, area);
    }
    void Next(WriteStep step, const PixelRect& rect) override { areas_.Next(step, rect); }

private:
    void RunHook(WriteMoment moment, const PixelRect& area)
    {
        WriteHook hook;
        {
            // The hook is copied under the mutex and run without it, so it may call methods that
            // lock mutex_, even to replace itself.
            std::lock_guard lock(owner_.mutex_);
            if (owner_.writeMoment_ == moment) {
                hook = owner_.beforeWrite_;
            }
        }
        if (hook) {
            hook(area, owner_.frameWrites_);
        }
    }

    // The step of a read or a flip as the test names it; one that no write-back told is a copy in.
    static ScreenStep StepOf(MemoryAreaScreen::Step step)
    {
        // An empty step is read as End, so both leave the switch and come out as CopyIn.
        switch (step.value_or(WriteStep::End)) {
        case WriteStep::LookBefore:
            return ScreenStep::LookBefore;
        case WriteStep::Flip:
            return ScreenStep::Flip;
        case WriteStep::LookAfter:
            return ScreenStep::LookAfter;
        case WriteStep::TakeBack:
            return ScreenStep::TakeBack;
        case WriteStep::End: // no read or flip
            break;
        }
        return ScreenStep::CopyIn;
    }

    // Hands the platform the missteps not handed yet.
    void NoteMissteps()
    {
        // Only the growth since the last call is added: with 2 noted and 5 now, 3.
        owner_.missteps_.fetch_add(areas_.Missteps() - noted_, std::memory_order_relaxed);
        noted_ = areas_.Missteps();
    }

    LentScreens& owner_;
    MemoryAreaScreen areas_;
    int noted_ = 0;
    // A write-back has ended: the next copy begins another frame.
    bool frameEnded_ = false;
};

bool LentScreens::OnDisplay(int x, int y) const
{
    // The far edges are outside: at a width of 800, x = 799 is on the display and x = 800 is not.
    return x >= 0 && y >= 0 && x < reportedWidth_.load() && y < reportedHeight_.load();
}

void LentScreens::GiveBack()
{
    std::lock_guard lock(mutex_);
    --screensOut_;
}

void LentScreens::RecordAreaCall(AreaCall::Kind kind, const PixelRect& area)
{
    std::lock_guard lock(mutex_);
    if (recordAreaCalls_) {
        areaCalls_.push_back({kind, area});
    }
}

void LentScreens::RecordAreaCalls(bool record)
{
    std::lock_guard lock(mutex_);
    recordAreaCalls_ = record;
    // Turning the recording off empties the list as well, so the calls must be taken first.
    areaCalls_.clear();
}

std::vector<LentScreens::AreaCall> LentScreens::TakeAreaCalls()
{
    std::lock_guard lock(mutex_);
    // Leaves an empty list behind and does not stop the recording.
    return std::exchange(areaCalls_, {});
}

void LentScreens::SetScreenFormat(const ScreenFormat& format)
{
    std::lock_guard lock(mutex_);
    format_ = format;
}

ScreenFormat LentScreens::Format()
{
    std::lock_guard lock(mutex_);
    return format_;
}

void LentScreens::FailScreenCalls(CallFails fails)
{
    std::lock_guard lock(mutex_);
    callsFail_ = std::move(fails);
}

void LentScreens::OnBeforeWrite(WriteHook hook, WriteMoment moment)
{
    std::lock_guard lock(mutex_);
    beforeWrite_ = std::move(hook);
    writeMoment_ = moment;
}

LentScreens::LentScreens(std::int32_t width, std::int32_t height, ColorRef fill)
    : picture_(width, height, fill), reportedWidth_(width), reportedHeight_(height)
{
}

void LentScreens::Lend()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        // Counted before the hook runs, so a hook that asks for the counts sees this take; it runs
        // outside the lock because GetCounts locks too.
        ++screenTakes_;
        ++screensOut_;
        hook = onTakeScreen_;
    }
    if (hook) {
        hook();
    }
}

std::unique_ptr<AreaScreen> LentScreens::TakeScreenAreas()
{
    // The hook runs before the view is built, so a format it sets applies to this view.
    Lend();
    return std::make_unique<LentAreas>(*this);
}

std::unique_ptr<PixelSurface> LentScreens::TakeScreenPixels()
{
    Lend();
    return std::make_unique<LentPixels>(*this);
}

void LentScreens::SetReportedScreenSize(std::int32_t width, std::int32_t height)
{
    reportedWidth_ = width;
    reportedHeight_ = height;
}

void LentScreens::OnTakeScreen(std::function<void()> hook)
{
    std::lock_guard lock(mutex_);
    onTakeScreen_ = std::move(hook);
}

LentScreens::Counts LentScreens::GetCounts()
{
    std::lock_guard lock(mutex_);
    // The mutex holds the two take counts still; the atomics are read one after another, so while
    // a worker draws they may come from different moments.
    return {screenTakes_, screensOut_, pixelReads_, pixelWrites_, copiesIn_, copiesOut_, pixelsCopiedIn_, missteps_};
}
