// The embedded Java VM that runs the host stand-in (host/java) next to the game.
//
// libjvm is loaded at run time with dlopen: $JAVA_HOME/lib/server/libjvm.so when JAVA_HOME is
// set, else the one of the JDK found at build time. A JNI VM can be created once per process:
// after stopJvm() no new one can be started.
//
// Typical start-up (the runner):
//
//     host::JvmOptions jvm;
//     jvm.adRatio = options.adRatio;                         // --ad-ratio
//     jvm.reportCalls = options.log;                         // --log
//     JNIEnv* env = (!options.noHost && host::startJvm(jvm)) ? host::jvmEnv() : nullptr;
//     <application-init hook>(env);                          // nullptr: the game has no host
//     ... run ...
//     host::stopJvm();
//
// Trace lines ("host METHOD [ARG]", "missing METHOD") come from engine::setHostObserver
// (engine/host.h): `called` fires for every host method that exists, with its argument
// (getAdScaleRatio only when its answer differs from the previous one), `missing` once per
// method that was looked up and not found.
#pragma once

#include "engine/host.h"

#include <string>

namespace host {

struct JvmOptions {
    std::string classPath;   // "" = the stand-in compiled by this build (defaultHostClassPath)
    float adRatio = 1.0f;    // what the stand-in's getAdScaleRatio answers
    bool reportCalls = true; // each call on standard error (failures are reported anyway)
    std::string writableDir; // gallery copies go to its Gallery/; "" = engine::writableDirectory()
    std::string libjvmPath;  // "" = found through JAVA_HOME or the build-time JDK
};

// Starts the VM with the host class path and attaches the calling thread, which must be the
// game thread. Returns false, with one log line, when no VM can be started (no libjvm, the VM
// refused, already stopped); the game then runs without a host. A second call while the VM
// runs returns true and changes nothing.
bool startJvm(const JvmOptions& options);
bool jvmRunning();
JNIEnv* jvmEnv(); // environment of the game thread; nullptr when the VM is not running

// Changes the stand-in's getAdScaleRatio answer at run time; false without VM or stand-in.
bool setAdRatio(float ratio);
// The stand-in's reports since the last call, one per line ("openURL URL", ...), or "".
std::string takeHostReports();

// Destroys the VM (waits for its non-daemon threads). Safe to call when it is not running.
void stopJvm();

const char* defaultHostClassPath();
const char* hostClassName(); // the build setting the stand-in is compiled under

} // namespace host
