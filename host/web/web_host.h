// The game's host in a browser: the four static methods the game calls through JNI, answered by
// the page. A small JNI environment stands in for the Java VM: it knows the one activity class
// and its four methods, and nothing else (any other lookup is "not found", as a VM says).
//
//   ShowFullScreenAd   the page's answer: none but a line by default, a brief placeholder card
//                      the player can close with ?ads=placeholder (no network either way)
//   openURL            the address in a new tab (http and https only)
//   saveToGallery      the picture copied to Gallery/Photo_NNNNN.ext in the writable folder (the
//                      first free number) and handed to the page, which offers it under that name
//   getAdScaleRatio    the ratio the runner was given (--ad-ratio, from the page's address)
//
// Outside a page (node) every call is only reported on standard error, as the desktop stand-in
// reports it; with `reportCalls` false only the failures are.
#pragma once

#include "engine/host.h"

namespace host {

// The environment to hand to the application-init hook; the same one on every call.
JNIEnv* startWebHost(float adRatio, bool reportCalls);

} // namespace host
