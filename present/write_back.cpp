/*
 * Writes colours by XOR and then looks at what came of it, so that paint landing between a look
 * and a flip can be worked out and restored. Run cuts the written rectangles into pieces and lists
 * their points; WritePiece takes each piece through its looks and flips, moving the points' states
 * in place; FlipPoints sends the change of the points in one state. Taking back relies on the same
 * change undoing itself when flipped twice.
 */
#include "write_back.h"

#include <algorithm>

std::span<const WriteBack::Point> WriteBack::Run(AreaScreen& screen, const ScreenFormat& format, const PixelRect& area,
                                                 const ColorRef* copied, const ColorRef* wanted,
                                                 std::span<const PixelRect> written)
{
    points_.clear();
    if (steps_ != nullptr) {
        steps_->Begin(area, written);
    }
    const auto width = static_cast<std::size_t>(area.Width());
    // Pieces are planned as copies are: a look is a copy's call, and what a flip sends is little
    // more than the written points, however far apart they lie in the area.
    for (const PixelRect& piece : planner_.Plan(written, area, pieceCost_)) {
        const std::size_t first = points_.size();
        for (const PixelRect& r : written) {
            const PixelRect part = Intersection(r, piece);
            for (std::int32_t y = part.top; y < part.bottom; ++y) {
                for (std::int32_t x = part.left; x < part.right; ++x) {
                    // Both colour buffers span the whole area, not the piece: in an area {10, 20,
                    // 14, 23}, four wide, the point (12,21) is at 1 * 4 + 2 = 6.
                    const std::size_t i = static_cast<std::size_t>(y - area.top) * width +
                                          static_cast<std::size_t>(x - area.left);
                    points_.push_back({x, y, copied[i], wanted[i], State::ToWrite, wanted[i]});
                }
            }
        }
        // The piece gets only the points just added. The span points into points_, which must not
        // grow until WritePiece returns.
        WritePiece(screen, format, piece, std::span(points_).subspan(first));
    }
    Tell(WriteStep::End, area);
    screen.EndWrite();
    return points_;
}

std::size_t WriteBack::InPiece(const PixelRect& piece, const Point& p) const
{
    return static_cast<std::size_t>(p.y - piece.top) * static_cast<std::size_t>(piece.Width()) +
           static_cast<std::size_t>(p.x - piece.left);
}

void WriteBack::Tell(WriteStep step, const PixelRect& rect)
{
    if (steps_ != nullptr) {
        steps_->Next(step, rect);
    }
}

bool WriteBack::FlipPoints(AreaScreen& screen, WriteStep step, const PixelRect& piece, std::span<Point> points,
                           State state, State after)
{
    // With no point in the state there is no call that could fail, so this counts as success.
    if (std::none_of(points.begin(), points.end(), [state](const Point& p) { return p.state == state; })) {
        return true;
    }
    // Zeroed for each flip: a change left over from the last one would flip points that are now in
    // another state.
    change_.assign(static_cast<std::size_t>(piece.Size()), 0);
    for (const Point& p : points) {
        if (p.state == state) {
            change_[InPiece(piece, p)] = p.copied ^ p.wanted;
        }
    }
    Tell(step, piece);
    if (!screen.Flip(piece, change_.data())) {
        return false;
    }
    // States move only once the flip succeeded, so after a failure the caller still finds the
    // points in the old state.
    for (Point& p : points) {
        if (p.state == state) {
            p.state = after;
        }
    }
    return true;
}

void WriteBack::WritePiece(AreaScreen& screen, const ScreenFormat& format, const PixelRect& piece,
                           std::span<Point> points)
{
    const auto setUnsure = [points](State state) {
        // Points already LeftToPaint keep their state and the colour found for them.
        for (Point& p : points) {
            p.state = p.state == state ? State::Unsure : p.state;
        }
    };
    look_.resize(static_cast<std::size_t>(piece.Size()));
    Tell(WriteStep::LookBefore, piece);
    if (!screen.Read(piece, look_.data())) {
        setUnsure(State::ToWrite);
        return;
    }
    for (Point& p : points) {
        const ColorRef shows = look_[InPiece(piece, p)];
        if (!format.Same(shows, p.copied)) {
            p.state = State::LeftToPaint;
            p.color = shows;
        }
    }
    if (std::none_of(points.begin(), points.end(), [](const Point& p) { return p.state == State::ToWrite; })) {
        return;
    }
    if (!FlipPoints(screen, WriteStep::Flip, piece, points, State::ToWrite, State::Flipped)) {
        setUnsure(State::ToWrite);
        return;
    }
    bool takeBack = true;
    for (int look = 0; look < kLooksAfterAFlip && takeBack; ++look) {
        Tell(WriteStep::LookAfter, piece);
        if (!screen.Read(piece, look_.data())) {
            // Taken back unseen, a flipped point shows again what it showed before the flip,
            // whatever was painted there, and is written again later.
            FlipPoints(screen, WriteStep::TakeBack, piece, points, State::Flipped, State::Unsure);
            // Points whose flip back failed too are still Flipped and turn Unsure here. Only the
            // first look can meet Flipped points; when a later one fails, this changes nothing and
            // the TakenBack points are settled below.
            setUnsure(State::Flipped);
            break;
        }
        takeBack = false;
        for (Point& p : points) {
            const ColorRef shows = look_[InPiece(piece, p)];
            switch (p.state) {
            case State::Flipped:
            case State::TakenBack:
                // color holds the frame's colour while a point is Flipped and the paint once it is
                // TakenBack, so one test serves both.
                if (format.Same(shows, p.color)) {
                    p.state = p.state == State::Flipped ? State::Confirmed : State::LeftToPaint;
                } else {
                    // With copied 0x10 and wanted 0x14, a point showing 0x34 was painted 0x30
                    // before the flip, as 0x34 XOR 0x04 is 0x30. The same holds for new paint that
                    // a take-back flipped.
                    p.color = format.Stored(shows ^ p.copied ^ p.wanted);
                    p.state = State::ToTakeBack;
                    takeBack = true;
                }
                break;
            case State::Confirmed:
            case State::LeftToPaint:
                if (!format.Same(shows, p.color)) {
                    p.state = State::LeftToPaint;
                    p.color = shows;
                }
                break;
            case State::ToWrite:
            case State::ToTakeBack:
            case State::Unsure:
                break;
            }
        }
        if (takeBack && !FlipPoints(screen, WriteStep::TakeBack, piece, points, State::ToTakeBack, State::TakenBack)) {
            break;
        }
    }
    // The take-back after the last look is not looked at again; color then still holds the paint
    // worked out from that look.
    for (Point& p : points) {
        p.state = p.state == State::TakenBack ? State::LeftToPaint : p.state;
    }
}
