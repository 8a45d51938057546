// Host static-method lookup: the one way game code reaches the Java host through JNI.
//
// The engine keeps the host's Java VM (handed over once by start-up code through
// setHostEnvironment). findStaticMethod() gives the JNI environment of the calling thread, a
// local reference to the class and the method id, or "not found". On "not found" any pending
// Java exception is cleared and one log line is written, once per class/method/signature, so a
// lookup repeated every frame does not flood the log.
//
// The caller owns the class reference of a found method and deletes it
// (env->DeleteLocalRef(m.classRef)) after its call.
//
// Builds without a JDK still compile: the lookup then always reports "not found".
#pragma once

#include <functional>
#include <string>

#if ENGINE_HAVE_JNI
#include <jni.h>
#else
// The few JNI types of this header, declared as jni.h declares them for C++.
struct JNIEnv_;
typedef JNIEnv_ JNIEnv;
struct JavaVM_;
typedef JavaVM_ JavaVM;
class _jclass;
typedef _jclass* jclass;
struct _jmethodID;
typedef struct _jmethodID* jmethodID;
#endif

namespace engine {

struct HostMethod {
    JNIEnv* env = nullptr;     // environment of the calling thread
    jclass classRef = nullptr; // local reference, deleted by the caller
    jmethodID method = nullptr;
    explicit operator bool() const { return method != nullptr; }
};

// Takes the VM of `env` as the host (nullptr: no host). Also forgets which methods were already
// reported missing. Game thread only, like every function here.
void setHostEnvironment(JNIEnv* env);
JavaVM* hostJavaVM(); // nullptr when there is no host

// Looks up the static method `name` with JNI signature `signature` of the class at `classPath`
// (package path and class name separated by slashes). A calling thread that is not attached to
// the VM is attached.
HostMethod findStaticMethod(const char* classPath, const char* name, const char* signature);

// Observer of host traffic, for traces. Both hooks are empty by default.
//  - called: a host method that exists was called, with its argument as text ("" when none);
//    reported by the caller of findStaticMethod after its call (reportHostCall).
//  - missing: a lookup failed; once per method name until setHostEnvironment runs again.
struct HostObserver {
    std::function<void(const std::string& method, const std::string& arg)> called;
    std::function<void(const std::string& method)> missing;
};
void setHostObserver(HostObserver observer);
void reportHostCall(const char* method, const std::string& arg);

} // namespace engine
