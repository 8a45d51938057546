// Misuse checks: a call the engine cannot honour says which classes are involved and what to do
// instead, in the manner of "cannot add child Sprite to Layer: it already has parent Scene".
//
// Two modes. Abort (the default of the sanitizer build, where the tests run) writes the message
// to stderr and aborts, so that the run stops at the caller. LogOnce (the default elsewhere)
// writes the message through the engine log (tag "engine") the first time each kind of misuse
// happens and stays silent after that; the engine ignores the call in both cases.
#pragma once

#include "engine/log.h"

#include <string>
#include <typeinfo>

namespace engine {

enum class MisuseMode { Abort, LogOnce };

MisuseMode misuseMode();
void setMisuseMode(MisuseMode mode);
// Back to the build's default mode, with no kind logged yet (the director's reset, resetAll).
void resetMisuseChecks();

// One misuse. `kind` names the check (its message format); LogOnce logs each kind once.
void reportMisuse(const char* kind, const std::string& message);

// The class name of a type without its namespaces ("Sprite", "RefList<Sprite>").
std::string typeName(const std::type_info& type);
template <class T> std::string typeName(const T& object) {
    return typeName(typeid(object));
}

} // namespace engine

// True, after reporting the misuse, when `failed` holds; the message (a printf format and its
// arguments) is only built then. For an early return:
//     if (ENGINE_MISUSE(child->parent(), "cannot add child %s to %s: ...", a, b)) return;
#define ENGINE_MISUSE(failed, fmt, ...)                                                            \
    ((failed)                                                                                      \
         ? (::engine::reportMisuse(fmt, ::engine::format(fmt __VA_OPT__(, ) __VA_ARGS__)), true)   \
         : false)
