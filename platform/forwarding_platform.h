/*
 * Each override makes one call to the same method of a wrapped Platform, with arguments and result
 * unchanged. The object adds no state of its own beyond the reference, so a derived class that
 * overrides nothing behaves like the wrapped platform for these calls.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform.h"

// Passes every call on to the platform it wraps; a test or a benchmark derives from it and
// replaces only the calls it plays or measures.
class ForwardingPlatform : public Platform {
public:
    // Only a reference is kept, so `inner` must outlive this object.
    explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

    void WorkerStarts(Worker worker) override { inner_.WorkerStarts(worker); }
    std::int32_t ScreenWidth() override { return inner_.ScreenWidth(); }
    std::int32_t ScreenHeight() override { return inner_.ScreenHeight(); }
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override { return inner_.GetCursorPos(x, y); }
    std::uint16_t GetPrimaryButtonState() override { return inner_.GetPrimaryButtonState(); }
    std::optional<int> TakePrimaryPresses() override { return inner_.TakePrimaryPresses(); }
    bool FullscreenProgramInFront() override { return inner_.FullscreenProgramInFront(); }
    void ShowErrorBox(std::string_view caption, std::string_view text) override { inner_.ShowErrorBox(caption, text); }
    // Deadlines handed to WaitUntil and WaitForWake are worked out from this clock; replacing Now
    // alone leaves those waits on the wrapped platform's clock.
    TickTime Now() override { return inner_.Now(); }
    void WaitUntil(TickTime deadline) override { inner_.WaitUntil(deadline); }
    void HoldFineTimer(bool hold) override { inner_.HoldFineTimer(hold); }
    bool IdleWaits() override { return inner_.IdleWaits(); }
    bool WaitForWake(Worker worker, TickTime deadline) override { return inner_.WaitForWake(worker, deadline); }
    void Wake(Worker worker) override { inner_.Wake(worker); }
    std::uint32_t CurrentTime() override { return inner_.CurrentTime(); }

protected:
    Platform& inner_;
};
