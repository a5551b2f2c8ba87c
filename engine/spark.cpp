#include "spark.h"

#include <algorithm>
#include <new>

CursorSample g_cursor;
CursorSample g_prevCursor;
std::vector<Spark> g_sparks;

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
    return true;
}

bool IsExpired(const Spark& spark) { return spark.ticksLeft <= 0; }

void RemoveExpiredSparks()
{
    // std::remove_if is the stable compaction: survivors are moved (their savedGlow storage
    // handed over), and erase releases what the removed ones held.
    g_sparks.erase(std::remove_if(g_sparks.begin(), g_sparks.end(), IsExpired), g_sparks.end());
}
