#include "toolkit/foundation/Bundle.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "toolkit/foundation/BoundedFile.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/OnDemandResources.h"
#include "toolkit/foundation/ResetForTesting.h"

namespace fs = std::filesystem;

namespace tk {

namespace {

std::string executableDirectory() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

// A non-empty environment variable wins and is returned without checking the folder. Otherwise the
// first candidate that is a directory is used, so their order is their priority.
std::string findResourceRoot() {
    if (const char* env = std::getenv("ZIMBLE_ASSETS"); env && *env)
        return env;
    std::string exeDir = executableDirectory();
    std::vector<fs::path> candidates;
    if (!exeDir.empty()) {
        candidates.push_back(fs::path(exeDir) / "resources");
        // For an executable in /usr/bin this is /usr/bin/../share/zimble/resources, which
        // weakly_canonical below turns into /usr/share/zimble/resources.
        candidates.push_back(fs::path(exeDir) / ".." / "share" / "zimble" / "resources");
    }
#ifdef ZIMBLE_SOURCE_RESOURCES
    candidates.push_back(ZIMBLE_SOURCE_RESOURCES);
#endif
    for (const auto& c : candidates) {
        std::error_code ec;
        if (fs::is_directory(c, ec))
            return fs::weakly_canonical(c, ec).string();
    }
    // With no existing folder the last candidate is returned anyway, so the root is never empty
    // here and later lookups simply find nothing.
    return candidates.empty() ? std::string("resources") : candidates.back().string();
}

bool isText(const nlohmann::json& v) {
    return v.is_string() || v.is_number() || v.is_boolean();
}

std::string textOf(const nlohmann::json& v) {
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_number())
        return v.dump();
    return v.get<bool>() ? "true" : "false";
}

// A field of a resource file holds a text, a number, a boolean or a list of
// records (objects); anything else is damage.
bool isSoundEntry(const nlohmann::json& v) {
    return isText(v) ||
           (v.is_array() && std::all_of(v.begin(), v.end(), [](auto& e) { return e.is_object(); }));
}

// A JSON object read from a resource file; null for a missing file and for
// a damaged one, which is logged. Damaged fields are logged and left out.
nlohmann::json readObject(const fs::path& path) {
    std::string text, problem;
    auto read = readBoundedFile(path.string(), text, problem);
    if (read == FileReadResult::Missing)
        return nullptr;
    nlohmann::json json;
    if (read == FileReadResult::Read) {
        json = nlohmann::json::parse(text, nullptr, false);
        if (!json.is_object())
            problem = "it is not a JSON object";
    }
    if (!problem.empty()) {
        log("Resource file " + path.string() + " is damaged (" + problem + ") and was ignored");
        return nullptr;
    }
    size_t damaged = 0;
    for (auto it = json.begin(); it != json.end();) {
        if (isSoundEntry(it.value())) {
            ++it;
        } else {
            it = json.erase(it);
            ++damaged;
        }
    }
    if (damaged > 0)
        log("Resource file " + path.string() + " " + damagedEntriesIgnored(damaged));
    return json;
}

// A catalogue is a few kilobytes; anything far larger is not one.
constexpr size_t kCatalogueLimit = 1 << 20;

}  // namespace

Bundle& Bundle::main() {
    static Bundle bundle;
    [[maybe_unused]] static bool resets = addResetForTesting([] { bundle = Bundle(); });
    return bundle;
}

Bundle::Bundle() : root_(findResourceRoot()) {}

void Bundle::setResourcePath(const std::string& path) {
    root_ = path;
    documents_.clear();
    catalogue_.reset();
}

std::string Bundle::pathForResource(const std::string& name, const std::string& type) const {
    if (name.empty())
        return {};
    // Resource names never climb out of the resources folder.
    fs::path relative(name);
    if (relative.is_absolute())
        return {};
    for (const auto& part : relative) {
        if (part == "..")
            return {};
    }
    fs::path file = relative;
    if (!type.empty())
        file += "." + type;
    std::error_code ec;
    // A file the platform brings in when first needed is found before it
    // is here: its reader asks for it (OnDemandResources).
    auto found = [&ec](const fs::path& path) {
        return fs::is_regular_file(path, ec) || OnDemandResources::isOnDemand(path.string());
    };
    fs::path path = fs::path(root_) / file;
    if (found(path))
        return path.string();
    if (relative.has_parent_path())
        return {};
    // A bare name is also found one folder down (sounds/, numbers/, music/),
    // as in a bundle whose resources were flattened; folders in name order so
    // the same name always finds the same file.
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            folders.push_back(it->path());
    }
    std::sort(folders.begin(), folders.end());
    for (const auto& folder : folders) {
        if (found(folder / file))
            return (folder / file).string();
    }
    return {};
}

// Lists one folder without descending into it. The type is given without its dot and matched
// against the last extension only, so "gz" matches "a.tar.gz"; an empty type takes every regular
// file.
std::vector<std::string> Bundle::pathsForResourcesOfType(const std::string& type,
                                                         const std::string& directory) const {
    std::vector<std::string> result;
    for (const auto& part : fs::path(directory)) {
        if (part == "..")
            return result;
    }
    if (fs::path(directory).is_absolute())
        return result;
    fs::path dir = fs::path(root_) / directory;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        if (type.empty() || it->path().extension() == "." + type)
            result.push_back(it->path().string());
    }
    // Directory iteration has no fixed order, so sorting makes the result repeatable.
    std::sort(result.begin(), result.end());
    return result;
}

const nlohmann::json& Bundle::document(const std::string& file) const {
    auto it = documents_.find(file);
    if (it == documents_.end())
        it = documents_.emplace(file, readObject(fs::path(root_) / file)).first;
    return it->second;
}

std::optional<std::string> Bundle::textValue(const std::string& file,
                                             const std::string& key) const {
    const auto& json = document(file);
    auto it = json.is_object() ? json.find(key) : json.end();
    if (it == json.end() || !isText(*it))
        return std::nullopt;
    return textOf(*it);
}

std::optional<std::string> Bundle::infoValue(const std::string& key) const {
    return textValue("Info.json", key);
}

std::optional<std::string> Bundle::configurationValue(const std::string& key) const {
    if (auto it = configurationOverrides_.find(key); it != configurationOverrides_.end())
        return it->second;
    return textValue("Configuration.json", key);
}

bool Bundle::isConfigurationKey(const std::string& key) const {
    return textValue("Configuration.json", key).has_value();
}

std::vector<Bundle::Record> Bundle::configurationList(const std::string& key) const {
    std::vector<Record> records;
    const auto& json = document("Configuration.json");
    auto list = json.is_object() ? json.find(key) : json.end();
    if (list == json.end() || !list->is_array())
        return records;
    for (const auto& entry : *list) {
        Record record;
        for (auto& [k, v] : entry.items())
            if (isText(v))
                record[k] = textOf(v);
        records.push_back(std::move(record));
    }
    return records;
}

void Bundle::setConfigurationValue(const std::string& key, const std::string& value) {
    configurationOverrides_[key] = value;
}

bool Bundle::loadConfigurationOverrides(const std::string& path, std::string& error) {
    std::string text, problem;
    if (readBoundedFile(path, text, problem) == FileReadResult::Missing)
        problem = "there is no such file";
    auto json = problem.empty() ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    if (problem.empty() && !json.is_object())
        problem = "it is not a JSON object";
    if (!problem.empty()) {
        error = "cannot use the configuration file " + path + ": " + problem;
        return false;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().is_string()) {
            error = "the configuration value " + it.key() + " in " + path + " is not a text";
            return false;
        }
        if (!isConfigurationKey(it.key())) {
            error = "the configuration file " + path + " names " + it.key() +
                    ", which is not a configuration value";
            return false;
        }
    }
    for (auto it = json.begin(); it != json.end(); ++it)
        configurationOverrides_[it.key()] = it.value().get<std::string>();
    return true;
}

const MessageCatalogue& Bundle::catalogue() const {
    if (catalogue_)
        return *catalogue_;
    catalogue_.emplace();
    if (language_ == "en")
        return *catalogue_;
    fs::path path = fs::path(root_) / "locale" / (language_ + ".po");
    std::string text, error;
    auto read = readBoundedFile(path.string(), text, error, kCatalogueLimit);
    if (read == FileReadResult::Missing)
        return *catalogue_;
    if (read == FileReadResult::Damaged) {
        logOnce("catalogue:" + path.string() + error, "The translations in " + path.string() +
                                                          " cannot be read (" + error +
                                                          "); the texts show in English");
        return *catalogue_;
    }
    *catalogue_ = MessageCatalogue::parse(text, error);
    if (!error.empty())
        logOnce("catalogue:" + path.string() + error,
                "The translations in " + path.string() + " are damaged (" + error +
                    ") and were ignored; the texts show in English");
    return *catalogue_;
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value,
                                          const std::string& tableName) const {
    const bool defaultTable = tableName.empty() || tableName == "Localizable";
    if (defaultTable) {
        if (auto translated = catalogue().translation(key))
            return *translated;
    }
    std::string file = "strings/" + language_ + "/" +
                       (defaultTable ? std::string("Localizable") : tableName) + ".json";
    if (auto text = textValue(file, key))
        return *text;
    return value.empty() ? key : value;
}

std::string Bundle::localizedPluralStringForKey(const std::string& key, long count) const {
    if (auto translated = catalogue().translation(key, count))
        return *translated;
    return localizedStringForKey(key, "", "");
}

void Bundle::setLanguage(const std::string& language) {
    language_ = language.empty() ? "en" : language;
    catalogue_.reset();
}

std::vector<std::string> Bundle::availableLanguages() const {
    std::vector<std::string> languages;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(root_) / "locale", ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->path().extension() == ".po")
            languages.push_back(it->path().stem().string());
    }
    std::error_code tablesError;
    for (fs::directory_iterator it(fs::path(root_) / "strings", tablesError), end;
         !tablesError && it != end; it.increment(tablesError)) {
        std::string name = it->path().filename().string();
        if (name != "en")
            languages.push_back(name);
    }
    std::sort(languages.begin(), languages.end());
    languages.erase(std::unique(languages.begin(), languages.end()), languages.end());
    return languages;
}

std::optional<std::string> Bundle::languageFor(const std::vector<std::string>& languages) const {
    const auto available = availableLanguages();
    auto have = [&](const std::string& code) {
        return std::binary_search(available.begin(), available.end(), code);
    };
    for (const auto& wanted : languages) {
        // "pt_BR.UTF-8@euro" and "pt-BR" name pt_BR; "C" and "POSIX" no language.
        std::string code = wanted.substr(0, wanted.find_first_of(".@"));
        std::replace(code.begin(), code.end(), '-', '_');
        if (code.empty() || code == "C" || code == "POSIX")
            continue;
        size_t underscore = code.find('_');
        std::transform(code.begin(), code.begin() + std::min(underscore, code.size()), code.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (underscore != std::string::npos)
            std::transform(code.begin() + underscore, code.end(), code.begin() + underscore,
                           [](unsigned char c) { return std::toupper(c); });
        std::string base = code.substr(0, underscore);
        if (base == "en")
            return base;
        if (have(code))
            return code;
        if (have(base))
            return base;
    }
    return std::nullopt;
}

const std::string& Bundle::setPreferredLanguages(const std::vector<std::string>& languages) {
    setLanguage(languageFor(languages).value_or("en"));
    return language_;
}

std::string localized(const std::string& english) {
    return Bundle::main().localizedStringForKey(english, "", "");
}

std::string localizedPlural(const std::string& english, long count) {
    return Bundle::main().localizedPluralStringForKey(english, count);
}

std::string withObject(const std::string& format, const std::string& object) {
    std::string out = format;
    if (size_t at = out.find("%@"); at != std::string::npos)
        out.replace(at, 2, object);
    return out;
}

}  // namespace tk
