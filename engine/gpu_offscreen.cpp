/*
 * Brings up EGL in a fixed order: display, initialisation, API, config, context, then making the
 * context current with no surface. A step that cannot be done without fills `error` and returns
 * null; once the display is initialised, the destructor of the half-built object undoes the
 * earlier steps.
 */
#include "engine/gpu_offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

namespace engine {
namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// Call this right after the failing call: eglGetError reports the latest EGL call on this thread
// and resets the code. A code of 0x3001 reads "eglInitialize failed (EGL error 0x3001)".
std::string eglError(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", unsigned(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

EGLDisplay surfacelessDisplay() {
    // Asked without a display, this lists client extensions; it is null where EGL has none, hence
    // the check before strstr.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client && std::strstr(client, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            EGLDisplay d =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            if (d != EGL_NO_DISPLAY) return d;
        }
    }
    // Also reached when the extension is listed but its function or display cannot be had.
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

} // namespace

std::unique_ptr<OffscreenGl> OffscreenGl::create(std::string& error) {
    EGLDisplay display = surfacelessDisplay();
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display (install libegl1 and libegl-mesa0)";
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = eglError("eglInitialize") + " (install libegl-mesa0 and libgl1-mesa-dri)";
        return nullptr;
    }
    // Created only after eglInitialize succeeded, so its destructor has a display to terminate on
    // each early return below.
    std::unique_ptr<OffscreenGl> gl(new OffscreenGl());
    gl->display_ = display;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglError("eglBindAPI(OpenGL ES)");
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES3_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
        config = nullptr; // surfaceless contexts may do without one (EGL_KHR_no_config_context)
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                     EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error = eglError("eglCreateContext(OpenGL ES 3.0)") +
                " (install libgles2, libegl-mesa0 and libgl1-mesa-dri)";
        return nullptr;
    }
    // Stored before makeCurrent, so a failure there destroys the context too.
    gl->context_ = context;
    if (!gl->makeCurrent()) {
        // The message is built before the return destroys `gl`, whose EGL calls would replace the
        // error code.
        error = eglError("eglMakeCurrent without a surface");
        return nullptr;
    }
    return gl;
}

bool OffscreenGl::makeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_);
}

OffscreenGl::~OffscreenGl() {
    if (!display_) return;
    // Releases the context first, as EGL puts off destroying one that is still current. This acts
    // on the calling thread, so destroy the object on the thread that uses it.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
    eglReleaseThread(); // EGL's state for this thread

}

} // namespace engine
