/*
 * Reports engine misuse according to a mode held in the engine context, and turns type information
 * into short class names for such messages. In Abort mode a report ends the process; in LogOnce
 * mode a set of kinds already seen lets only the first report of each through to the log.
 */
#include "engine/check.h"

#include "engine/context.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <set>

namespace engine {

namespace {

// The sanitizer build stops at the first misuse; define NAILSPA_MISUSE_ABORTS to 0 or 1 to choose.
#ifndef NAILSPA_MISUSE_ABORTS
#if defined(__SANITIZE_ADDRESS__)
#define NAILSPA_MISUSE_ABORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NAILSPA_MISUSE_ABORTS 1
#endif
#endif
#endif
#ifndef NAILSPA_MISUSE_ABORTS
#define NAILSPA_MISUSE_ABORTS 0
#endif

constexpr MisuseMode kDefaultMode = NAILSPA_MISUSE_ABORTS ? MisuseMode::Abort : MisuseMode::LogOnce;

} // namespace

namespace detail {
struct MisuseState {
    MisuseMode mode = kDefaultMode;
    std::set<std::string> logged; // kinds
};
ENGINE_CONTEXT_PIECE(MisuseState)
} // namespace detail

namespace {
detail::MisuseState& state() {
    return context().misuse.get();
}
} // namespace

MisuseMode misuseMode() {
    return state().mode;
}

void setMisuseMode(MisuseMode mode) {
    state().mode = mode;
}

void resetMisuseChecks() {
    // Assigning a fresh state restores the mode and empties the set together, so every kind can be
    // logged again.
    state() = detail::MisuseState{};
}

void reportMisuse(const char* kind, const std::string& message) {
    detail::MisuseState& s = state();
    if (s.mode == MisuseMode::Abort) {
        std::fprintf(stderr, "engine: misuse: %s\n", message.c_str());
        std::fflush(stderr);
        std::abort();
    }
    // insert() reports true only for a new kind. Kinds compare by text, so two checks with the
    // same format string share one log line.
    if (s.logged.insert(kind).second) log("engine", message);
}

std::string typeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. If it fails,
    // the raw name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    // Drop every namespace: each "name::" prefix, inside template arguments too.
    const std::string anonymous = "(anonymous namespace)::";
    // This must go before the scan below, which restarts words at "(" and at spaces and would turn
    // "(anonymous namespace)::Foo" into "(anonymous Foo".
    for (size_t at; (at = full.find(anonymous)) != std::string::npos;)
        full.erase(at, anonymous.size());
    std::string out;
    size_t word = 0; // start of the current identifier in `out`
    for (size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            // Cuts back to where the current word began, dropping the qualifier. For
            // "engine::RefList<engine::Sprite>", the first cut is to length 0 and the second to 8,
            // just after "RefList<", giving "RefList<Sprite>".
            out.resize(word);
            ++i;
            continue;
        }
        out += c;
        if (c == '<' || c == ',' || c == ' ' || c == '(' || c == '*' || c == '&') word = out.size();
    }
    return out;
}

} // namespace engine
