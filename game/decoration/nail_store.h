// The nail design store: per nail, three W x H pictures in the writable directory that the zoom
// editor writes and the decoration view shows on the nail. The nail index is the number in the
// file name. The store's in-memory half (sticker records, pattern indexes) lives in MainView.
#pragma once

#include <string>

constexpr const char* kNailBackPartFile = "nailBackPart_%d.png"; // the paint canvas
constexpr const char* kNailPatternFile = "nailPattern_%d.png";   // the pattern as placed
constexpr const char* kNailUpPartFile = "nailUpPart_%d.png";     // the stickers

// Full paths of nail n's three pictures in the engine's writable directory.
std::string nailBackPartPath(int n);
std::string nailPatternPath(int n);
std::string nailUpPartPath(int n);
