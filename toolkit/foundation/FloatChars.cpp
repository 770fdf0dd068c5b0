/*
 * Converts floating-point numbers from and to text, through the standard library where its feature
 * macro announces support and through the portable forms otherwise. The portable reader first
 * measures how much text the from_chars rules accept, then gives just that piece to strtof or
 * strtod. The portable writer searches for the shortest digits that read back the same.
 */
#include "toolkit/foundation/FloatChars.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace tk {

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}

std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

std::to_chars_result floatToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}

#else

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return portable::floatFromChars(first, last, value);
}

std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return portable::floatFromChars(first, last, value);
}

std::to_chars_result floatToChars(char* first, char* last, float value) {
    return portable::floatToChars(first, last, value);
}

#endif

namespace portable {
namespace {

bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The end of the text from_chars would read at `first`, or nullptr: an
// optional '-', then "inf", "infinity", "nan" or "nan(...)" in any case, or
// digits with an optional point and exponent. strtod also takes
// hexadecimal and leading space, which from_chars does not.
const char* numberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    auto word = [&](std::string_view w) {
        // The length test comes first so that no byte at or past `last` is read.
        if (size_t(last - p) < w.size())
            return false;
        for (size_t i = 0; i < w.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(p[i])) != w[i])
                return false;
        return true;
    };
    // Tested before "inf", which would match too and leave "inity" unread.
    if (word("infinity"))
        return p + 8;
    if (word("inf"))
        return p + 3;
    if (word("nan")) {
        // When the bracket is not closed, `end` stays just after "nan" and the rest is left to the
        // caller.
        const char* end = p + 3;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_'))
                ++q;
            if (q != last && *q == ')')
                end = q + 1;
        }
        return end;
    }
    bool digits = false;
    while (p != last && isDigit(*p))
        ++p, digits = true;
    // Digits on either side of the point are enough: "5." and ".5" are numbers, a lone "." is not.
    if (p != last && *p == '.')
        for (++p; p != last && isDigit(*p); ++p)
            digits = true;
    if (!digits)
        return nullptr;
    // An exponent counts only when it has a digit; "2e+" is read as 2, ending before the "e".
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* e = p + 1;
        if (e != last && (*e == '+' || *e == '-'))
            ++e;
        if (e != last && isDigit(*e)) {
            while (e != last && isDigit(*e))
                ++e;
            p = e;
        }
    }
    return p;
}

template <typename T>
std::from_chars_result parse(const char* first, const char* last, T& value) {
    const char* end = numberEnd(first, last);
    if (!end)
        return {first, std::errc::invalid_argument};
    // The copy supplies the terminating zero strtof needs and hides what follows, so "0x1F" is
    // read as 0, ending before the "x".
    std::string text(first, end);
    // strtof and strtod set errno on failure but do not clear it, so an older ERANGE would look
    // like this number's.
    errno = 0;
    T parsed;
    // Rounding straight to float avoids the second rounding of going through double.
    if constexpr (std::is_same_v<T, float>)
        parsed = std::strtof(text.c_str(), nullptr);
    else
        parsed = std::strtod(text.c_str(), nullptr);
    // `value` keeps its old content, while the returned pointer still moves past the number.
    if (errno == ERANGE)
        return {end, std::errc::result_out_of_range};
    value = parsed;
    return {end, std::errc()};
}

}  // namespace

std::from_chars_result floatFromChars(const char* first, const char* last, float& value) {
    return parse(first, last, value);
}

std::from_chars_result floatFromChars(const char* first, const char* last, double& value) {
    return parse(first, last, value);
}

std::to_chars_result floatToChars(char* first, char* last, float value) {
    char text[64];
    if (std::isnan(value)) {
        std::snprintf(text, sizeof text, "%snan", std::signbit(value) ? "-" : "");
    } else if (std::isinf(value)) {
        std::snprintf(text, sizeof text, "%sinf", value < 0 ? "-" : "");
    } else {
        // The fewest significant digits that read back as the same float,
        // written fixed or scientific, whichever is shorter (fixed on a tie).
        int digits = 1;
        char scientific[64];
        // Nine significant digits identify any float, so nine needs no test. 0.1f already stops at
        // one digit, "1e-01".
        for (; digits < 9; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, double(value));
            if (std::strtof(scientific, nullptr) == value)
                break;
        }
        // Formats again because a loop that runs out leaves the eight-digit text in the buffer.
        std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1, double(value));
        int exponent = std::atoi(std::strchr(scientific, 'e') + 1);
        char fixed[64];
        // Keeps the same significant digits: 0.1f has one digit and exponent -1, so one decimal,
        // and "0.1" beats "1e-01". For 1e10f the count is clamped to 0, and "1e+10" beats the
        // eleven digits.
        std::snprintf(fixed, sizeof fixed, "%.*f", std::max(0, digits - 1 - exponent),
                      double(value));
        std::strcpy(text, std::strlen(fixed) <= std::strlen(scientific) ? fixed : scientific);
    }
    size_t n = std::strlen(text);
    // When the text does not fit, nothing is written. On success no terminating zero is added, so
    // the returned pointer marks the end.
    if (size_t(last - first) < n)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, n);
    return {first + n, std::errc()};
}

}  // namespace portable

}  // namespace tk
