/*
 * Holds the portable float parser and writer to std::from_chars and std::to_chars, which act as
 * the reference, so no expected output is spelled out for the comparisons. Each parsing text goes
 * through parseWith once per implementation, for float and again for double, and expectSame
 * compares the two records. The writer is compared by the characters it produces, then tried on a
 * buffer that is too small.
 */
#include "toolkit/foundation/FloatChars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

// The browser build reads and writes the settings store's floats through
// the portable forms: they must agree with the standard library's, which
// the other builds use, on every text the store can meet.

namespace {

struct Parsed {
    std::errc ec;
    // Characters consumed from the start of the text: 2 for "12abc", and 0 when nothing could be
    // parsed.
    size_t used;
    double value;
};

// T appears in no parameter, so a caller has to name it; Parse is deduced from the lambda.
template <typename T, typename Parse>
Parsed parseWith(Parse parse, const std::string& text) {
    T value = T(-12345);
    auto r = parse(text.data(), text.data() + text.size(), value);
    return {r.ec, size_t(r.ptr - text.data()), double(value)};
}

void expectSame(const Parsed& mine, const Parsed& standard, const std::string& text) {
    EXPECT_EQ(mine.ec, standard.ec) << text;
    EXPECT_EQ(mine.used, standard.used) << text;
    if (std::isnan(standard.value))
        EXPECT_TRUE(std::isnan(mine.value)) << text;
    else
        EXPECT_EQ(mine.value, standard.value) << text;
}

}  // namespace

TEST(FloatChars, PortableParsingAgreesWithTheStandard) {
    // The texts cover where a parse stops as well as whether it succeeds: "1e+" has no exponent
    // digits, so only "1" is used, and "0x1p4" stops after the "0". std::from_chars accepts no
    // leading space or plus sign, and 1e39 is beyond float's range but not double's.
    for (const std::string text : {"0",         "37.8",
                                   "-2.5",      "1e3",
                                   "1E-2x",     "12abc",
                                   ".5",        "5.",
                                   "-.5e+1",    "3.4e38",
                                   "1e39",      "inf",
                                   "-Infinity", "nan",
                                   "NaN(7)",    "nanx",
                                   "",          " 1",
                                   "+1",        "-",
                                   ".",         "e5",
                                   "0x1p4",     "1e",
                                   "1e+",       "0.1000000000000000055511151231257827"}) {
        expectSame(
            parseWith<float>([](auto... a) { return tk::portable::floatFromChars(a...); }, text),
            parseWith<float>([](auto... a) { return std::from_chars(a...); }, text), text);
        expectSame(
            parseWith<double>([](auto... a) { return tk::portable::floatFromChars(a...); }, text),
            parseWith<double>([](auto... a) { return std::from_chars(a...); }, text), text);
    }
}

TEST(FloatChars, PortableWritingGivesTheStandardShortestText) {
    const float values[] = {0.0f,
                            -0.0f,
                            37.8f,
                            0.1f,
                            100.0f,
                            1234567.0f,
                            1e10f,
                            1.5e-7f,
                            0.00012f,
                            -3.25f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    for (float f : values) {
        char mine[64], standard[64];
        auto a = tk::portable::floatToChars(mine, mine + sizeof mine, f);
        auto b = std::to_chars(standard, standard + sizeof standard, f);
        // to_chars writes no terminating null, so the string is bounded by the returned pointer.
        EXPECT_EQ(std::string(mine, a.ptr), std::string(standard, b.ptr));
    }
    // "37.8" needs four characters, one more than fits.
    char tiny[3];
    EXPECT_EQ(tk::portable::floatToChars(tiny, tiny + sizeof tiny, 37.8f).ec,
              std::errc::value_too_large);
}
