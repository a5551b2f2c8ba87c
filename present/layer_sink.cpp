#include "layer_sink.h"

#include "compose.h"

void LayerSink::Show(FrameScratch& frame)
{
    ComposeSparks(picture_, tiles_, frame);
    windows_.Show(picture_);
}

void LayerSink::TakeOff(FrameScratch& /*frame*/) { windows_.Hide(); }
