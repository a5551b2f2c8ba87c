#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "emitter.h"
#include "frame.h"
#include "memory_surface.h"
#include "recording_surface.h"
#include "renderer.h"
#include "settings.h"
#include "spark.h"
#include "surface_sink.h"

// The engine's globals as at program start, after the defaults are loaded, with a small screen.
class EngineTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kWidth = 16;
    static constexpr std::int32_t kHeight = 12;

    void SetUp() override
    {
        LoadDefaults();
        g_sparks.clear();
        g_cursor = {};
        g_prevCursor = {};
        SeedRandom(1);
        g_screenSize = {kWidth, kHeight};
    }

    void TearDown() override
    {
        g_sparks.clear();
        g_screenSize = {0, 0};
    }

    // What the test's frames work in, as a worker's do.
    FrameScratch frame_;
};

// Every field of a spark, so that two sparks compare (and print) as wholes.
inline auto AllFields(const Spark& s)
{
    return std::make_tuple(s.x, s.y, s.prevX, s.prevY, s.underColor, s.ticksLeft, s.fadeTicks, s.extinguished, s.hidden,
                           s.posX, s.posY, s.velX, s.velY, s.savedGlow, s.brightness, s.radius, s.paintedColor,
                           s.paintedGlow);
}

// A lit spark that this tick's motion moved from (prevX, prevY) to (x, y) and that is not on the
// screen yet, as the renderer finds a spark after its first step.
inline Spark MovedSpark(std::int32_t x, std::int32_t y, std::int32_t prevX, std::int32_t prevY, std::int32_t radius = 0,
                        std::int32_t brightness = 0)
{
    Spark s;
    s.x = x;
    s.y = y;
    s.prevX = prevX;
    s.prevY = prevY;
    s.posX = static_cast<float>(x);
    s.posY = static_cast<float>(y);
    s.ticksLeft = 5;
    s.fadeTicks = 5;
    s.radius = radius;
    s.brightness = brightness;
    return s;
}

// The number of draws an action takes from the generator: where the draws that follow it start in
// the sequence of a fresh seed. Three draws in a row identify the position.
template <typename Action>
int DrawsMadeBy(Action action, int limit = 100000)
{
    constexpr std::uint32_t kSeed = 20240601;
    SeedRandom(kSeed);
    action();
    const std::array<int, 3> next = {NextRandom(), NextRandom(), NextRandom()};
    SeedRandom(kSeed);
    std::array<int, 3> window = {NextRandom(), NextRandom(), NextRandom()};
    for (int k = 0; k <= limit; ++k) {
        if (window == next) {
            return k;
        }
        window = {window[1], window[2], NextRandom()};
    }
    return -1;
}
