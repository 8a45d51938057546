#include "engine/settings.h"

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

// Float text that reads back to the same float.
std::string floatText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

bool parseFloat(const char* s, float& out) {
    char* end = nullptr;
    errno = 0;
    float v = std::strtof(s, &end);
    // Underflow also sets ERANGE, yet a tiny (subnormal) value is what flush() wrote.
    if (end == s || *end != '\0' || (errno == ERANGE && std::isinf(v))) return false;
    out = v;
    return true;
}

bool parseInt(const char* s, int32_t& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// One <TYPE key="...">TEXT</TYPE> element; false when it is not a well-formed entry.
bool readEntry(const pugi::xml_node& e, std::string& key, Settings::Value& value) {
    pugi::xml_attribute k = e.attribute("key");
    if (!k) return false;
    key = k.value();
    std::string type = e.name();
    const char* text = e.text().get();
    if (type == "float") {
        float f;
        if (!parseFloat(text, f)) return false;
        value = f;
    } else if (type == "int") {
        int32_t i;
        if (!parseInt(text, i)) return false;
        value = i;
    } else if (type == "bool") {
        if (std::strcmp(text, "true") == 0)
            value = true;
        else if (std::strcmp(text, "false") == 0)
            value = false;
        else
            return false;
    } else if (type == "string") {
        value = std::string(text);
    } else {
        return false;
    }
    return true;
}

// The value of `key` when it holds a T, else `fallback`.
template <class T>
T valueOr(const std::map<std::string, Settings::Value>& values, const std::string& key,
          const T& fallback) {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    const T* v = std::get_if<T>(&it->second);
    return v ? *v : fallback;
}

} // namespace

bool Settings::load() {
    values_.clear();
    if (path_.empty()) return true;
    if (!fileExists(path_)) return true;
    std::vector<unsigned char> data;
    if (!readFile(path_, data)) {
        settingsLog("cannot read " + path_ + "; starting empty");
        return false;
    }
    pugi::xml_document doc;
    // Strings come back as stored: carriage returns and blank strings included.
    pugi::xml_parse_result r = doc.load_buffer(
        data.data(), data.size(), (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_eol);
    pugi::xml_node root = doc.child(kRoot);
    bool ok = r && root;
    std::map<std::string, Value> loaded;
    if (ok) {
        for (pugi::xml_node e : root.children()) {
            if (e.type() != pugi::node_element) continue;
            std::string key;
            Value value;
            if (!readEntry(e, key, value)) {
                ok = false;
                break;
            }
            loaded[key] = std::move(value);
        }
    }
    if (!ok) {
        settingsLog("corrupt settings file " + path_ + "; starting empty");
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
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(kRoot);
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
            e = root.append_child("string");
            e.text().set(std::get<std::string>(value).c_str());
        }
        e.prepend_attribute("key").set_value(key.c_str());
    }
    std::ostringstream out;
    doc.save(out, "  ");
    std::string text = out.str();

    std::string failed, reason;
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

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    return valueOr(values_, key, fallback);
}

Settings& settings() {
    static Settings store;
    std::string path = writableDirectory() + kSettingsFileName;
    if (store.path() != path) {
        store = Settings(path);
        store.load();
    }
    return store;
}

} // namespace engine
