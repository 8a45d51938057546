/*
 * Loads a Java VM library at run time, starts one VM inside this process and exchanges a few
 * values with a host class through JNI. All functions share one state record: startJvm fills it,
 * stopJvm empties it, and the calls between them return false or an empty string while it holds no
 * environment. A process gets one VM lifetime, so a start after a stop is refused. Built without
 * JNI support, the same functions exist but start nothing.
 */
#include "host/jvm/jvm.h"

#include "engine/files.h"
#include "engine/log.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr const char* kLogTag = "jvm";

// vm and env are set together and cleared together. A JNIEnv belongs to one thread, here the one
// that called startJvm, so calls using env must come from that thread.
struct JvmState {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    bool stopped = false; // a destroyed VM cannot be created again in this process
};

JvmState& state() {
    static JvmState s;
    return s;
}

// An explicit path wins and is not checked for existence. JAVA_HOME=/opt/jdk gives
// /opt/jdk/lib/server/libjvm.so, used only if that file exists; otherwise the built-in path is
// returned, and startJvm rejects it when empty.
std::string libjvmPath(const JvmOptions& options) {
    if (!options.libjvmPath.empty()) return options.libjvmPath;
    const char* javaHome = std::getenv("JAVA_HOME");
    if (javaHome && *javaHome) {
        std::string path = std::string(javaHome) + "/lib/server/libjvm.so";
        if (engine::fileExists(path)) return path;
    }
    return NAILSPA_JVM_LIBRARY;
}

} // namespace

const char* defaultHostClassPath() {
    return NAILSPA_HOST_CLASSPATH;
}
const char* hostClassName() {
    return NAILSPA_ACTIVITY_CLASS;
}
bool jvmRunning() {
    return state().vm != nullptr;
}
JNIEnv* jvmEnv() {
    return state().env;
}

#if ENGINE_HAVE_JNI

namespace {

using CreateJavaVmFn = jint (*)(JavaVM**, void**, void*);

// The stand-in's class (a local reference), or nullptr with the exception cleared.
jclass findHostClass(JNIEnv* env) {
    // A failed FindClass leaves an exception pending, and most JNI calls are not allowed until it
    // is cleared.
    jclass cls = env->FindClass(NAILSPA_ACTIVITY_CLASS);
    if (!cls) env->ExceptionClear();
    return cls;
}

} // namespace

// With a VM already running this returns true and ignores the new options. Failures leave the
// state unchanged.
bool startJvm(const JvmOptions& options) {
    JvmState& s = state();
    if (s.vm) return true;
    if (s.stopped) {
        engine::log(kLogTag, "no host: the Java VM was already stopped in this process");
        return false;
    }
    std::string lib = libjvmPath(options);
    if (lib.empty()) {
        engine::log(kLogTag, "no host: no libjvm known (set JAVA_HOME)");
        return false;
    }
    // Never closed: a library that created a VM cannot be unloaded safely.
    void* handle = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        engine::logf(kLogTag, "no host: cannot load %s: %s", lib.c_str(), dlerror());
        return false;
    }
    auto create = reinterpret_cast<CreateJavaVmFn>(dlsym(handle, "JNI_CreateJavaVM"));
    if (!create) {
        engine::logf(kLogTag, "no host: %s has no JNI_CreateJavaVM", lib.c_str());
        return false;
    }

    std::string writable =
        options.writableDir.empty() ? engine::writableDirectory() : options.writableDir;
    std::string classPath =
        options.classPath.empty() ? std::string(defaultHostClassPath()) : options.classPath;
    // Nine significant digits carry a float through text exactly: 0.1f is written as 0.100000001
    // and reads back as the same float.
    std::vector<std::string> args = {
        "-Djava.class.path=" + classPath,
        engine::format("-Dnailspa.adRatio=%.9g", static_cast<double>(options.adRatio)),
        std::string("-Dnailspa.reportCalls=") + (options.reportCalls ? "true" : "false"),
        "-Xrs",             // signals stay with the game process
        "-Xmx64m",          // the stand-in needs next to nothing
        "-XX:+UseSerialGC", // and no pool of collector threads
        "-XX:-UsePerfData", // no hsperfdata files in /tmp
    };
    if (!writable.empty()) args.push_back("-Dnailspa.writable=" + writable);
    // optionString points into the strings of args, so args must be complete before this loop and
    // outlive the create call; a later push_back could move them.
    std::vector<JavaVMOption> vmOptions(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        vmOptions[i].optionString = args[i].data();
        vmOptions[i].extraInfo = nullptr;
    }
    JavaVMInitArgs init{};
    init.version = JNI_VERSION_1_8;
    init.nOptions = static_cast<jint>(vmOptions.size());
    init.options = vmOptions.data();
    // An option the VM does not know makes creation fail instead of being skipped.
    init.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jint rc = create(&vm, reinterpret_cast<void**>(&env), &init);
    if (rc != JNI_OK || !vm || !env) {
        engine::logf(kLogTag, "no host: the Java VM did not start (JNI error %d)",
                     static_cast<int>(rc));
        return false;
    }
    s.vm = vm;
    s.env = env;
    // Only a check: if the class is missing the VM stays up and true is returned, but setAdRatio
    // then gives false and takeHostReports an empty string.
    if (jclass cls = findHostClass(env)) {
        env->DeleteLocalRef(cls);
    } else {
        engine::logf(kLogTag, "host class %s not found in %s", NAILSPA_ACTIVITY_CLASS,
                     classPath.c_str());
    }
    return true;
}

// True means the method was found and called; an exception it throws is cleared and not reported.
bool setAdRatio(float ratio) {
    JNIEnv* env = state().env;
    if (!env) return false;
    jclass cls = findHostClass(env);
    if (!cls) return false;
    jmethodID id = env->GetStaticMethodID(cls, "setAdScaleRatio", "(F)V");
    if (id) env->CallStaticVoidMethod(cls, id, static_cast<jfloat>(ratio));
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return id != nullptr;
}

std::string takeHostReports() {
    JNIEnv* env = state().env;
    if (!env) return {};
    jclass cls = findHostClass(env);
    if (!cls) return {};
    std::string out;
    jmethodID id = env->GetStaticMethodID(cls, "takeReports", "()Ljava/lang/String;");
    if (id) {
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(cls, id));
        if (text) {
            const char* chars = env->GetStringUTFChars(text, nullptr);
            if (chars) {
                // Copied because chars is invalid once released.
                out = chars;
                env->ReleaseStringUTFChars(text, chars);
            }
            env->DeleteLocalRef(text);
        }
    }
    env->ExceptionClear();
    // Native code that never returns to Java gets no automatic release of local references, so
    // repeated calls would pile them up.
    env->DeleteLocalRef(cls);
    return out;
}

void stopJvm() {
    JvmState& s = state();
    if (!s.vm) return;
    // Done before the VM is destroyed, so the engine keeps no pointer to it; an environment from
    // another VM is left alone.
    if (engine::hostJavaVM() == s.vm) engine::setHostEnvironment(nullptr);
    s.vm->DestroyJavaVM();
    s.vm = nullptr;
    s.env = nullptr;
    s.stopped = true;
}

#else

bool startJvm(const JvmOptions& options) {
    (void)options;
    (void)libjvmPath;
    engine::log(kLogTag, "no host: built without a JDK");
    return false;
}
bool setAdRatio(float) {
    return false;
}
std::string takeHostReports() {
    return {};
}
void stopJvm() {}

#endif

} // namespace host
