#pragma once

#include <optional>
#include <string>

namespace tk {

// An absolute address, parsed into its parts (scheme://host[:port]/path?query#fragment).
// Only addresses with a scheme and, for the hierarchical schemes, a host make a URL;
// anything else is refused at construction, so a URL in hand is always usable.
class URL {
  public:
    // The URL the text makes, or nothing when it makes none (empty, relative, spaces,
    // control characters, a bad port).
    static std::optional<URL> make(const std::string& text);
    // The address `reference` names when read on the page at `base` (a link, an image),
    // as a browser resolves it; nothing when that makes no URL.
    static std::optional<URL> resolve(const URL& base, const std::string& reference);

    const std::string& absoluteString() const { return text_; }
    // Lower case.
    const std::string& scheme() const { return scheme_; }
    const std::string& host() const { return host_; }
    // The explicit port, or -1.
    int port() const { return port_; }
    // Begins with "/" for hierarchical URLs ("/" when the address has none).
    const std::string& path() const { return path_; }
    // Without the "?" / "#"; empty when absent.
    const std::string& query() const { return query_; }
    const std::string& fragment() const { return fragment_; }

    // http or https: the only schemes the toolkit fetches or follows.
    bool isWeb() const { return scheme_ == "http" || scheme_ == "https"; }
    // The address without its fragment: what a fetch asks the server for.
    std::string withoutFragment() const;

    friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

  private:
    URL() = default;
    void rebuild();

    std::string text_;
    std::string scheme_;
    std::string userInfo_;
    std::string host_;
    int port_ = -1;
    std::string path_;
    std::string query_;
    std::string fragment_;
    bool hasQuery_ = false;
    bool hasFragment_ = false;
    // mailto:, data:, about:... keep everything after the colon in path_.
    bool opaque_ = false;
};

}  // namespace tk
