/*
 * Makes test payloads from a seeded std::mt19937, so one seed and size give the same bytes.
 */
#pragma once
// Reproducible pseudo-random payloads for transfer tests.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint8_t> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    // Each byte keeps the low 8 bits of one draw.
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}
