#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform.h"

// The platform of the real program: the whole screen through its device context, the mouse
// through the cursor and key-state queries. No Windows header leaks out of this one.
class Win32Platform final : public Platform {
public:
    // Each call takes the screen device context; destroying the surface releases it.
    std::unique_ptr<PixelSurface> TakeScreen() override;
    std::int32_t ScreenWidth() override;
    std::int32_t ScreenHeight() override;
    bool GetCursorPos(std::int32_t& x, std::int32_t& y) override;
    std::uint16_t GetLeftButtonState() override;
    // Shown through the wide call, so that Russian texts come out right on any code page.
    void ShowErrorBox(std::string_view caption, std::string_view text) override;
    void Sleep(int milliseconds) override;
    std::uint32_t CurrentTime() override;
};
