#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/MessageCatalogue.h"

namespace tk {

// The app's resources: the resources/ folder found next to the installed
// executable, in the source tree when run from a build tree, or where the
// --assets option points. Main thread only: the resource path is set once,
// before launch, by the platform.
class Bundle {
  public:
    static Bundle& main();

    // Overrides where resources are looked for (the --assets option).
    void setResourcePath(const std::string& path);
    const std::string& resourcePath() const { return root_; }

    // The full path of a resource, or "" when there is none. `name` may hold
    // folders ("assets/buttons/btn-large") and, when `type` is empty, its own
    // extension ("confirm.wav"). A name without folders is also looked for in
    // each first-level folder of the resources ("pop1" finds sounds/pop1).
    std::string pathForResource(const std::string& name, const std::string& type) const;
    // Every file of that extension in a folder of the resources, sorted.
    std::vector<std::string> pathsForResourcesOfType(const std::string& type,
                                                     const std::string& directory) const;

    // A value of the info table (resources/Info.json): CFBundleShortVersionString, ...
    std::optional<std::string> infoValue(const std::string& key) const;
    // A value of the build-time configuration (resources/Configuration.json),
    // unless a run set its own.
    std::optional<std::string> configurationValue(const std::string& key) const;
    // A list of records of the configuration (an array of objects), each
    // record's text and number fields as text; empty when there is none.
    using Record = std::map<std::string, std::string>;
    std::vector<Record> configurationList(const std::string& key) const;
    // Whether the build-time configuration has a value of that name: only
    // those can be replaced.
    bool isConfigurationKey(const std::string& key) const;
    // Replaces a configuration value for this run (the --config options).
    void setConfigurationValue(const std::string& key, const std::string& value);
    // Replaces the values of a JSON object of texts; false, with the reason in
    // `error` and nothing replaced, when the file is not one or names a key
    // the configuration does not have.
    bool loadConfigurationOverrides(const std::string& path, std::string& error);

    // The translation of `key` in `table` ("Localizable" when empty) for the
    // current language; else `value` when not empty; else the key itself.
    // The default table is the language's catalogue (locale/<language>.po),
    // then strings/<language>/Localizable.json.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& table) const;
    // The same for a text that has plural forms: the form for `count`.
    std::string localizedPluralStringForKey(const std::string& key, long count) const;

    // The language whose texts show, as a code ("de", "pt_BR"); "en" shows
    // the keys themselves.
    void setLanguage(const std::string& language);
    const std::string& language() const { return language_; }
    // Chooses the first language of a preference list (most wanted first;
    // "de_DE.UTF-8", "pt-BR" and "C" forms taken) that the resources have,
    // trying a regional code's language after it (pt_BR, then pt); English
    // when none is there. Returns the chosen code.
    const std::string& setPreferredLanguages(const std::vector<std::string>& languages);
    // The language that choice would make, without making it; none when no
    // language of the list is English or one the resources have.
    std::optional<std::string> languageFor(const std::vector<std::string>& languages) const;
    // The languages the resources translate to, sorted; English not among them.
    std::vector<std::string> availableLanguages() const;

  private:
    Bundle();
    const MessageCatalogue& catalogue() const;
    // The JSON object of a file of the resources (a path under them), read
    // once; null when it is missing or damaged.
    const nlohmann::json& document(const std::string& file) const;
    // A text, number or boolean field of that object, as text.
    std::optional<std::string> textValue(const std::string& file, const std::string& key) const;

    std::string root_;
    std::string language_ = "en";
    mutable std::map<std::string, nlohmann::json> documents_;
    mutable std::optional<MessageCatalogue> catalogue_;
    std::map<std::string, std::string> configurationOverrides_;
};

// The main bundle's translation of an English text; the text itself where
// there is none.
std::string localized(const std::string& english);
// The same for a text with plural forms, in the form `count` takes.
std::string localizedPlural(const std::string& english, long count);
// A format with its first "%@" filled with `object` ("Review %@" and the
// app's name); a format without one is returned as it is.
std::string withObject(const std::string& format, const std::string& object);

}  // namespace tk
