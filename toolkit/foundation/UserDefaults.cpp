/*
 * Keeps typed settings in a map in memory and mirrors them to one JSON file. The constructor loads
 * the file, getters convert from whatever type is stored, and setters go through store(), which
 * ignores unchanged values and otherwise lets changed() mark the store dirty and schedule one
 * delayed write. synchronize() clears the dirty mark only after write() succeeds, so a failed
 * write leaves the values to be tried again. A damaged file is moved aside before anything is
 * written in its place; if that move fails, the store stays in memory for its whole life. The
 * standard store is one replaceable instance, created on first use and flushed at exit.
 */
#include "toolkit/foundation/UserDefaults.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

#include "toolkit/foundation/AtomicFile.h"
#include "toolkit/foundation/BoundedFile.h"
#include "toolkit/foundation/Check.h"
#include "toolkit/foundation/FloatChars.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/ResetForTesting.h"
#include "toolkit/foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace tk {

namespace {

// A slider drag writes at every step; this gathers the burst into one write.
constexpr double kWriteDelay = 0.5;
constexpr const char* kFileName = "settings.json";

// Empty means no folder was chosen, and dataDirectory() then falls back to the environment. A
// function-local static is built on first call, so other static initialisers can use it in any
// order.
std::string& configuredDirectory() {
    static std::string dir;
    return dir;
}

std::function<void()>& writeObserver() {
    static std::function<void()> observer;
    return observer;
}

UserDefaults*& standardInstance() {
    // Never destroyed: the exit hook flushes it, and static destruction order
    // would otherwise race with that hook.
    static UserDefaults* instance = nullptr;
    return instance;
}

// Looks the instance up at exit time, so it flushes whichever store is current then and creates
// none if there is none.
void flushStandardAtExit() {
    if (UserDefaults* s = standardInstance())
        s->synchronize();
}

// The cast matters: std::isspace is undefined for negative values, which bytes above 127 are where
// char is signed.
std::string_view skipSpace(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

// A string read as a boolean: true on a leading Y, y, T, t or a non-zero
// digit, after spaces, a sign and zeros.
bool boolFromString(std::string_view s) {
    s = skipSpace(s);
    if (!s.empty() && (s[0] == '+' || s[0] == '-'))
        s.remove_prefix(1);
    // Skipping zeros makes the first character after them decide: "-007" is true by its 7, while
    // "000" runs out and "0.5" stops at the point, so both are false.
    while (!s.empty() && s[0] == '0')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    char c = s[0];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// The leading whole number of a string, 0 when there is none; clamped.
int64_t integerFromString(std::string_view s) {
    s = skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        int digit = c - '0';
        // Tests before multiplying, so value never overflows. With value 922337203685477580, a
        // next digit 7 still fits and gives the int64_t maximum; an 8 clamps. For a negative
        // number that clamp is the minimum, which is exactly right for -9223372036854775808.
        if (value > (std::numeric_limits<int64_t>::max() - digit) / 10)
            return negative ? std::numeric_limits<int64_t>::min()
                            : std::numeric_limits<int64_t>::max();
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

// The leading number of a string, 0 when there is none.
float floatFromString(std::string_view s) {
    // The sign is taken off by hand so that a leading '+' is accepted. The end of the parse is not
    // checked, so text after the number is ignored: "1.5x" reads as 1.5.
    s = skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    float value = 0;
    auto result = floatFromChars(s.data(), s.data() + s.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<float>::infinity();
    else if (result.ec != std::errc())
        value = 0;
    return negative ? -value : value;
}

// Converting a double outside the int64_t range is undefined, so the limits are tested first. The
// constant is 2^63, one more than the largest int64_t, hence >= rather than >. Fractions drop
// toward zero: -1.9 gives -1.
int64_t truncateToInteger(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= 9.2233720368547758e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::trunc(v));
}

std::string floatText(float f) {
    char buffer[32];
    auto result = floatToChars(buffer, buffer + sizeof buffer, f);
    // Built from the end pointer, because the buffer is not relied on to be zero-terminated.
    return std::string(buffer, result.ptr);
}

// The double closest to a float's shortest decimal form (37.8f -> 37.8), so
// the file and the protocol show what was written.
double floatAsDecimal(float f) {
    std::string text = floatText(f);
    // The plain widening is only the fallback if the text does not parse; for 37.8f it would be
    // about 37.7999992.
    double d = f;
    floatFromChars(text.data(), text.data() + text.size(), d);
    return d;
}

// JSON has no infinities or NaN; those floats are written as text.
nlohmann::json floatToJson(float f) {
    if (std::isfinite(f))
        return floatAsDecimal(f);
    return floatText(f);
}

// The reverse of floatToJson(): a number, or one of the texts written for non-finite floats. Other
// text gives nothing, which makes the entry count as damaged.
std::optional<float> floatFromJson(const nlohmann::json& j) {
    if (j.is_number())
        return static_cast<float>(j.get<double>());
    if (j.is_string()) {
        const auto& s = j.get_ref<const std::string&>();
        if (s == "inf")
            return std::numeric_limits<float>::infinity();
        if (s == "-inf")
            return -std::numeric_limits<float>::infinity();
        if (s == "nan" || s == "-nan")
            return std::numeric_limits<float>::quiet_NaN();
    }
    return std::nullopt;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

// Matching is exact, so "Bool" is refused. write() and entryValue() spell the same four names
// themselves; a new type has to be added in all three places.
std::optional<UserDefaults::Type> UserDefaults::typeNamed(std::string_view name) {
    if (name == "bool")
        return Type::Bool;
    if (name == "int")
        return Type::Integer;
    if (name == "float")
        return Type::Float;
    if (name == "string")
        return Type::String;
    return std::nullopt;
}

// Back to no folder chosen and no store read. What the store had unsaved is
// dropped with it: it was a test's, whose folder is gone.
const bool UserDefaults::resetsForTesting_ = addResetForTesting([] {
    configuredDirectory().clear();
    writeObserver() = nullptr;
    UserDefaults*& instance = standardInstance();
    // Clearing the mark before the delete keeps the destructor from writing the file.
    if (instance)
        instance->dirty_ = false;
    delete instance;
    instance = nullptr;
});

UserDefaults& UserDefaults::standard() {
    TK_CHECK_MAIN_THREAD("the settings store");
    UserDefaults*& instance = standardInstance();
    if (!instance) {
        // The exit hook is registered once per process, although the instance may be dropped and
        // created again many times.
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            std::atexit(flushStandardAtExit);
        }
        instance = new UserDefaults(dataDirectory());
    }
    return *instance;
}

void UserDefaults::setDataDirectory(const std::string& directory) {
    TK_CHECK_MAIN_THREAD("UserDefaults::setDataDirectory");
    configuredDirectory() = directory;
    // The comparison uses the folder that results from the new setting, so naming the folder
    // already in use keeps the store and its pending write. Otherwise the old store flushes to its
    // own path_, fixed at construction.
    UserDefaults* instance = standardInstance();
    if (instance && instance->directory_ != dataDirectory())
        resetStandard();
}

std::string UserDefaults::dataDirectory() {
    if (!configuredDirectory().empty())
        return configuredDirectory();
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks. With
    // /srv/data the folder is /srv/data/zimble; with neither variable usable it is zimble-data
    // under the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return (fs::path(xdg) / "zimble").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "zimble").string();
    return "zimble-data";
}

void UserDefaults::resetStandard() {
    UserDefaults*& instance = standardInstance();
    delete instance;  // the destructor writes what is unsaved
    instance = nullptr;
}

UserDefaults::UserDefaults(const std::string& directory)
    : directory_(directory), path_((fs::path(directory) / kFileName).string()) {
    // Runs in the body, after all members are initialised, because load() may call changed(),
    // which needs owner_ and pendingWrite_.
    load();
}

UserDefaults::~UserDefaults() {
    // The last attempt for these values: if it fails, they go with the store.
    if (dirty_)
        synchronize();
}

namespace {

// The store's value type (the same variant the class keeps).
using StoredValue = std::variant<bool, int64_t, float, std::string>;

// One stored entry, or nothing when it is not of its stated type.
std::optional<StoredValue> entryValue(const nlohmann::json& entry) {
    // The stated type and the JSON value must agree, so {"type": "int", "value": "5"} gives
    // nothing. A float entry also takes a whole number such as 2.
    if (!entry.is_object() || !entry.contains("type") || !entry.contains("value"))
        return std::nullopt;
    const auto& type = entry["type"];
    const auto& value = entry["value"];
    if (!type.is_string())
        return std::nullopt;
    const auto& name = type.get_ref<const std::string&>();
    if (name == "bool" && value.is_boolean())
        return value.get<bool>();
    // Integers past 64 bits arrive as unsigned or floating numbers.
    if (name == "int" && value.is_number_integer() &&
        (!value.is_number_unsigned() ||
         value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())))
        return value.get<int64_t>();
    if (name == "float")
        if (auto f = floatFromJson(value))
            return *f;
    if (name == "string" && value.is_string())
        return value.get<std::string>();
    return std::nullopt;
}

// The keys of damaged entries for a log line: the first few, each cut short.
std::string namesForLog(const std::vector<std::string>& keys) {
    // Bounds the log line whatever the file holds: with 12 damaged keys it shows ten and adds "and
    // 2 more", each key cut at 64 bytes.
    constexpr size_t kShown = 10, kLength = 64;
    std::string out;
    for (size_t i = 0; i < keys.size() && i < kShown; ++i) {
        if (i > 0)
            out += ", ";
        out += '"';
        out.append(keys[i], 0, kLength);
        if (keys[i].size() > kLength)
            out += "…";
        out += '"';
    }
    if (keys.size() > kShown)
        out += " and " + std::to_string(keys.size() - kShown) + " more";
    return out;
}

}  // namespace

void UserDefaults::load() {
    std::error_code ec;
    // A temporary file left by a write that was cut short holds nothing the
    // settings file does not: either it was never renamed, or it was.
    fs::remove(path_ + ".tmp", ec);
    // symlink_status looks at the link itself, so a dangling link is not mistaken for a missing
    // file. A file that is truly missing is a normal empty start, with nothing logged and nothing
    // marked dirty.
    if (fs::symlink_status(path_, ec).type() == fs::file_type::not_found)
        return;

    std::string text, problem;
    // A link to nothing is there, but cannot be read.
    if (readBoundedFile(path_, text, problem) == FileReadResult::Missing)
        problem = "it cannot be read: " + std::generic_category().message(ENOENT);
    nlohmann::json json;
    if (problem.empty()) {
        // With exceptions turned off, a syntax error comes back as a discarded value. Valid JSON
        // that is not an object, such as a list, is refused as well.
        json = nlohmann::json::parse(text, nullptr, false);
        if (json.is_discarded() || !json.is_object())
            problem = "it is not a settings file";
    }
    // Entries that read correctly are kept; only the damaged ones are lost.
    std::vector<std::string> damaged;
    if (problem.empty()) {
        for (auto& [key, entry] : json.items()) {
            if (auto value = entryValue(entry))
                values_[key] = std::move(*value);
            else
                damaged.push_back(key);
        }
        // Leaves dirty_ false, so merely opening an intact file never rewrites it.
        if (damaged.empty())
            return;
    }

    // The original is kept for whoever wants to recover it.
    std::string failure;
    auto aside = setDamagedFileAside(path_, failure);
    std::string what = problem.empty() ? "has damaged entries " + namesForLog(damaged)
                                       : "is unusable (" + problem + ")";
    if (!aside) {
        // The original is still at path_, so blocked_ makes write() refuse for the rest of this
        // store's life. Entries that did read correctly stay available in memory.
        memoryOnly_ = true;
        blocked_ = true;
        log("Settings file " + path_ + " " + what + " and could not be moved aside (" + failure +
            "); settings are kept in memory only");
        return;
    }
    // Nothing was recovered, so no write is scheduled; a new file appears only after the first
    // change.
    if (!problem.empty()) {
        log("Settings file " + path_ + " " + what + "; moved it to " + *aside +
            " and started with empty settings");
        return;
    }
    log("Settings file " + path_ + " " + what + "; dropped them, kept the rest and moved the " +
        "original to " + *aside);
    // The original has been moved away, so the kept entries exist only in memory until this
    // scheduled write puts them back at path_.
    changed();
}

// The pointer refers into the map and stays valid until that key is erased; storing other keys
// does not move it.
const UserDefaults::Value* UserDefaults::find(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

bool UserDefaults::hasKey(const std::string& key) const {
    return find(key) != nullptr;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    const Value* v = find(key);
    if (!v)
        return false;
    if (auto* b = std::get_if<bool>(v))
        return *b;
    if (auto* i = std::get_if<int64_t>(v))
        return *i != 0;
    // NaN compares unequal to zero, so it reads as true.
    if (auto* f = std::get_if<float>(v))
        return *f != 0;
    // The tests above leave only the string, so std::get cannot throw. A new alternative in Value
    // needs its own branch before this line, here and in the other getters.
    return boolFromString(std::get<std::string>(*v));
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    const Value* v = find(key);
    if (!v)
        return 0;
    if (auto* b = std::get_if<bool>(v))
        return *b ? 1 : 0;
    if (auto* i = std::get_if<int64_t>(v))
        return *i;
    if (auto* f = std::get_if<float>(v))
        return truncateToInteger(*f);
    // Text is cut at the first non-digit, so "3.9" gives 3, the same as the stored float 3.9.
    return integerFromString(std::get<std::string>(*v));
}

float UserDefaults::floatForKey(const std::string& key) const {
    const Value* v = find(key);
    if (!v)
        return 0;
    if (auto* b = std::get_if<bool>(v))
        return *b ? 1.0f : 0.0f;
    // A float holds whole numbers exactly only up to 2^24; beyond that the nearest one is
    // returned, so 16777217 reads as 16777216.
    if (auto* i = std::get_if<int64_t>(v))
        return static_cast<float>(*i);
    if (auto* f = std::get_if<float>(v))
        return *f;
    return floatFromString(std::get<std::string>(*v));
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    const Value* v = find(key);
    // A missing key gives no value, which callers can tell apart from a stored empty string.
    if (!v)
        return std::nullopt;
    if (auto* b = std::get_if<bool>(v))
        return std::string(*b ? "1" : "0");
    if (auto* i = std::get_if<int64_t>(v))
        return std::to_string(*i);
    if (auto* f = std::get_if<float>(v))
        return floatText(*f);
    return std::get<std::string>(*v);
}

void UserDefaults::store(const std::string& key, Value value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // NaN != NaN: compare floats by their bits so a repeated write is a no-op.
        auto* oldFloat = std::get_if<float>(&it->second);
        auto* newFloat = std::get_if<float>(&value);
        // Variants of different types are never equal, so replacing the integer 1 with true counts
        // as a change and updates the type in the file. Comparing bits also keeps 0.0 and -0.0
        // apart.
        bool same = oldFloat && newFloat ? std::memcmp(oldFloat, newFloat, sizeof(float)) == 0
                                         : it->second == value;
        if (same)
            return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    changed();
}

// In each setter the parameter's type picks the variant alternative, and with it the type name
// written to the file.
void UserDefaults::setBool(bool value, const std::string& forKey) {
    store(forKey, value);
}
void UserDefaults::setInteger(int64_t value, const std::string& forKey) {
    store(forKey, value);
}
void UserDefaults::setFloat(float value, const std::string& forKey) {
    store(forKey, value);
}
void UserDefaults::setObject(const std::string& value, const std::string& forKey) {
    store(forKey, value);
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    // Removing a key that is not there leaves the store clean and schedules nothing.
    if (values_.erase(key) > 0)
        changed();
}

void UserDefaults::setWriteObserver(std::function<void()> observer) {
    writeObserver() = std::move(observer);
}

void UserDefaults::noteFileWritten() {
    if (writeObserver())
        writeObserver()();
}

void UserDefaults::changed() {
    dirty_ = true;
    // Later changes join the waiting write without pushing it back: changes at 0, 0.2 and 0.4
    // seconds all go out at 0.5.
    if (!pendingWrite_.expired())
        return;
    // The ticket lives in the scheduled call: if the run loop drops the call
    // (a reset), the next change schedules a new one.
    auto ticket = std::make_shared<int>(0);
    pendingWrite_ = ticket;
    RunLoop::main().perform(owner_, kWriteDelay, [this, ticket] {
        // The running call still holds the ticket, so without this reset the write would count as
        // scheduled until the call ends. dirty_ is tested because an explicit synchronize() may
        // already have saved everything.
        pendingWrite_.reset();
        if (dirty_)
            synchronize();
    });
}

bool UserDefaults::synchronize() {
    if (!dirty_)
        return true;
    // On failure dirty_ stays set, but no retry is scheduled here; the next change, explicit call,
    // destructor or exit hook tries again.
    if (!write())
        return false;
    dirty_ = false;
    return true;
}

bool UserDefaults::write() {
    if (blocked_)
        return false;

    nlohmann::json json = nlohmann::json::object();
    // Every entry carries its type, for example "volume": {"type": "float", "value": 0.5}, because
    // JSON alone would not tell a float 2 from an integer 2.
    for (const auto& [key, value] : values_) {
        nlohmann::json entry;
        if (auto* b = std::get_if<bool>(&value))
            entry = {{"type", "bool"}, {"value", *b}};
        else if (auto* i = std::get_if<int64_t>(&value))
            entry = {{"type", "int"}, {"value", *i}};
        else if (auto* f = std::get_if<float>(&value))
            entry = {{"type", "float"}, {"value", floatToJson(*f)}};
        else
            entry = {{"type", "string"}, {"value", std::get<std::string>(value)}};
        json[key] = std::move(entry);
    }
    // The replace handler turns invalid UTF-8 in a key or string into the replacement character,
    // where the default handler would throw and stop the whole save.
    std::string data = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string failure;
    if (!writeFileAtomically(path_, data, failure)) {
        // Logged once per store, since each later change would lead to another failing attempt.
        if (!unwritableReported_) {
            unwritableReported_ = true;
            log("Settings folder " + directory_ + " cannot be written (" + failure +
                "); settings are kept in memory only");
        }
        memoryOnly_ = true;
        return false;
    }
    // An earlier failure is not final: one successful write ends the memory-only state.
    memoryOnly_ = false;
    noteFileWritten();
    return true;
}

nlohmann::json UserDefaults::jsonValueForKey(const std::string& key, Type type) const {
    switch (type) {
        case Type::Bool:
            return boolForKey(key);
        case Type::Integer:
            return integerForKey(key);
        case Type::Float: {
            float f = floatForKey(key);
            // Unlike the file, which stores such floats as text, this answers null for infinities
            // and NaN. A missing key still gives 0.
            return std::isfinite(f) ? nlohmann::json(floatAsDecimal(f)) : nlohmann::json();
        }
        case Type::String: {
            auto s = stringForKey(key);
            return s ? nlohmann::json(*s) : nlohmann::json();
        }
    }
    return nullptr;
}

bool UserDefaults::setValueFromText(const std::string& key, Type type, const std::string& text) {
    switch (type) {
        case Type::Bool: {
            // Stricter than boolForKey(): only these six words are accepted, in any letter case,
            // so "2" or "y" is refused.
            std::string t = lower(text);
            if (t == "yes" || t == "true" || t == "1")
                setBool(true, key);
            else if (t == "no" || t == "false" || t == "0")
                setBool(false, key);
            else
                return false;
            return true;
        }
        case Type::Integer: {
            int64_t v = 0;
            // std::from_chars does not accept a leading '+', so it is stepped over; a '-' is left
            // for it to read.
            const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
            auto r = std::from_chars(begin, text.data() + text.size(), v);
            // The parse must use up the whole text, so "12abc" is refused, and a number beyond 64
            // bits is refused rather than clamped as integerFromString() does.
            if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
                return false;
            setInteger(v, key);
            return true;
        }
        case Type::Float: {
            float v = 0;
            const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
            auto r = floatFromChars(begin, text.data() + text.size(), v);
            // Checked before setFloat(), so refused text leaves the old value in place.
            if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
                return false;
            setFloat(v, key);
            return true;
        }
        case Type::String:
            setObject(text, key);
            return true;
    }
    return false;
}

}  // namespace tk
