/*
 * Answers the game's JNI calls without a Java VM, through hand-filled function tables whose
 * entries end in small JavaScript functions. startWebHost() fills the tables and must run first,
 * as their entries are null until then. A caller looks up the class and a method, gets addresses
 * of static objects back as handles, and passes these to the call functions, which find the method
 * again and run callVoid() or return the ratio. Settings, live strings and the pending flag share
 * the one State behind state().
 */
#include "host/web/web_host.h"

#include "engine/files.h"

#include <emscripten.h>

#include <cstdarg>
#include <cstring>
#include <memory>
#include <set>
#include <string>

// clang-format off
// A call's line: on standard error outside a page, as the desktop stand-in writes it; in a page
// an info line of its console (an ordinary call is no error).
EM_JS(void, ns_host_report, (const char* line), {
    const log = typeof document === 'undefined' ? console.error : console.info;
    log('AppActivity: ' + UTF8ToString(line));
});

// The page answers an advertisement itself, its line included.
EM_JS(int, ns_host_ad, (), {
    if (typeof document === 'undefined' || !Module['showFullScreenAd']) return 0;
    Module['showFullScreenAd']();
    return 1;
});

EM_JS(void, ns_host_open_url, (const char* url), {
    if (typeof window === 'undefined') return;
    window.open(UTF8ToString(url), '_blank', 'noopener');
});

// Copies the picture beside the earlier ones (never over one) and hands the copy to the page,
// which offers it to the player (share sheet or download) under the copy's name. A copy made is
// reported when `calls` is set, a failure always.
EM_JS(void, ns_host_save, (const char* path, const char* gallery, int maxEntries, int calls), {
    const source = UTF8ToString(path);
    const folder = UTF8ToString(gallery);
    const page = typeof document !== 'undefined';
    const report = page ? console.info : console.error;
    const fail = page ? console.warn : console.error;
    let bytes;
    try { bytes = FS.readFile(source); } catch (e) {
        fail('AppActivity: saveToGallery ' + source + ' failed: not a file');
        return;
    }
    const dot = source.lastIndexOf('.');
    const extension = dot > source.lastIndexOf('/') ? source.substring(dot) : "";
    try { FS.mkdirTree(folder); } catch (e) {}
    for (let n = 1; n <= maxEntries; ++n) {
        // Five digits are a minimum width: for a .png source, 1 gives Photo_00001.png and the last
        // number, 100000, gives Photo_100000.png.
        const name = 'Photo_' + String(n).padStart(5, '0') + extension;
        const target = folder + '/' + name;
        if (FS.analyzePath(target).exists) continue;
        // A copy that could not be written is not offered either (storage full, say).
        try { FS.writeFile(target, bytes); } catch (e) {
            // A half-written file would count as taken at the next save and use up its number, so
            // it is removed. The inner catch covers a file that was never created.
            try { FS.unlink(target); } catch (u) {}
            fail('AppActivity: saveToGallery ' + source + ' failed: ' + e);
            return;
        }
        if (calls) report('AppActivity: saveToGallery ' + source + ' -> ' + target);
        if (Module['onFileWritten']) Module['onFileWritten'](target);
        const type = extension === '.png' ? 'image/png' : 'application/octet-stream';
        if (page && Module['offerPicture']) Module['offerPicture'](name, bytes, type);
        return;
    }
    fail('AppActivity: saveToGallery ' + source + ' failed: gallery full');
});
// clang-format on

#ifndef NAILSPA_ACTIVITY_CLASS
#error "NAILSPA_ACTIVITY_CLASS names the host class"
#endif

namespace host {
namespace {

constexpr int kMaxGalleryEntries = 100000;
constexpr const char* kGalleryFolder = "Gallery";

enum class Call { Ad, OpenUrl, Save, AdRatio };
struct Method {
    const char* name;
    const char* signature;
    Call call;
};
// The address of an entry is the jmethodID given out, so the table must stay in static storage. A
// lookup has to match both name and signature, and the signature's last letter is the return type
// that callStaticVoidMethodV() tests.
const Method kMethods[] = {
    {"ShowFullScreenAd", "()V", Call::Ad},
    {"openURL", "(Ljava/lang/String;)V", Call::OpenUrl},
    {"saveToGallery", "(Ljava/lang/String;)V", Call::Save},
    {"getAdScaleRatio", "()F", Call::AdRatio},
};

struct ActivityClass {};
ActivityClass gActivity; // the one class there is

struct State {
    float adRatio = 1.0f;
    bool reportCalls = true; // else only failures are reported
    // A later successful lookup does not reset it; only exceptionClear() does.
    bool pending = false;    // a "Java exception": a lookup that failed
    // Owns what newStringUTF() makes. The address of each std::string is its jstring, and it stays
    // the same as the set grows, until deleteLocalRef() erases the entry.
    std::set<std::unique_ptr<std::string>> strings;
    JNINativeInterface_ functions{};
    JNIInvokeInterface_ vmFunctions{};
    JNIEnv env{};
    JavaVM vm{};
};
State& state() {
    static State s;
    return s;
}

// Compares addresses without reading through `id`, so an unknown or null id gives nullptr instead
// of a bad read.
const Method* method(jmethodID id) {
    for (const Method& m : kMethods)
        if (reinterpret_cast<jmethodID>(const_cast<Method*>(&m)) == id) return &m;
    return nullptr;
}
const std::string* string(jobject o) {
    for (const auto& s : state().strings)
        if (reinterpret_cast<jobject>(s.get()) == o) return s.get();
    return nullptr;
}

bool urlIsWeb(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

void callVoid(const Method& m, va_list args) {
    if (m.call == Call::Ad) {
        if (!ns_host_ad() && state().reportCalls) ns_host_report("ShowFullScreenAd");
        return;
    }
    // The advertisement call has returned by now because it passes no argument, and reading one
    // with va_arg would be undefined. The methods that get here take exactly one string.
    const std::string* arg = string(va_arg(args, jobject));
    std::string text = arg ? *arg : "";
    if (m.call == Call::OpenUrl) {
        if (state().reportCalls) ns_host_report(("openURL " + text).c_str());
        if (urlIsWeb(text))
            ns_host_open_url(text.c_str());
        else
            ns_host_report(("openURL " + text + " ignored: not a web address").c_str());
    } else if (m.call == Call::Save) {
        // Joined with nothing between, so the writable directory has to end in a separator.
        std::string folder = engine::writableDirectory() + kGalleryFolder;
        ns_host_save(text.c_str(), folder.c_str(), kMaxGalleryEntries, state().reportCalls);
    }
}

// --- the JNI functions the game and the engine's lookup use ---------------------------------

jint JNICALL getJavaVM(JNIEnv*, JavaVM** vm) {
    *vm = &state().vm;
    return JNI_OK;
}
jint JNICALL getEnv(JavaVM*, void** env, jint) {
    *env = &state().env;
    return JNI_OK;
}
jint JNICALL attach(JavaVM*, void** env, void*) {
    *env = &state().env;
    return JNI_OK;
}
jclass JNICALL findClass(JNIEnv*, const char* name) {
    if (std::strcmp(name, NAILSPA_ACTIVITY_CLASS) == 0) return reinterpret_cast<jclass>(&gActivity);
    state().pending = true;
    return nullptr;
}
jmethodID JNICALL getStaticMethodID(JNIEnv*, jclass cls, const char* name, const char* sig) {
    if (cls == reinterpret_cast<jclass>(&gActivity))
        for (const Method& m : kMethods)
            if (std::strcmp(m.name, name) == 0 && std::strcmp(m.signature, sig) == 0)
                return reinterpret_cast<jmethodID>(const_cast<Method*>(&m));
    state().pending = true;
    return nullptr;
}
jboolean JNICALL exceptionCheck(JNIEnv*) {
    return state().pending ? JNI_TRUE : JNI_FALSE;
}
void JNICALL exceptionClear(JNIEnv*) {
    state().pending = false;
}
// The class handle may be passed here as well: it is not in the set, so the loop ends without
// effect. The return straight after the erase is needed because `it` is invalid by then.
void JNICALL deleteLocalRef(JNIEnv*, jobject o) {
    auto& all = state().strings;
    for (auto it = all.begin(); it != all.end(); ++it)
        if (reinterpret_cast<jobject>(it->get()) == o) {
            all.erase(it);
            return;
        }
}
// The handle is taken before the move, which leaves `s` null. The string lives until
// deleteLocalRef(), as no local frame frees it when a call returns.
jstring JNICALL newStringUTF(JNIEnv*, const char* utf) {
    auto s = std::make_unique<std::string>(utf ? utf : "");
    auto* ref = reinterpret_cast<jstring>(s.get());
    state().strings.insert(std::move(s));
    return ref;
}
// The variadic CallStaticVoidMethod() of jni.h forwards here with a va_list. Ids of methods that
// return a value are ignored: "()F" ends in F, so getAdScaleRatio never reaches callVoid().
void JNICALL callStaticVoidMethodV(JNIEnv*, jclass, jmethodID id, va_list args) {
    if (const Method* m = method(id); m && m->signature[std::strlen(m->signature) - 1] == 'V')
        callVoid(*m, args);
}
jfloat JNICALL callStaticFloatMethodV(JNIEnv*, jclass, jmethodID id, va_list) {
    const Method* m = method(id);
    return m && m->call == Call::AdRatio ? state().adRatio : 0.0f;
}

} // namespace

// A second call replaces the two settings and enters the same pointers again, but keeps the live
// strings and the pending flag. Another JNI function the game comes to use must be entered here
// too, since an entry left out stays null.
JNIEnv* startWebHost(float adRatio, bool reportCalls) {
    State& s = state();
    s.adRatio = adRatio;
    s.reportCalls = reportCalls;
    s.functions.GetJavaVM = getJavaVM;
    s.functions.FindClass = findClass;
    s.functions.GetStaticMethodID = getStaticMethodID;
    s.functions.ExceptionCheck = exceptionCheck;
    s.functions.ExceptionClear = exceptionClear;
    s.functions.DeleteLocalRef = deleteLocalRef;
    s.functions.NewStringUTF = newStringUTF;
    s.functions.CallStaticVoidMethodV = callStaticVoidMethodV;
    s.functions.CallStaticFloatMethodV = callStaticFloatMethodV;
    s.vmFunctions.GetEnv = getEnv;
    s.vmFunctions.AttachCurrentThread = attach;
    s.env.functions = &s.functions;
    s.vm.functions = &s.vmFunctions;
    return &s.env;
}

} // namespace host
