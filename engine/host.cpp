/*
 * Turns a class path, method name and signature into a JNI method id for the calling thread, using
 * a VM pointer held in the engine context. Lookups that fail go through one reporting helper,
 * which filters repeats for the log and the observer. Setting the host environment replaces the VM
 * and empties both filters, so later failures are reported afresh. Without JNI the lookup is
 * reduced to that report.
 */
#include "engine/host.h"

#include "engine/context.h"
#include "engine/log.h"

#include <set>
#include <string>

namespace engine {

namespace detail {
struct HostState {
    JavaVM* vm = nullptr;
    std::set<std::string> reported; // "class.name signature" already logged as missing
    // Bare names already passed to observer.missing, kept apart from the full keys above.
    std::set<std::string> reportedNames;
    HostObserver observer;
};
ENGINE_CONTEXT_PIECE(HostState)
} // namespace detail

namespace {

detail::HostState& state() {
    return context().host.get();
}

// One log line and one observer call per missing method, however often it is looked up.
void reportMissing(const char* classPath, const char* name, const char* signature,
                   const char* why) {
    detail::HostState& s = state();
    std::string key = std::string(classPath) + "." + name + " " + signature;
    if (s.reported.insert(key).second)
        logf("host", "%s.%s %s not found: %s", classPath, name, signature, why);
    // Two missing overloads of one name give two log lines but one observer call. The name is
    // stored before the call and even when no hook is set, so a hook installed later does not hear
    // of it until the sets are cleared.
    if (s.reportedNames.insert(name).second && s.observer.missing) s.observer.missing(name);
}

} // namespace

JavaVM* hostJavaVM() {
    return state().vm;
}

void reportHostCall(const char* method, const std::string& arg) {
    if (state().observer.called) state().observer.called(method, arg);
}

void setHostObserver(HostObserver observer) {
    state().observer = std::move(observer);
}

#if ENGINE_HAVE_JNI

void setHostEnvironment(JNIEnv* env) {
    detail::HostState& s = state();
    s.vm = nullptr;
    if (env && env->GetJavaVM(&s.vm) != JNI_OK) s.vm = nullptr;
    s.reported.clear();
    s.reportedNames.clear();
}

HostMethod findStaticMethod(const char* classPath, const char* name, const char* signature) {
    JavaVM* vm = state().vm;
    if (!vm) {
        reportMissing(classPath, name, signature, "no host");
        return {};
    }
    JNIEnv* env = nullptr;
    jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (got == JNI_EDETACHED)
        got = vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    if (got != JNI_OK || !env) {
        reportMissing(classPath, name, signature, "thread not attached to the host");
        return {};
    }
    jclass cls = env->FindClass(classPath);
    if (!cls) {
        // A failed FindClass leaves a Java exception pending, and most JNI calls are not allowed
        // until it is cleared.
        env->ExceptionClear();
        reportMissing(classPath, name, signature, "no such class");
        return {};
    }
    jmethodID id = env->GetStaticMethodID(cls, name, signature);
    if (!id) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        reportMissing(classPath, name, signature, "no such method");
        return {};
    }
    return {env, cls, id};
}

#else

void setHostEnvironment(JNIEnv* env) {
    (void)env;
    state().reported.clear();
    state().reportedNames.clear();
}

HostMethod findStaticMethod(const char* classPath, const char* name, const char* signature) {
    reportMissing(classPath, name, signature, "built without JNI");
    return {};
}

#endif

} // namespace engine
