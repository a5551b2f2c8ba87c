#include "spark.h"

#include <algorithm>
#include <new>

CursorSample g_cursor;
CursorSample g_prevCursor;
std::vector<Spark> g_sparks;

namespace {

// The glow storage of removed sparks, for the sparks added next: a drag adds and removes sparks in
// every tick, and its frames need not allocate. Given up when the list empties. Guarded by
// g_engineLock.
std::vector<std::vector<ColorRef>> g_spareGlows;

} // namespace

bool AppendSpark(const Spark& spark)
{
    if (g_sparks.size() >= kMaxSparks) {
        return false;
    }
    try {
        g_sparks.push_back(spark);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (spark.savedGlow.empty() && !g_spareGlows.empty()) {
        g_sparks.back().savedGlow = std::move(g_spareGlows.back());
        g_spareGlows.pop_back();
    }
    return true;
}

bool IsExpired(const Spark& spark) { return spark.ticksLeft <= 0; }

void RemoveExpiredSparks()
{
    // A stable compaction by swaps: the survivors keep their order, and the removed sparks end
    // behind them with their glow storage, which is kept, emptied, for the next sparks.
    auto kept = g_sparks.begin();
    for (auto it = g_sparks.begin(); it != g_sparks.end(); ++it) {
        if (!IsExpired(*it)) {
            if (kept != it) {
                std::swap(*kept, *it);
            }
            ++kept;
        }
    }
    for (auto it = kept; it != g_sparks.end(); ++it) {
        it->savedGlow.clear();
        try {
            g_spareGlows.push_back(std::move(it->savedGlow));
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    g_sparks.erase(kept, g_sparks.end());
    if (g_sparks.empty()) {
        g_spareGlows = {};
    }
}
