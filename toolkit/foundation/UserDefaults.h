#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tk {

// The per-user key-value store of typed values (booleans, integers, 32-bit
// floats, strings). Reads come from memory; writes are visible at once and
// reach the file in one coalesced write shortly after, on synchronize() and
// at exit. The file is replaced atomically (temporary file, flush, rename),
// so a crash leaves either the old or the new complete state.
//
// Reading a key with another type than it was written with:
// a missing key reads as false, 0, 0.0 or no string; a non-zero number reads
// as true; an integer read as a float keeps its value; a float read as an
// integer is truncated toward zero; a boolean reads as 1 or 0.
// Main thread only.
class UserDefaults {
  public:
    enum class Type { Bool, Integer, Float, String };
    // "bool", "int", "float" or "string" (the headless protocol's names).
    static std::optional<Type> typeNamed(std::string_view name);

    static UserDefaults& standard();
    // Where the standard store keeps its file (the --data-dir option). Before
    // first use, or else the current standard store is flushed and the next
    // standard() reads from the new folder.
    static void setDataDirectory(const std::string& directory);
    // The folder in use: the one set, or $XDG_DATA_HOME/zimble, or
    // ~/.local/share/zimble.
    static std::string dataDirectory();
    // Flushes the standard store and drops it; the next standard() reads the
    // file again, as a relaunch does.
    static void resetStandard();
    // Runs after every write that reached a store's file: a platform whose
    // files are a copy of other storage (the browser's) persists them there.
    static void setWriteObserver(std::function<void()> observer);
    // Tells the write observer that another file of the data folder was
    // written. Main thread only.
    static void noteFileWritten();

    // A store of its own on the file "settings.json" in `directory`.
    explicit UserDefaults(const std::string& directory);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    bool hasKey(const std::string& key) const;

    void setBool(bool value, const std::string& forKey);
    void setInteger(int64_t value, const std::string& forKey);
    void setFloat(float value, const std::string& forKey);
    void setObject(const std::string& value, const std::string& forKey);
    void removeObjectForKey(const std::string& key);

    // Writes unsaved changes now; false when they could not be written (they
    // stay in memory and are tried again later).
    bool synchronize();
    bool flush() { return synchronize(); }

    // The value of `key` read as `type` with the conversion rules, as JSON:
    // a boolean, an integer, a number, or a string or null.
    nlohmann::json jsonValueForKey(const std::string& key, Type type) const;
    // Parses `text` as `type` ("YES"/"true"/"1" etc. for booleans) and
    // writes it; false, and nothing written, when the text is not one.
    bool setValueFromText(const std::string& key, Type type, const std::string& text);

    const std::string& filePath() const { return path_; }
    // The file is not written (the folder cannot be written, or a file that
    // could not be moved aside is in the way); values live in memory only.
    bool isMemoryOnly() const { return memoryOnly_; }

  private:
    using Value = std::variant<bool, int64_t, float, std::string>;

    static const bool resetsForTesting_;

    const Value* find(const std::string& key) const;
    void store(const std::string& key, Value value);
    void changed();
    void load();
    bool write();

    std::string directory_;
    std::string path_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    bool memoryOnly_ = false;
    // A file we could neither read nor move aside is never overwritten.
    bool blocked_ = false;
    bool unwritableReported_ = false;
    // Owns the scheduled write: gone with the store, so the run loop drops it.
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
    // Alive while a write is scheduled; expires if the run loop dropped it.
    std::weak_ptr<int> pendingWrite_;
};

}  // namespace tk
