/*
 * Parses an absolute address into its parts and turns a link found on a page into such an address.
 * make() cuts pieces off the text in a fixed order (scheme, fragment, query, path, user info,
 * port), so each search sees only what the earlier cuts left. resolve() does no parsing of its
 * own: it joins the reference to the fitting front part of the base and hands the text to make(),
 * so both ways in pass the same checks. rebuild() has to run after the last part is set, because
 * comparison and absoluteString() read only the text it puts together.
 */
#include "toolkit/foundation/URL.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace tk {

namespace {

bool isSchemeStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The length of the scheme before ':' at the start of `text`, or 0.
size_t schemeLength(const std::string& text) {
    // Stops at the first character a scheme cannot hold, so a colon later in a path does not
    // count: "mailto:x" gives 6, "a/b:c" gives 0.
    if (text.empty() || !isSchemeStart(text[0]))
        return 0;
    size_t i = 1;
    while (i < text.size() && isSchemeChar(text[i]))
        ++i;
    return i < text.size() && text[i] == ':' ? i : 0;
}

// Drops "." and ".." segments the way a browser does, so "/a/b/../c" is "/a/c" and no
// path climbs above the root.
std::string removeDotSegments(const std::string& path) {
    std::vector<std::string> out;
    // Expects a path that begins with "/" and starts behind it. The loop also runs when start
    // equals the size, so "/a/" yields a last empty segment and keeps its closing slash.
    size_t start = 1;
    bool trailingSlash = false;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        bool last = end == path.size();
        // A dot segment at the end names a directory, so it leaves a slash behind: "/a/b/.."
        // becomes "/a/".
        if (segment == "..") {
            if (!out.empty())
                out.pop_back();
            trailingSlash = last;
        } else if (segment == ".") {
            trailingSlash = last;
        } else {
            out.push_back(segment);
            trailingSlash = false;
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& segment : out)
        result += "/" + segment;
    if (trailingSlash || result.empty())
        result += "/";
    return result;
}

// Percent-encodes what may not stand in an address (spaces, quotes, bytes above ASCII),
// as browsers do with links typed into pages.
std::string encodeLoose(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        // "%" is not in the list, so escapes already in a link stay as they are, while a space
        // becomes "%20".
        if (c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '`' || c == '{' ||
            c == '}' || c == '|' || c == '\\' || c == '^') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::optional<URL> URL::make(const std::string& text) {
    // Bytes above ASCII are refused here too; resolve() encodes them before it calls this.
    for (unsigned char c : text)
        if (c <= 0x20 || c >= 0x7f)
            return std::nullopt;
    size_t schemeLen = schemeLength(text);
    if (schemeLen == 0)
        return std::nullopt;
    URL url;
    url.scheme_ = lower(text.substr(0, schemeLen));
    std::string rest = text.substr(schemeLen + 1);

    // The fragment goes first because it may itself hold "?" or "/": in "//h/p?q#r?s" the query is
    // "q" and the fragment "r?s".
    if (size_t hash = rest.find('#'); hash != std::string::npos) {
        url.hasFragment_ = true;
        url.fragment_ = rest.substr(hash + 1);
        rest.resize(hash);
    }
    if (rest.compare(0, 2, "//") != 0) {
        // Web addresses need an authority; other schemes (mailto:, data:) are opaque.
        if (url.isWeb() || rest.empty())
            return std::nullopt;
        url.opaque_ = true;
        url.path_ = rest;
        url.rebuild();
        return url;
    }
    if (size_t question = rest.find('?'); question != std::string::npos) {
        url.hasQuery_ = true;
        url.query_ = rest.substr(question + 1);
        rest.resize(question);
    }
    // The search starts at 2 to step over the "//" in front of the authority.
    size_t pathStart = rest.find('/', 2);
    std::string authority =
        rest.substr(2, pathStart == std::string::npos ? std::string::npos : pathStart - 2);
    url.path_ = pathStart == std::string::npos ? "/" : removeDotSegments(rest.substr(pathStart));
    // The last "@" divides, so user info may contain one: "a@b@c" has the host "c".
    if (size_t at = authority.rfind('@'); at != std::string::npos) {
        url.userInfo_ = authority.substr(0, at);
        authority = authority.substr(at + 1);
    }
    std::string host = authority;
    size_t colon = authority.rfind(':');
    // A colon with a "]" after it lies inside an IPv6 address: "[::1]" has no port, "[::1]:80" has
    // port 80.
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        host = authority.substr(0, colon);
        std::string port = authority.substr(colon + 1);
        // An empty port, as in "host:", is accepted and leaves port_ at -1.
        if (!port.empty()) {
            // At most five digits reach stoi, so it cannot overflow; 99999 still gets through and
            // is refused by the range check.
            if (port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit))
                return std::nullopt;
            url.port_ = std::stoi(port);
            if (url.port_ > 65535)
                return std::nullopt;
        }
    }
    if (!host.empty() && host.front() == '[' && host.back() != ']')
        return std::nullopt;
    if (host.empty() && url.isWeb())
        return std::nullopt;
    url.host_ = lower(host);
    url.rebuild();
    return url;
}

std::optional<URL> URL::resolve(const URL& base, const std::string& reference) {
    // Browsers drop surrounding white space and any tab or line break inside a link.
    std::string ref;
    size_t first = reference.find_first_not_of(" \t\r\n\f");
    size_t last = reference.find_last_not_of(" \t\r\n\f");
    if (first != std::string::npos)
        for (char c : reference.substr(first, last - first + 1))
            if (c != '\t' && c != '\r' && c != '\n')
                ref += c;
    ref = encodeLoose(ref);

    // A reference with its own scheme takes nothing from the base.
    if (schemeLength(ref) != 0)
        return make(ref);
    if (base.opaque_)
        return std::nullopt;
    std::string origin = base.scheme_ + "://";
    if (!base.userInfo_.empty())
        origin += base.userInfo_ + "@";
    origin += base.host_;
    if (base.port_ >= 0)
        origin.append(":").append(std::to_string(base.port_));
    std::string pathAndQuery = base.path_;
    if (base.hasQuery_)
        pathAndQuery.append("?").append(base.query_);

    if (ref.compare(0, 2, "//") == 0)
        return make(base.scheme_ + ":" + ref);
    // An empty reference means the page itself, without its fragment.
    if (ref.empty())
        return make(origin + pathAndQuery);
    if (ref[0] == '/')
        return make(origin + ref);
    if (ref[0] == '?')
        return make(origin + base.path_ + ref);
    if (ref[0] == '#')
        return make(origin + pathAndQuery + ref);
    // The last segment of the base is replaced: "../c" on "/a/b" makes "/a/../c", which make()
    // reduces to "/c".
    std::string directory = base.path_.substr(0, base.path_.rfind('/') + 1);
    return make(origin + directory + ref);
}

std::string URL::withoutFragment() const {
    size_t hash = hasFragment_ ? text_.rfind('#') : std::string::npos;
    return hash == std::string::npos ? text_ : text_.substr(0, hash);
}

void URL::rebuild() {
    text_ = scheme_ + ":";
    if (opaque_) {
        text_ += path_;
    } else {
        text_ += "//";
        if (!userInfo_.empty())
            text_ += userInfo_ + "@";
        text_ += host_;
        if (port_ >= 0)
            text_.append(":").append(std::to_string(port_));
        text_ += path_;
        if (hasQuery_)
            text_.append("?").append(query_);
    }
    if (hasFragment_)
        text_.append("#").append(fragment_);
}

}  // namespace tk
