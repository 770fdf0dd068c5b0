#pragma once

#include <charconv>

namespace tk {

// Floating-point numbers from and to text by the rules of std::from_chars
// and std::to_chars (no locale, no leading space or '+', shortest text that
// reads back the same). The C++ library of the browser build has only their
// integer forms; there these do the same through strtod and snprintf.
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);
std::from_chars_result floatFromChars(const char* first, const char* last, double& value);
std::to_chars_result floatToChars(char* first, char* last, float value);

// The strtod and snprintf forms, on every platform, so that they can be
// checked against the standard ones.
namespace portable {
std::from_chars_result floatFromChars(const char* first, const char* last, float& value);
std::from_chars_result floatFromChars(const char* first, const char* last, double& value);
std::to_chars_result floatToChars(char* first, char* last, float value);
}  // namespace portable

}  // namespace tk
