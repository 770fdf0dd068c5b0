#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tk {

// The app's source of randomness: uniform unsigned 32-bit values. By default
// unseeded (from the operating system's entropy); a run or a test may replace
// it with a seeded generator or with a script of exact values. Main thread
// only, so a seeded run draws its values in one order.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual uint32_t next() = 0;
};

uint32_t random32();
// A uniform double in [lo, hi).
double randomDouble(double lo, double hi);
// An unbiased whole number in [0, n); 0 when n is 0.
uint32_t randomBelow(uint32_t n);

// Replaces the process's source; nullptr restores the unseeded one.
void setRandomSource(std::unique_ptr<RandomSource> source);
std::unique_ptr<RandomSource> makeSeededRandom(uint64_t seed);
// Yields the given values in order, then starts over from the first.
std::unique_ptr<RandomSource> makeScriptedRandom(std::vector<uint32_t> values);

}  // namespace tk
