/*
 * Keeps typed values in a map and carries them to and from an XML file, where an element's name
 * gives the type, its key attribute the key and its text the value. load() builds a separate map
 * and takes it over only when the whole file is well formed, so a bad entry leaves the store
 * empty, not half filled. flush() writes the form that load() reads. settings() holds the
 * context's store and opens another when the path changes.
 */
#include "engine/settings.h"

#include "engine/context.h"
#include "engine/files.h"
#include "engine/log.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace engine {

namespace {

void settingsLog(const std::string& line) {
    log("settings", line);
}

constexpr const char* kRoot = "settings";
// Far above what any game stores (a handful of keys), far below what would hurt at start-up.
constexpr size_t kMaxSettingsFileBytes = size_t(1) << 20;

// Float text that reads back to the same float.
std::string floatText(float v) {
    // Nine significant digits tell neighbouring floats apart: 0.1f becomes 0.100000001. A long
    // case such as -1.17549435e-38 takes 15 characters, so the buffer has room to spare.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

bool parseFloat(const char* s, float& out) {
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE must
    // not linger here.
    errno = 0;
    float v = std::strtof(s, &end);
    // Underflow also sets ERANGE, yet a tiny (subnormal) value is what flush() wrote; a number
    // beyond float range was never written by flush().
    if (end == s || *end != '\0' || (errno == ERANGE && std::isinf(v))) return false;
    out = v;
    return true;
}

bool parseInt(const char* s, int32_t& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // The whole text must be a number: "" stops at its start and "12x" before its end. Where long
    // has 64 bits, 2147483648 parses and the INT32_MAX test refuses it; where it has 32, ERANGE
    // does.
    if (end == s || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// One <TYPE key="...">TEXT</TYPE> element; "" when it is well formed, else what is wrong.
std::string readEntry(const pugi::xml_node& e, std::string& key, Settings::Value& value) {
    pugi::xml_attribute k = e.attribute("key");
    std::string type = e.name();
    // Tests that the attribute is there, not that it has text: key="" is accepted as an empty key.
    if (!k) return "<" + printable(type) + "> without a key";
    key = k.value();
    const char* text = e.text().get();
    auto bad = [&](const char* what) {
        return "'" + printable(key) + "': '" + printable(text) + "' is not " + what;
    };
    if (type == "float") {
        float f;
        if (!parseFloat(text, f)) return bad("a float");
        value = f;
    } else if (type == "int") {
        int32_t i;
        if (!parseInt(text, i)) return bad("a 32-bit int");
        value = i;
    } else if (type == "bool") {
        // The match is exact, so "True" or "1" makes the entry malformed.
        if (std::strcmp(text, "true") == 0)
            value = true;
        else if (std::strcmp(text, "false") == 0)
            value = false;
        else
            return bad("true or false");
    } else if (type == "string") {
        value = std::string(text);
    } else {
        return "'" + printable(key) + "': unknown type <" + printable(type) + ">";
    }
    return "";
}

// The value of `key` when it holds a T, else `fallback`.
template <class T>
T valueOr(const std::map<std::string, Settings::Value>& values, const std::string& key,
          const T& fallback) {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    // Types are not converted: after setInt("n", 3), getFloat("n") gives its fallback, not 3.
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : fallback;
}

} // namespace

bool Settings::load() {
    // Cleared before anything can fail, so each early return below leaves an empty store.
    values_.clear();
    if (path_.empty()) return true;
    if (!pathExists(path_)) return true;
    std::vector<unsigned char> data;
    std::string reason;
    if (!readFile(path_, data, kMaxSettingsFileBytes, reason)) {
        // Something that is not ours (a FIFO, a device, a link to one) is left in place.
        settingsLog("cannot read " + path_ + " (" + reason + "); starting empty" +
                    (fileExists(path_) ? "" : " and leaving it in place"));
        return false;
    }
    pugi::xml_document doc;
    // Strings come back as stored: carriage returns and blank strings included.
    pugi::xml_parse_result r = doc.load_buffer(
        data.data(), data.size(), (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol);
    pugi::xml_node root = doc.child(kRoot);
    // The parse result is tested before the root, because pugixml may keep a partial tree after an
    // error and a <settings> element can then exist in a broken document.
    std::string why = !r      ? std::string("not XML (") + r.description() + ")"
                      : !root ? std::string("no <settings> element")
                              : "";
    std::map<std::string, Value> loaded;
    if (why.empty()) {
        for (pugi::xml_node e : root.children()) {
            // parse_ws_pcdata keeps the indentation between entries as text nodes, which are not
            // entries.
            if (e.type() != pugi::node_element) continue;
            std::string key;
            Value value;
            why = readEntry(e, key, value);
            if (!why.empty()) break;
            // When a key occurs twice, the later element wins, even if its type differs.
            loaded[key] = std::move(value);
        }
    }
    if (!why.empty()) {
        settingsLog("corrupt settings file " + path_ + " (" + why + "); starting empty");
        return false;
    }
    values_ = std::move(loaded);
    return true;
}

bool Settings::flush() const {
    if (path_.empty()) {
        settingsLog("flush: no file set");
        return false;
    }
    // Checked before writing, as the rename would put a regular file in place of whatever is
    // there.
    if (pathExists(path_) && !fileExists(path_)) {
        settingsLog("cannot write " + path_ + ": not a regular file, left in place");
        return false;
    }
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRoot);
    // The map iterates in key order, so equal contents give the same text whatever the order of
    // the set calls.
    for (const auto& [key, value] : values_) {
        pugi::xml_node e;
        if (const float* f = std::get_if<float>(&value)) {
            e = root.append_child("float");
            e.text().set(floatText(*f).c_str());
        } else if (const int32_t* i = std::get_if<int32_t>(&value)) {
            e = root.append_child("int");
            e.text().set(std::to_string(*i).c_str());
        } else if (const bool* b = std::get_if<bool>(&value)) {
            e = root.append_child("bool");
            e.text().set(*b ? "true" : "false");
        } else {
            // Only std::string is left here. A new alternative in Value needs its own branch
            // above, and one in readEntry(), or std::get throws.
            e = root.append_child("string");
            e.text().set(std::get<std::string>(value).c_str());
        }
        e.prepend_attribute("key").set_value(key.c_str());
    }
    std::ostringstream out;
    doc.save(out, "  ");
    std::string text = out.str();

    std::string failed, reason;
    // The temporary file sits beside the target, which keeps the rename within one directory.
    if (!replaceFile(path_, path_ + ".tmp", text.data(), text.size(), true, failed, reason)) {
        settingsLog("cannot write " + failed + ": " + reason);
        return false;
    }
    return true;
}

float Settings::getFloat(const std::string& key, float fallback) const {
    return valueOr(values_, key, fallback);
}

int32_t Settings::getInt(const std::string& key, int32_t fallback) const {
    return valueOr(values_, key, fallback);
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    return valueOr(values_, key, fallback);
}

// Returns a copy, so the text outlives a later remove(), clear() or load().
std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    return valueOr(values_, key, fallback);
}

namespace detail {
ENGINE_CONTEXT_PIECE(Settings)
} // namespace detail

Settings& settings() {
    Settings& s = context().settings.get();
    std::string path = writableDirectory() + kSettingsFileName;
    // A default-made store has an empty path, which never equals this one, so the first call
    // loads.
    if (s.path() != path) {
        // Assigned in place: references from earlier calls now show the new store, and values not
        // flushed from the old one are dropped. The path is set even if load() fails, so later
        // calls do not retry.
        s = Settings(path);
        s.load();
    }
    return s;
}

} // namespace engine
