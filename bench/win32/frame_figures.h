#pragma once

#include <vector>

#include "bench_stats.h"
#include "metered_platform.h"

// The calls of batched frames, the points copied against the points touched, where the time goes,
// and a model of the same frames on Windows, as rows of the table.
void AddFrameFigures(bench::Table& table, const std::vector<FrameRecord>& frames);
