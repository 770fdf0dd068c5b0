/*
 * Checks which texts URL::make accepts and in what normal form, and how URL::resolve turns a
 * reference into an absolute address. Each test walks a table of inputs and expected texts, then
 * checks a few cases apart: the separate parts of an address, and references that resolve to
 * nothing.
 */
#include <gtest/gtest.h>

#include "toolkit/foundation/URL.h"

using tk::URL;

TEST(URLTest, MakeAcceptsAbsoluteAddressesAndRefusesTheRest) {
    struct Case {
        const char* text;
        const char* expected;  // nullptr: no URL
    };
    // Scheme and host are lowercased, an empty path becomes "/", and dot segments are folded, so
    // /a/./b/../c gives /a/c. An explicit port stays, even http's own 80. Refused are texts
    // without a scheme, web addresses without a host, a port over 65535 or with a letter in it, a
    // space in the host and a trailing line break.
    const Case cases[] = {
        {"https://Example.ORG/privacypolicy/index.html",
         "https://example.org/privacypolicy/index.html"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
        {"HTTP://host/a/./b/../c?q=1#top", "http://host/a/c?q=1#top"},
        {"http://[::1]:80/x", "http://[::1]:80/x"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"", nullptr},
        {"/relative/path", nullptr},
        {"example.org/x", nullptr},
        {"http://", nullptr},
        {"http:no-host", nullptr},
        {"http://host:99999/", nullptr},
        {"http://host:8o/", nullptr},
        {"http://exa mple.org/", nullptr},
        {"http://example.org/\n", nullptr},
    };
    for (const auto& c : cases) {
        auto url = URL::make(c.text);
        if (!c.expected) {
            EXPECT_FALSE(url) << c.text;
            continue;
        }
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->absoluteString(), c.expected) << c.text;
    }
    auto parts = URL::make("https://user@host.test:8443/p/q.html?x=1&y=2#frag");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme(), "https");
    // host() leaves out the user name, which withoutFragment() keeps.
    EXPECT_EQ(parts->host(), "host.test");
    EXPECT_EQ(parts->port(), 8443);
    EXPECT_EQ(parts->path(), "/p/q.html");
    EXPECT_EQ(parts->query(), "x=1&y=2");
    EXPECT_EQ(parts->fragment(), "frag");
    EXPECT_EQ(parts->withoutFragment(), "https://user@host.test:8443/p/q.html?x=1&y=2");
    EXPECT_TRUE(parts->isWeb());
    EXPECT_FALSE(URL::make("mailto:a@b")->isWeb());
}

TEST(URLTest, ReferencesResolveAgainstThePageAsInABrowser) {
    auto base = *URL::make("http://a.test/b/c/d.html?q#f");
    struct Case {
        const char* reference;
        const char* expected;
    };
    // The base path's last segment, d.html, is dropped before joining, so g.png lands in /b/c/;
    // surplus ../ steps stop at the root. "?y" replaces just the query, and an empty reference
    // keeps the query but loses the fragment. Blanks and line breaks around a reference are
    // trimmed, and the space inside becomes %20.
    const Case cases[] = {
        {"g.png", "http://a.test/b/c/g.png"},
        {"./g", "http://a.test/b/c/g"},
        {"../g", "http://a.test/b/g"},
        {"../../../../g", "http://a.test/g"},
        {"/g", "http://a.test/g"},
        {"//other.test/x", "http://other.test/x"},
        {"?y", "http://a.test/b/c/d.html?y"},
        {"#s", "http://a.test/b/c/d.html?q#s"},
        {"", "http://a.test/b/c/d.html?q"},
        {"  g h.html \n", "http://a.test/b/c/g%20h.html"},
        {"https://x.test/", "https://x.test/"},
        {"mailto:x@y.test", "mailto:x@y.test"},
        {"javascript:alert(1)", "javascript:alert(1)"},
    };
    for (const auto& c : cases) {
        auto url = URL::resolve(base, c.reference);
        ASSERT_TRUE(url) << c.reference;
        EXPECT_EQ(url->absoluteString(), c.expected) << c.reference;
    }
    EXPECT_FALSE(URL::resolve(base, "http://"));
    // A mailto address has no path hierarchy to resolve a relative reference against.
    EXPECT_FALSE(URL::resolve(*URL::make("mailto:x@y.test"), "page.html"));
}
