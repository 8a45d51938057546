// What the frame-replay benchmarks share: the captures the bench_frames target makes
// (bench/CMakeLists.txt names the same), and the few helpers every replay of them needs.
#pragma once

#include "engine/draw_list.h"

#include <sys/resource.h>

#include <algorithm>
#include <vector>

namespace bench {

inline const char* const kCapturedFrames[] = {"spa_lather", "spa_finale", "decoration",
                                              "decoration_settled", "zoom_stickers"};

// The middle of the measured times (0 for none).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The same list drawn into a window `scale` times the design size.
inline engine::DrawList scaled(const engine::DrawList& list, float scale) {
    engine::DrawList out = list;
    for (engine::DrawCommand& c : out.commands)
        c.toTarget = engine::Affine::scale(scale, scale) * c.toTarget;
    return out;
}

// The process's peak resident memory so far, in KiB (Linux counts ru_maxrss so).
inline long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace bench
