// Settings store: typed values by key, kept in memory and written to one file on flush.
//
// The file is replaced atomically (written to a temporary file, then renamed), so a crash never
// leaves a broken store. A corrupt, unreadable or oversized file is logged and the store starts
// empty; the next flush writes a valid file in its place. Something at the path that is not a
// regular file (a FIFO, a device, a link to one) is logged and never replaced.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Settings {
public:
    using Value = std::variant<float, int32_t, bool, std::string>;

    Settings() = default;
    // A store kept in `path`; call load() to read what is there.
    explicit Settings(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // Replaces the contents by the file's; false (and logs) when the file is corrupt or
    // unreadable, true when it was read or does not exist yet (an empty store).
    bool load();
    // Writes every value; false (and logs) when the file cannot be written.
    bool flush() const;

    void setFloat(const std::string& key, float v) { values_[key] = v; }
    void setInt(const std::string& key, int32_t v) { values_[key] = v; }
    void setBool(const std::string& key, bool v) { values_[key] = v; }
    void setString(const std::string& key, std::string v) { values_[key] = std::move(v); }
    // Getters return `fallback` when the key is absent or holds another type.
    float getFloat(const std::string& key, float fallback = 0) const;
    int32_t getInt(const std::string& key, int32_t fallback = 0) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;

    bool contains(const std::string& key) const { return values_.count(key) != 0; }
    void remove(const std::string& key) { values_.erase(key); }
    void clear() { values_.clear(); }
    size_t size() const { return values_.size(); }

private:
    std::string path_;
    std::map<std::string, Value> values_;
};

// File name of the application's store inside the writable directory.
inline constexpr const char* kSettingsFileName = "settings.xml";

// The application's store: writableDirectory() + kSettingsFileName, loaded on first use. When
// the writable directory changes, the next call opens (and loads) the store found there.
Settings& settings();

} // namespace engine
