// The compositor's entry points: a draw list in bands of rows over threads, with the instruction
// set chosen for this processor. The passes are in the other compositor_*.cpp files
// (compositor_paths.h says which); compositor_portable.cpp builds them all once more in plain code.
#include "engine/compositor.h"
#include "engine/compositor_paths.h"
#include "engine/log.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace engine::ENGINE_COMPOSITOR_NS {

namespace {

// Draws the columns `piece` of a command's row: where the command is opaque itself (`own`), as
// a copy.
void drawPiece(const Prepared& p, uint8_t* row, const RowSource& src, Window piece, Window own,
               Scratch& scratch) {
    if (piece.empty()) return;
    const int a = std::clamp(own.x0, piece.x0, piece.x1), b = std::clamp(own.x1, a, piece.x1);
    if (own.empty() || a == b) return p.row(p, row, src, piece, scratch);
    if (piece.x0 < a) p.row(p, row, src, {piece.x0, a}, scratch);
    p.row(p, row, src, {a, b, true}, scratch);
    if (b < piece.x1) p.row(p, row, src, {b, piece.x1}, scratch);
}

void runBand(const std::vector<Prepared>& cmds, bool anyHides, const Surface& s, int band,
             Scratch& scratch) {
    const int y0 = band * kBandRows, y1 = std::min(s.height, y0 + kBandRows), rows = y1 - y0;
    std::vector<RowSource>& sources = scratch.sources;
    sources.resize(cmds.size() * size_t(rows));
    for (size_t i = 0; i < cmds.size(); ++i) {
        const Prepared& p = cmds[i];
        for (int y = std::max(y0, p.y0); y < std::min(y1, p.y1); ++y)
            sources[i * size_t(rows) + size_t(y - y0)] = rowSource(p, y);
    }
    if (anyHides) findHidden(cmds, y0, y1, sources, scratch.hidden, scratch.own);
    for (size_t i = 0; i < cmds.size(); ++i) {
        const Prepared& p = cmds[i];
        const int a = std::max(y0, p.y0), b = std::min(y1, p.y1);
        for (int y = a; y < b; ++y) {
            const size_t at = i * size_t(rows) + size_t(y - y0);
            const RowSource& src = sources[at];
            if (src.clear()) continue;
            uint8_t* row = s.rgba + s.stride * size_t(y);
            const Window h = anyHides ? scratch.hidden[at] : Window{};
            const Window own = p.hides ? scratch.own[at] : Window{};
            if (h.empty() || h.x1 <= p.x0 || h.x0 >= p.x1) {
                drawPiece(p, row, src, {p.x0, p.x1}, own, scratch);
                continue;
            }
            drawPiece(p, row, src, {p.x0, std::min(h.x0, p.x1)}, own, scratch);
            drawPiece(p, row, src, {std::max(h.x1, p.x0), p.x1}, own, scratch);
        }
    }
}

// Below this many touched pixels a second thread costs more than it saves.
constexpr int64_t kThreadingMinPixels = 200000;

void drawList(const DrawList& list, const Surface& target, int threads, Isa isa) {
    if (!target.rgba || target.width <= 0 || target.height <= 0 || list.empty()) return;
    std::vector<Prepared> cmds;
    cmds.reserve(list.commands.size());
    int64_t work = 0;
    bool anyHides = false;
    for (const DrawCommand& c : list.commands) {
        Prepared p;
        if (!prepare(c, target, isa, p)) continue;
        p.row = rowFnFor(p.path);
        p.hides = hidesBelow(p, c);
        if (p.hides && p.path == Path::Axis) p.columns.indexColumns(p.cx0, p.cx1);
        if (p.hides) {
            p.copyPlain = c.color == Premul{};
            p.copy = p.copyPlain ? blendFnFor<false>(Mode::Copy, isa)
                                 : blendFnFor<true>(Mode::Copy, isa);
        }
        anyHides = anyHides || p.hides;
        // Whatever was drawn before a command that replaces every pixel is never seen.
        if (replacesEveryPixel(p, target)) cmds.clear(), work = 0;
        work += int64_t(p.x1 - p.x0) * (p.y1 - p.y0);
        cmds.push_back(std::move(p));
    }
    if (cmds.empty()) return;
    int bands = (target.height + kBandRows - 1) / kBandRows;
    if (threads <= 1 || work < kThreadingMinPixels || bands < 2) {
        thread_local Scratch scratch;
        scratch.reserve(target.width);
        for (int b = 0; b < bands; ++b) runBand(cmds, anyHides, target, b, scratch);
        return;
    }
    parallelFor(bands, threads, [&](int band) {
        thread_local Scratch scratch;
        scratch.reserve(target.width);
        runBand(cmds, anyHides, target, band, scratch);
    });
}

} // namespace

} // namespace engine::ENGINE_COMPOSITOR_NS

namespace engine {

using ENGINE_COMPOSITOR_NS::Isa;

#if defined(ENGINE_HAS_PORTABLE_COPY) || defined(ENGINE_COMPOSITOR_PORTABLE)
// compositor_portable.cpp: executeDrawList with every helper in its plain-code form.
void executeDrawListPortable(const DrawList& list, const Surface& target, int threads);
#endif

#ifdef ENGINE_COMPOSITOR_PORTABLE
void executeDrawListPortable(const DrawList& list, const Surface& target, int threads) {
    ENGINE_COMPOSITOR_NS::drawList(list, target, threads, Isa::Portable);
}
#else
namespace {

// What this processor has, asked on first use, not at start-up, so that code run before this
// file's initialisers (a benchmark's registration, say) gets the same answer.
Isa processorInstructions() {
#ifdef ENGINE_X86_PATHS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return Isa::Avx2;
    if (__builtin_cpu_supports("ssse3")) return Isa::Ssse3;
#endif
#ifdef ENGINE_HAS_PORTABLE_COPY
    return Isa::Sse2;
#else
    return Isa::Portable;
#endif
}

constexpr Isa kEveryIsa[] = {Isa::Portable, Isa::Sse2, Isa::Ssse3, Isa::Avx2};

// The best this processor has, lowered by NAILSPA_SIMD; a value that is not a name, or names
// more than the processor has, is said in one line on standard error and not followed.
Isa chosenInstructions() {
    const Isa best = processorInstructions();
    const char* asked = std::getenv("NAILSPA_SIMD");
    if (!asked || !*asked) return best;
    Isa isa;
    if (!parseInstructions(asked, isa)) {
        std::fprintf(stderr,
                     "NAILSPA_SIMD=%s: not one of avx2, ssse3, sse2, portable; drawing with %s\n",
                     printable(asked).c_str(), instructionsName(best));
        return best;
    }
    if (isa > best) {
        std::fprintf(stderr, "NAILSPA_SIMD=%s: this processor has at most %s; drawing with %s\n",
                     asked, instructionsName(best), instructionsName(best));
        return best;
    }
    return isa;
}

} // namespace

const char* instructionsName(Instructions isa) {
    switch (isa) {
    case Isa::Portable:
        return "portable";
    case Isa::Sse2:
#ifdef ENGINE_SIMD128
        return "simd128";
#else
        return "sse2";
#endif
    case Isa::Ssse3:
        return "ssse3";
    case Isa::Avx2:
        return "avx2";
    }
    return "portable";
}

bool parseInstructions(std::string_view name, Instructions& out) {
    for (Isa isa : kEveryIsa)
        if (name == instructionsName(isa)) return out = isa, true;
    return false;
}

bool processorHas(Instructions isa) {
    static const Isa best = processorInstructions();
    return isa <= best;
}

Instructions compositorInstructions() {
    static const Isa chosen = chosenInstructions();
    return chosen;
}

void executeDrawList(const DrawList& list, const Surface& target, int threads, Instructions isa) {
    assert(processorHas(isa) && "draw only with instructions processorHas() says this one has");
#ifdef ENGINE_HAS_PORTABLE_COPY
    if (isa == Isa::Portable) return executeDrawListPortable(list, target, threads);
#endif
    ENGINE_COMPOSITOR_NS::drawList(list, target, threads, isa);
}

void executeDrawList(const DrawList& list, const Surface& target, int threads) {
    executeDrawList(list, target, threads, compositorInstructions());
}

void executeDrawList(const DrawList& list, const Surface& target) {
    executeDrawList(list, target, renderThreads());
}

void executeDrawList(const DrawList& list, Texture& target) {
    if (target.empty()) return;
    Surface s{target.mutableData(), target.width(), target.height(), size_t(target.width()) * 4};
    executeDrawList(list, s);
}

#endif // ENGINE_COMPOSITOR_PORTABLE

} // namespace engine
