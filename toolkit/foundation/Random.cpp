/*
 * Supplies random numbers from one replaceable source: the system's, a seeded generator or a fixed
 * script. The range functions draw through random32, so replacing the source changes their results
 * too.
 */
#include "toolkit/foundation/Random.h"

#include <cmath>
#include <random>

#include "toolkit/foundation/ResetForTesting.h"

namespace tk {

namespace {

class SystemRandom final : public RandomSource {
  public:
    uint32_t next() override { return device_(); }

  private:
    std::random_device device_;
};

class SeededRandom final : public RandomSource {
  public:
    // Both halves of the seed count: 1 and 2^32 + 1 are different runs.
    explicit SeededRandom(uint64_t seed) {
        std::seed_seq seq{static_cast<uint32_t>(seed), static_cast<uint32_t>(seed >> 32)};
        engine_.seed(seq);
    }
    uint32_t next() override { return static_cast<uint32_t>(engine_()); }

  private:
    std::mt19937 engine_;
};

class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
    uint32_t next() override {
        // An empty script yields zeros and must return here, as the modulo below would divide by
        // zero. Otherwise the values repeat from the start after the last.
        if (values_.empty())
            return 0;
        uint32_t v = values_[index_];
        index_ = (index_ + 1) % values_.size();
        return v;
    }

  private:
    std::vector<uint32_t> values_;
    size_t index_ = 0;
};

std::unique_ptr<RandomSource>& current() {
    static std::unique_ptr<RandomSource> source = std::make_unique<SystemRandom>();
    [[maybe_unused]] static bool resets =
        addResetForTesting([] { source = std::make_unique<SystemRandom>(); });
    return source;
}

}  // namespace

uint32_t random32() {
    return current()->next();
}

double randomDouble(double lo, double hi) {
    // The factor 2^-32 maps a draw into [0, 1): for lo = 10 and hi = 20, a draw of 2^31 gives 15.
    double v = lo + (random32() * 0x1p-32) * (hi - lo);
    // Rounding can land on hi when hi - lo is small next to lo.
    if (lo < hi && v >= hi)
        v = std::nextafter(hi, lo);
    return v;
}

uint32_t randomBelow(uint32_t n) {
    if (n == 0)
        return 0;
    // Rejects the top values that would favour small results.
    uint32_t limit = -n % n;
    for (;;) {
        uint32_t r = random32();
        // limit equals 2^32 mod n, so the accepted draws number a multiple of n. For n = 10 it is
        // 6: draws 0 to 5 are repeated and the other 4294967290 give each digit equally often.
        if (r >= limit)
            return r % n;
    }
}

void setRandomSource(std::unique_ptr<RandomSource> source) {
    // Null brings the system source back, so current() always holds one for random32 to call.
    current() = source ? std::move(source) : std::make_unique<SystemRandom>();
}

std::unique_ptr<RandomSource> makeSeededRandom(uint64_t seed) {
    return std::make_unique<SeededRandom>(seed);
}

std::unique_ptr<RandomSource> makeScriptedRandom(std::vector<uint32_t> values) {
    return std::make_unique<ScriptedRandom>(std::move(values));
}

}  // namespace tk
