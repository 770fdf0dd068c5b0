#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tk {

// The app's resources: the resources/ folder found next to the installed
// executable, in the source tree when run from a build tree, or where the
// --assets option points.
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
    // Replaces a configuration value for this run (the --config options).
    void setConfigurationValue(const std::string& key, const std::string& value);
    // Replaces the values of a JSON object of texts; false, with the reason in
    // `error` and nothing replaced, when the file is not one.
    bool loadConfigurationOverrides(const std::string& path, std::string& error);

    // The translation of `key` in `table` ("Localizable" when empty) for the
    // current language; else `value` when not empty; else the key itself.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& table) const;
    void setLanguage(const std::string& language);
    const std::string& language() const { return language_; }

  private:
    Bundle();
    const std::map<std::string, std::string>& table(const std::string& name) const;
    std::optional<std::string> jsonValue(const std::string& file, const std::string& key) const;

    std::string root_;
    std::string language_ = "en";
    mutable std::map<std::string, std::map<std::string, std::string>> tables_;
    mutable std::map<std::string, std::map<std::string, std::string>> jsonFiles_;
    std::map<std::string, std::string> configurationOverrides_;
};

}  // namespace tk
