// The write-back's paths, one piece's story a row: what another program paints and which calls
// fail, placed by the steps the write-back tells, and what each point and the screen end as.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "memory_surface.h"
#include "write_back.h"

namespace {

using State = WriteBack::State;

// The screen is one row; the points left of kFar make one piece, a point at kFar one of its own.
constexpr std::int32_t kWidth = 40;
constexpr std::int32_t kFar = 30;
constexpr PixelRect kArea{0, 0, kWidth, 1};
constexpr CallCost kPieceCost{8};
constexpr ColorRef kUnwritten = 0x00ABCDEF; // where the frame wrote nothing

// A colour as 0xRRGGBB.
constexpr ColorRef Rgb(std::uint32_t rrggbb)
{
    return MakeColor(static_cast<int>(rrggbb >> 16), static_cast<int>(rrggbb >> 8), static_cast<int>(rrggbb));
}

// A point the frame wrote, and what it ends as: its state, the colour the write-back names it with,
// and what the screen shows there.
struct Written {
    std::int32_t x;
    ColorRef copied; // what the screen showed at the frame's copy
    ColorRef wanted; // what the frame wrote
    State state;
    ColorRef color;
    ColorRef shows;
};

// Just before the n-th call of a step (from 1), another program paints points (x, colour), or the
// call fails.
struct Event {
    WriteStep step;
    int nth;
    std::vector<std::pair<std::int32_t, ColorRef>> paints;
    bool fails = false;
};

Event Paint(WriteStep step, int nth, std::vector<std::pair<std::int32_t, ColorRef>> paints)
{
    return {step, nth, std::move(paints)};
}

Event Fail(WriteStep step, int nth) { return {step, nth, {}, true}; }

struct Row {
    const char* story;
    ScreenFormat format;
    std::vector<Written> points;
    std::vector<Event> events;
    std::vector<WriteStep> told; // the steps, in order
};

const char* NameOf(State state)
{
    switch (state) {
    case State::ToWrite:
        return "ToWrite";
    case State::LeftToPaint:
        return "LeftToPaint";
    case State::Flipped:
        return "Flipped";
    case State::ToTakeBack:
        return "ToTakeBack";
    case State::TakenBack:
        return "TakenBack";
    case State::Confirmed:
        return "Confirmed";
    case State::Unsure:
        return "Unsure";
    }
    return "?";
}

const char* NameOf(WriteStep step)
{
    switch (step) {
    case WriteStep::LookBefore:
        return "LookBefore";
    case WriteStep::Flip:
        return "Flip";
    case WriteStep::LookAfter:
        return "LookAfter";
    case WriteStep::TakeBack:
        return "TakeBack";
    case WriteStep::End:
        return "End";
    }
    return "?";
}

std::string Hex(ColorRef color)
{
    char text[16];
    std::snprintf(text, sizeof text, "%06X", (RedOf(color) << 16) | (GreenOf(color) << 8) | BlueOf(color));
    return text;
}

std::string Describe(std::int32_t x, State state, ColorRef color, ColorRef shows)
{
    return "x " + std::to_string(x) + ": " + NameOf(state) + ", names " + Hex(color) + ", shows " + Hex(shows);
}

std::string Describe(const std::vector<WriteStep>& steps)
{
    std::string text;
    for (const WriteStep step : steps) {
        text += text.empty() ? "" : " ";
        text += NameOf(step);
    }
    return text;
}

void RunRow(const Row& row)
{
    MemorySurface picture(kWidth, 1, kUnwritten);
    std::vector<ColorRef> copied(kWidth, kUnwritten);
    std::vector<ColorRef> wanted(kWidth, kUnwritten);
    std::vector<PixelRect> written;
    for (const Written& p : row.points) {
        picture.SetPixel(p.x, 0, p.copied);
        copied[static_cast<std::size_t>(p.x)] = p.copied;
        wanted[static_cast<std::size_t>(p.x)] = p.wanted;
        written.push_back({p.x, 0, p.x + 1, 1});
    }
    MemoryAreaScreen screen(picture, row.format);
    std::vector<WriteStep> told;
    int seen[static_cast<int>(WriteStep::End) + 1] = {};
    const auto due = [&](WriteStep step) {
        const Event* found = nullptr;
        for (const Event& e : row.events) {
            found = e.step == step && e.nth == seen[static_cast<int>(step)] ? &e : found;
        }
        return found;
    };
    screen.beforeCall = [&](MemoryAreaScreen::Step step, const PixelRect&) {
        if (!step) {
            return;
        }
        told.push_back(*step);
        ++seen[static_cast<int>(*step)];
        if (const Event* e = due(*step)) {
            for (const auto& [x, color] : e->paints) {
                picture.SetPixel(x, 0, color);
            }
        }
    };
    screen.fails = [&](MemoryAreaScreen::Step step, const PixelRect&) {
        const Event* e = step ? due(*step) : nullptr;
        return e != nullptr && e->fails;
    };

    WriteBack writeBack(kPieceCost, &screen);
    const std::span<const WriteBack::Point> ended = writeBack.Run(screen, row.format, kArea, copied.data(),
                                                                  wanted.data(), written);

    std::vector<std::string> expected;
    std::vector<std::string> actual;
    for (const Written& p : row.points) {
        expected.push_back(Describe(p.x, p.state, p.color, p.shows));
        const auto point = std::find_if(ended.begin(), ended.end(),
                                        [&p](const WriteBack::Point& e) { return e.x == p.x; });
        actual.push_back(point == ended.end() ? "x " + std::to_string(p.x) + ": missing"
                                              : Describe(p.x, point->state, point->color, picture.GetPixel(p.x, 0)));
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(ended.size(), row.points.size());
    for (std::int32_t x = 0; x < kWidth; ++x) {
        if (wanted[static_cast<std::size_t>(x)] == kUnwritten) {
            EXPECT_EQ(picture.GetPixel(x, 0), kUnwritten) << "x " << x << ", which the frame did not write";
        }
    }
    EXPECT_EQ(Describe(told), Describe(row.told));
    EXPECT_EQ(screen.Missteps(), 0) << "calls that were not the step told for them";
}

TEST(WriteBackTest, EachStoryEndsWithItsPointsAndTheScreenAsTheRowSays)
{
    using enum WriteStep;
    using enum WriteBack::State;
    constexpr ColorRef kCopy = Rgb(0x203040);
    constexpr ColorRef kWantA = Rgb(0xFFCB63);
    constexpr ColorRef kWantB = Rgb(0x8040C0); // B's change is A07080
    constexpr ColorRef kWantC = Rgb(0x10F010);
    constexpr ColorRef kPaint1 = Rgb(0xEE0000);
    constexpr ColorRef kPaint2 = Rgb(0x00DD00);
    constexpr ColorRef kPaint3 = Rgb(0x0000CC);
    constexpr ColorRef kPaint4 = Rgb(0x777777);
    // On the 16-bit screens: a copy each format stores exactly, and colours that they do not.
    constexpr ColorRef kCopy16 = Rgb(0xFF0000);
    constexpr ColorRef kGlow = Rgb(0xF19D63);
    constexpr ColorRef kNearCopy = Rgb(0xFC0707);
    constexpr ColorRef kWant16 = Rgb(0x3A7BC9); // its change is C57BC9
    constexpr ColorRef kPaint16 = Rgb(0x00FF00);

    const Row rows[] = {
        {"nobody paints",
         kTrueColor,
         {{0, kCopy, kWantA, Confirmed, kWantA, kWantA},
          {1, kCopy, kWantB, Confirmed, kWantB, kWantB},
          {2, kCopy, kWantC, Confirmed, kWantC, kWantC}},
         {},
         {LookBefore, Flip, LookAfter, End}},
        {"the look before fails",
         kTrueColor,
         {{0, kCopy, kWantA, Unsure, kWantA, kCopy}, {1, kCopy, kWantB, Unsure, kWantB, kCopy}},
         {Fail(LookBefore, 1)},
         {LookBefore, End}},
        {"the flip fails",
         kTrueColor,
         {{0, kCopy, kWantA, Unsure, kWantA, kCopy}, {1, kCopy, kWantB, Unsure, kWantB, kCopy}},
         {Fail(Flip, 1)},
         {LookBefore, Flip, End}},
        {"the look after fails: the flip is taken back unseen",
         kTrueColor,
         {{0, kCopy, kWantA, Unsure, kWantA, kCopy}, {1, kCopy, kWantB, Unsure, kWantB, kCopy}},
         {Fail(LookAfter, 1)},
         {LookBefore, Flip, LookAfter, TakeBack, End}},
        {"the look after fails and so does the flip back",
         kTrueColor,
         {{0, kCopy, kWantA, Unsure, kWantA, kWantA}, {1, kCopy, kWantB, Unsure, kWantB, kWantB}},
         {Fail(LookAfter, 1), Fail(TakeBack, 1)},
         {LookBefore, Flip, LookAfter, TakeBack, End}},
        {"a take-back fails: the paint shows flipped, and the take-back is owed",
         kTrueColor,
         {{0, kCopy, kWantA, Confirmed, kWantA, kWantA}, {1, kCopy, kWantB, ToTakeBack, kPaint1, Rgb(0x4E7080)}},
         {Paint(Flip, 1, {{1, kPaint1}}), Fail(TakeBack, 1)},
         {LookBefore, Flip, LookAfter, TakeBack, End}},
        {"painted before the look, once in the frame's own colour",
         kTrueColor,
         {{0, kCopy, kWantA, LeftToPaint, kWantA, kWantA},
          {1, kCopy, kWantB, LeftToPaint, kPaint1, kPaint1},
          {2, kCopy, kWantC, Confirmed, kWantC, kWantC}},
         {Paint(LookBefore, 1, {{0, kWantA}, {1, kPaint1}})},
         {LookBefore, Flip, LookAfter, End}},
        {"every point painted before the look: no flip",
         kTrueColor,
         {{0, kCopy, kWantA, LeftToPaint, kPaint1, kPaint1}, {1, kCopy, kWantB, LeftToPaint, kPaint2, kPaint2}},
         {Paint(LookBefore, 1, {{0, kPaint1}, {1, kPaint2}})},
         {LookBefore, End}},
        {"painted between the look and the flip, once in the frame's own colour",
         kTrueColor,
         {{0, kCopy, kWantA, Confirmed, kWantA, kWantA},
          {1, kCopy, kWantB, LeftToPaint, kPaint1, kPaint1},
          {2, kCopy, kWantC, LeftToPaint, kWantC, kWantC}},
         {Paint(Flip, 1, {{1, kPaint1}, {2, kWantC}})},
         {LookBefore, Flip, LookAfter, TakeBack, LookAfter, End}},
        {"painted again just before a take-back, there and at a confirmed point",
         kTrueColor,
         {{0, kCopy, kWantA, LeftToPaint, kPaint3, kPaint3}, {1, kCopy, kWantB, LeftToPaint, kPaint2, kPaint2}},
         {Paint(Flip, 1, {{1, kPaint1}}), Paint(TakeBack, 1, {{0, kPaint3}, {1, kPaint2}})},
         {LookBefore, Flip, LookAfter, TakeBack, LookAfter, TakeBack, LookAfter, End}},
        {"the looks run out: the last take-back is left to its paint",
         kTrueColor,
         {{0, kCopy, kWantA, Confirmed, kWantA, kWantA}, {1, kCopy, kWantB, LeftToPaint, kPaint3, kPaint3}},
         {Paint(Flip, 1, {{1, kPaint1}}), Paint(TakeBack, 1, {{1, kPaint2}}), Paint(TakeBack, 2, {{1, kPaint3}})},
         {LookBefore, Flip, LookAfter, TakeBack, LookAfter, TakeBack, LookAfter, TakeBack, End}},
        {"the looks run out: a paint just before the last take-back is not seen",
         kTrueColor,
         {{0, kCopy, kWantA, Confirmed, kWantA, kWantA}, {1, kCopy, kWantB, LeftToPaint, kPaint3, Rgb(0xD707F7)}},
         {Paint(Flip, 1, {{1, kPaint1}}), Paint(TakeBack, 1, {{1, kPaint2}}), Paint(TakeBack, 2, {{1, kPaint3}}),
          Paint(TakeBack, 3, {{1, kPaint4}})},
         {LookBefore, Flip, LookAfter, TakeBack, LookAfter, TakeBack, LookAfter, TakeBack, End}},
        {"two pieces: the first one's look fails, the second is written",
         kTrueColor,
         {{0, kCopy, kWantA, Unsure, kWantA, kCopy}, {kFar, kCopy, kWantB, Confirmed, kWantB, kWantB}},
         {Fail(LookBefore, 1)},
         {LookBefore, LookBefore, Flip, LookAfter, End}},
        {"a true-colour screen stores every colour",
         kTrueColor,
         {{0, kCopy16, kGlow, Confirmed, kGlow, kGlow},
          {1, kCopy16, kWant16, LeftToPaint, kPaint16, kPaint16},
          {2, kCopy16, kNearCopy, Confirmed, kNearCopy, kNearCopy}},
         {Paint(Flip, 1, {{1, kPaint16}})},
         {LookBefore, Flip, LookAfter, TakeBack, LookAfter, End}},
        {"a 5-6-5 screen keeps the top 5, 6 and 5 bits",
         kHighColor565,
         {{0, kCopy16, kGlow, Confirmed, kGlow, Rgb(0xF79E63)},
          {1, kCopy16, kWant16, LeftToPaint, kPaint16, kPaint16},
          {2, kCopy16, kNearCopy, Confirmed, kNearCopy, Rgb(0xFF0400)}},
         {Paint(Flip, 1, {{1, kPaint16}})},
         {LookBefore, Flip, LookAfter, TakeBack, LookAfter, End}},
        {"a 5-5-5 screen keeps the top 5 bits: a colour can store as the copy",
         kHighColor555,
         {{0, kCopy16, kGlow, Confirmed, kGlow, Rgb(0xF79C63)},
          {1, kCopy16, kWant16, LeftToPaint, kPaint16, kPaint16},
          {2, kCopy16, kNearCopy, Confirmed, kNearCopy, kCopy16}},
         {Paint(Flip, 1, {{1, kPaint16}})},
         {LookBefore, Flip, LookAfter, TakeBack, LookAfter, End}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.story);
        RunRow(row);
    }
}

} // namespace
