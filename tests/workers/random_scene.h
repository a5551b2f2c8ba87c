#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>

#include "emitter.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "test_platform.h"
#include "worker_ticks.h"

// A random scene run through the workers' own ticks on the test platform: random settings (sane
// in size, otherwise anything), a background that sometimes holds the spark colour, and a cursor
// that wanders, jumps (beyond the edges too) and clicks. The same seed gives the same scene,
// whatever surface the screen is lent through.
class RandomScene {
public:
    using Rng = std::mt19937;

    static constexpr int kEmitTicks = 24;
    // Lit and dark phases of at most 40 ticks each: every spark has expired well before this.
    static constexpr int kDrainTicks = 200;

    RandomScene(std::uint32_t seed, TestPlatform& platform)
        : rng_(seed), platform_(platform), renderScreen_(platform, platform.Sinks()),
          inputScreen_(platform, platform.Sinks())
    {
    }

    static int Between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    static bool OneIn(Rng& rng, int n) { return Between(rng, 1, n) == 1; }
    static ColorRef RandomColor(Rng& rng) { return static_cast<ColorRef>(rng() & 0x00FFFFFF); }

    // Settings, picture and engine state for the scene's first tick, as the workers find them
    // when they start.
    void Begin()
    {
        LoadDefaults();
        g_settings = RandomSettings(rng_);
        g_sparks.clear();
        PaintBackground();
        width_ = platform_.Screen().Width();
        height_ = platform_.Screen().Height();
        g_screenSize = {width_, height_};
        g_cursor = {Between(rng_, -8, width_ + 8), Between(rng_, -8, height_ + 8), 0};
        g_prevCursor = g_cursor;
        SeedRandom(static_cast<std::uint32_t>(rng_()));
        cursorX_ = g_cursor.x;
        cursorY_ = g_cursor.y;
        inputScreen_.buttonHeld = false;
        tick_ = 0;
    }

    // One tick of each worker, input first: while emitting, the cursor moves and now and then
    // the button goes down for one tick. False once the scene has drained.
    bool Tick()
    {
        if (tick_ >= kEmitTicks + kDrainTicks ||
            (tick_ >= kEmitTicks && g_sparks.empty() && !renderScreen_.Sink().Owes())) {
            return false;
        }
        if (tick_ < kEmitTicks) {
            MoveCursor();
            InputTick(inputScreen_);
        }
        if (beforeRender) {
            beforeRender();
        }
        RenderTick(renderScreen_);
        ++tick_;
        return true;
    }

    int TickNumber() const { return tick_; }
    Rng& Random() { return rng_; }
    // Runs in every tick between the input worker's tick and the render worker's.
    std::function<void()> beforeRender;
    // The render worker's screen, kept for the scene's life as a worker keeps it.
    RenderWorkerState& RenderScreen() { return renderScreen_; }

private:
    static SparkSettings RandomSettings(Rng& rng)
    {
        SparkSettings s{};
        s.clickEnabled = true;
        s.moveEnabled = true;
        s.refreshRate = 60;
        s.cursorSensitivity = 2;
        s.clickCount = Between(rng, -2, 20);
        s.moveCount = Between(rng, -2, 20);
        for (std::int32_t* ticks : {&s.clickLightMin, &s.clickLightMax, &s.clickFadeMin, &s.clickFadeMax,
                                    &s.moveLightMin, &s.moveLightMax, &s.moveFadeMin, &s.moveFadeMax}) {
            *ticks = Between(rng, -5, 40);
        }
        // Slow scenes crowd the sparks together, so that they cover each other often.
        const int fastest = OneIn(rng, 2) ? 10 : 2;
        for (std::int32_t* speed : {&s.clickSpeedMin, &s.clickSpeedMax, &s.moveSpeedMin, &s.moveSpeedMax}) {
            *speed = Between(rng, -fastest, fastest);
        }
        for (std::int32_t* angle : {&s.clickAngleMin, &s.clickAngleMax, &s.moveAngleMin, &s.moveAngleMax}) {
            *angle = Between(rng, -400, 400);
        }
        s.brightnessMin = Between(rng, -200, 200);
        s.brightnessMax = Between(rng, -200, 200);
        s.radiusMin = Between(rng, -2, 6);
        s.radiusMax = Between(rng, -2, 6);
        s.gravity = std::uniform_real_distribution<float>(-1.0f, 1.0f)(rng);
        s.colorRed = Between(rng, 0, 255);
        s.colorGreen = Between(rng, 0, 255);
        s.colorBlue = Between(rng, 0, 255);
        s.sparkColor = MakeColor(s.colorRed, s.colorGreen, s.colorBlue);
        return s;
    }

    // Noise, a few colours, or one colour, each of them sometimes holding the spark colour.
    void PaintBackground()
    {
        const ColorRef sparkColor = g_settings.sparkColor;
        const ColorRef palette[] = {RandomColor(rng_), RandomColor(rng_), sparkColor};
        const int kind = Between(rng_, 0, 3);
        for (ColorRef& p : platform_.Screen().Pixels()) {
            switch (kind) {
            case 0:
                p = RandomColor(rng_);
                break;
            case 1:
                p = OneIn(rng_, 8) ? sparkColor : RandomColor(rng_);
                break;
            case 2:
                p = palette[Between(rng_, 0, 2)];
                break;
            default:
                p = palette[0];
                break;
            }
        }
    }

    void MoveCursor()
    {
        cursorX_ += Between(rng_, -5, 5);
        cursorY_ += Between(rng_, -5, 5);
        if (OneIn(rng_, 10)) {
            cursorX_ = Between(rng_, -10, width_ + 10);
            cursorY_ = Between(rng_, -10, height_ + 10);
        }
        cursorX_ = std::clamp(cursorX_, -20, width_ + 20);
        cursorY_ = std::clamp(cursorY_, -20, height_ + 20);
        platform_.SetCursor(cursorX_, cursorY_);
        platform_.SetButtonSteady(OneIn(rng_, 6) ? 0x8000 : 0);
    }

    Rng rng_;
    TestPlatform& platform_;
    RenderWorkerState renderScreen_;
    InputWorkerState inputScreen_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t cursorX_ = 0;
    std::int32_t cursorY_ = 0;
    int tick_ = 0;
};
