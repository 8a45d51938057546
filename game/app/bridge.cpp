#include "game/app/bridge.h"

#include "engine/host.h"
#include "engine/log.h"
#include "game/app/globals.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr const char* kVoidSignature = "()V";
constexpr const char* kStringSignature = "(Ljava/lang/String;)V";
constexpr const char* kFloatSignature = "()F";
constexpr float kFullHeight = 1.0f; // no banner
constexpr float kLeastRatio = 0.5f; // a banner never takes more than half the screen

// getAdScaleRatio's last answers, bit for bit (NaN != NaN): the host's, and the last odd one.
struct Answers {
    std::optional<uint32_t> previous, lastBad;
};
Answers& answers() {
    static Answers a;
    return a;
}

#if ENGINE_HAVE_JNI

// The host's answer is outside data: only a scale in [0.5, 1] leaves the view usable; anything
// else (NaN, below 0.5 however slightly positive, above 1, infinite) is taken as the full height.
// Logged once per odd answer, compared bit for bit so that a NaN asked every frame logs once.
float checkedRatio(float ratio) {
    if (ratio >= kLeastRatio && ratio <= kFullHeight) return ratio;
    std::optional<uint32_t>& lastBad = answers().lastBad;
    uint32_t bits = 0;
    std::memcpy(&bits, &ratio, sizeof bits);
    if (lastBad != bits) {
        lastBad = bits;
        engine::logf("host", "getAdScaleRatio answered %g, not a scale in [0.5, 1]; using 1.0",
                     static_cast<double>(ratio));
    }
    return kFullHeight;
}

// An exception thrown by the host must not stay pending: the next JNI call would fail.
void clearHostException(JNIEnv* env, const char* method) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionClear();
    engine::logf("host", "%s threw an exception", method);
}

void callWithString(const char* method, const char* arg) {
    engine::HostMethod m = engine::findStaticMethod(AppActivityClassName, method, kStringSignature);
    if (!m) return;
    jstring text = m.env->NewStringUTF(arg ? arg : "");
    if (text) {
        m.env->CallStaticVoidMethod(m.classRef, m.method, text);
        clearHostException(m.env, method);
        m.env->DeleteLocalRef(text);
    } else {
        m.env->ExceptionClear(); // out of memory in the VM: the call is dropped
    }
    m.env->DeleteLocalRef(m.classRef);
    engine::reportHostCall(method, arg ? arg : "");
}

#endif

} // namespace

void BridgeClass::forgetAnswers() {
    answers() = {};
}

#if ENGINE_HAVE_JNI

void BridgeClass::ShowFullScreenAd() {
    const char* method = "ShowFullScreenAd";
    engine::HostMethod m = engine::findStaticMethod(AppActivityClassName, method, kVoidSignature);
    if (!m) return;
    m.env->CallStaticVoidMethod(m.classRef, m.method);
    clearHostException(m.env, method);
    m.env->DeleteLocalRef(m.classRef);
    engine::reportHostCall(method, "");
}

void BridgeClass::openURL(const char* url) {
    callWithString("openURL", url);
}

void BridgeClass::saveToGallery(const char* path) {
    callWithString("saveToGallery", path);
}

float BridgeClass::getAdScaleRatio() {
    const char* method = "getAdScaleRatio";
    engine::HostMethod m = engine::findStaticMethod(AppActivityClassName, method, kFloatSignature);
    if (!m) return kFullHeight;
    float ratio = m.env->CallStaticFloatMethod(m.classRef, m.method);
    if (m.env->ExceptionCheck()) ratio = kFullHeight;
    clearHostException(m.env, method);
    m.env->DeleteLocalRef(m.classRef);
    // Asked every frame: only a changed answer is worth reporting (bit for bit: NaN != NaN).
    std::optional<uint32_t>& previous = answers().previous;
    uint32_t bits = 0;
    std::memcpy(&bits, &ratio, sizeof bits);
    if (previous != bits) {
        previous = bits;
        engine::reportHostCall(method, engine::format("%g", static_cast<double>(ratio)));
    }
    return checkedRatio(ratio);
}

#else

void BridgeClass::ShowFullScreenAd() {
    engine::findStaticMethod(AppActivityClassName, "ShowFullScreenAd", kVoidSignature);
}
void BridgeClass::openURL(const char*) {
    engine::findStaticMethod(AppActivityClassName, "openURL", kStringSignature);
}
void BridgeClass::saveToGallery(const char*) {
    engine::findStaticMethod(AppActivityClassName, "saveToGallery", kStringSignature);
}
float BridgeClass::getAdScaleRatio() {
    engine::findStaticMethod(AppActivityClassName, "getAdScaleRatio", kFloatSignature);
    return kFullHeight;
}

#endif
