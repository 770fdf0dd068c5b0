/*
 * Stores header fields as a list of pairs and finds them without regard to case. setValue() erases
 * earlier matches before it appends, while header() returns the first match.
 */
#include "toolkit/foundation/URLRequest.h"

#include <strings.h>
#include <algorithm>
#include <cctype>

namespace tk {

namespace {
bool sameField(const std::string& a, const std::string& b) {
    // The sizes are compared first because strncasecmp looks only at the given length, and a
    // shorter name would match a longer one it begins.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}
}  // namespace

void URLRequest::setValue(const std::string& value, const std::string& field) {
    std::erase_if(headers, [&](const auto& h) { return sameField(h.first, field); });
    headers.emplace_back(field, value);
}

std::string URLResponse::header(const std::string& name) const {
    for (const auto& [field, value] : headers)
        if (sameField(field, name))
            return value;
    return "";
}

std::string URLResponse::mimeType() const {
    std::string type = header("Content-Type");
    // "Text/HTML ; charset=x" is cut to "Text/HTML ", then trimmed and lowered.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back())))
        type.pop_back();
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type;
}

}  // namespace tk
