#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk {

// The translations of one language, read from a gettext catalogue (.po) so
// that translators can keep using the tools they know. Only what the app
// needs is read: plain and plural entries, escapes, the Plural-Forms header.
// Fuzzy entries, obsolete entries and contexts are left out, as msgfmt does.
class MessageCatalogue {
  public:
    // Parses a catalogue. On damage the catalogue is empty and `error` says
    // where: a half-read catalogue would mix two languages on one screen.
    static MessageCatalogue parse(std::string_view text, std::string& error);

    // The translation of `msgid`; none when the catalogue has no (non-empty)
    // translation for it. A plural entry answers with the form for `count`.
    std::optional<std::string> translation(const std::string& msgid, long count = 1) const;
    bool empty() const { return entries_.empty(); }

    // The plural form index for `count` under the catalogue's rule.
    int pluralForm(long count) const;

  private:
    std::map<std::string, std::vector<std::string>> entries_;
    std::string pluralRule_ = "n != 1";
    int pluralCount_ = 2;
};

}  // namespace tk
