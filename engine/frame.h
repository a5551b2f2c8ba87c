#pragma once

#include "frame_scratch.h"
#include "frame_sink.h"

// One frame through a sink: planned once into `frame`, drawn or composed onto the target the
// sink hands for the plan, and written out by the sink. The caller holds g_engineLock.

// Shows the sparks as this frame has them, between the motion step and the removal of the
// expired.
void ShowFrame(FrameSink& sink, FrameScratch& frame);
// Takes every shown spark off and leaves the list as if none had been shown.
void TakeFrameOff(FrameSink& sink, FrameScratch& frame);
