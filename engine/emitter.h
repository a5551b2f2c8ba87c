#pragma once

#include <cstdint>
#include <string_view>

// The engine's one random generator (a linear congruential generator; state 1 until seeded).
void SeedRandom(std::uint32_t seed);
int NextRandom(); // 0 to 32767

// A draw between two bounds given in either order, both included; equal bounds make no draw.
std::int32_t RandomBetween(std::int32_t a, std::int32_t b);

// Appends a burst of sparks at g_cursor for the kind "MouseMove" or "MouseClick"; any other kind
// adds nothing. The caller holds g_engineLock.
void SpawnSparks(std::string_view kind);
