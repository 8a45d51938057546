// What the compositor's files share (internal to engine/compositor*.cpp): a command prepared
// for drawing, the rows it reads, the windows of a row it draws, and the functions of each
// file: compositor_blend.cpp (blending), compositor_general.cpp (command preparation and the
// general path), compositor_rows.cpp (the axis-aligned row paths), compositor_x86.cpp (the SSSE3
// and AVX2 forms of the busiest passes), compositor_hidden.cpp (what later commands hide) and
// compositor.cpp (bands, threads, the instruction set, the entry points).
#pragma once

#include "engine/compositor_lanes.h"

#include <vector>

namespace engine::ENGINE_COMPOSITOR_NS {

// --- blending, with the command's colour modulation folded in (compositor_blend.cpp) ---------

enum class Mode : uint8_t { Copy, Normal, EraseAlpha, EraseColor, Add, Generic };

struct BlendArgs {
    BlendFunc func;
    u16x8 color; // the modulate colour of both pixels of a block
};

using BlendFn = void (*)(uint8_t*, const uint8_t*, int, const BlendArgs&);

Mode modeFor(BlendFunc bf, bool opaqueSource);
// The span blend of mode `m`, with (Mod) or without the colour modulation, for `isa`.
template <bool Mod> BlendFn blendFnFor(Mode m, Isa isa);
// A fully clear source pixel leaves the destination as it is.
bool clearKeepsDestination(BlendFunc bf);

// --- a scaled row's columns ---------------------------------------------------------------------

// One output pixel of a horizontal pass: column i0 and the next, weighted w / 128 (0..128).
// i0 + 1 is always a valid column: clamped ends use weights 0 and 128 instead.
// Stored as two arrays: the columns, and each pixel's weights as dotPairs takes them.
struct Columns {
    std::vector<int> i0;
    std::vector<i16x8> w8;
    std::vector<uint8_t> run4; // pixels i..i+3 read consecutive columns
    // Pixels i..i+7: at consecutive columns (Run), or each four of them at columns within five
    // of their first, c..c+4, which lie in the row (Near), or neither.
    enum Block8 : uint8_t { Scattered, Near, Run };
    std::vector<Block8> block8;
    int lastColumn = 0;
    int steps = 0; // while set() runs: how many pixels before i step one column each
    void resize(size_t n, int last) {
        i0.resize(n), w8.resize(n), run4.assign(n, 0), block8.assign(n, Scattered);
        lastColumn = last, steps = 0;
    }
    // In pixel order. A run needs every step to be one column: the first and last columns alone
    // do not tell (where a minified row is clamped at its end, columns c, c + 2, c + 3, c + 3).
    void set(size_t i, int column, uint32_t w) {
        i0[i] = column;
        w8[i] = pairWeights(w);
        steps = i > 0 && i0[i - 1] + 1 == column ? steps + 1 : 0;
        if (i >= 3) run4[i - 3] = steps >= 3;
        if (i < 7) return;
        const size_t j = i - 7;
        block8[j] = steps >= 7 ? Run : near4(j) && near4(j + 4) ? Near : Scattered;
    }
    // Pixels i..i+3 read columns c..c+4 only (c = i0[i]), and c + 4 is in the row.
    bool near4(size_t i) const {
        const int d = i0[i + 3] - i0[i];
        return d >= 0 && d <= 3 && i0[i] + 4 <= lastColumn;
    }
    bool live(size_t i, int first, int last) const { return i0[i] <= last && reach(i) >= first; }
    // The last column pixel i reads.
    int reach(size_t i) const { return i0[i] + (w8[i][1] != 0); }

    // Where columns rise with the pixels: per column c in [first, last], the first pixel whose
    // column is c or after, and the first that reaches past c (from lo = first on); so the
    // pixels of a column range are found without a search.
    std::vector<int> atOrAfter, reachPast;
    int lo = 0;
    void indexColumns(int first, int last) {
        const size_t n = i0.size(), count = size_t(last - first + 1);
        lo = first;
        atOrAfter.resize(count), reachPast.resize(count);
        for (size_t c = 0, i = 0, j = 0; c < count; ++c) {
            while (i < n && i0[i] < first + int(c)) ++i;
            while (j < n && reach(j) <= first + int(c)) ++j;
            atOrAfter[c] = int(i), reachPast[c] = int(j);
        }
    }
};

// --- command preparation ----------------------------------------------------------------------

// Direct: texel-aligned copy; Vertical: x aligned, rows filtered; Shifted: scale 1 along x at a
// fractional offset (one horizontal weight for the whole row); Axis: any axis-aligned scale,
// mirrored ones included; Affine: anything else (the general path).
// Mirrored: scale -1 along x at a whole-texel offset (every right hand and nail).
enum class Path : uint8_t { Clear, Solid, Direct, Vertical, Mirrored, Shifted, Axis, Affine };

struct Prepared;
struct Scratch;
// What a command reads at target row y: the texel row pair r0, r1 weighted w / 128 (one row
// where w is 0 or r1 == r0; Direct: r0 alone), and the columns [first, last] outside which both
// are clear (none: first > last). Found once per command and row.
struct RowSource {
    int y = 0, r0 = 0, r1 = 0;
    uint32_t w = 0;
    int first = 0, last = 0;
    bool clear() const { return first > last; }
};
// Target columns [x0, x1) of one row; `opaque`: the command's result is opaque there (its
// normal blend is then a copy).
struct Window {
    int x0 = 0, x1 = 0;
    bool opaque = false;
    bool empty() const { return x0 >= x1; }
    int width() const { return x1 - x0; }
};
// Draws one target row of a prepared command, within a window of its columns.
using RowFn = void (*)(const Prepared&, uint8_t* row, const RowSource&, Window, Scratch&);

struct Prepared {
    Isa isa = Isa::Portable;
    Path path = Path::Solid;
    RowFn row = nullptr;
    Mode mode = Mode::Normal;
    BlendFn blend = nullptr;
    BlendArgs args;
    bool plainCopy = false; // the source replaces the destination: resample straight into it
    Premul color;
    const uint8_t* tex = nullptr;
    size_t texStride = 0;
    // Per texel row, where its texels are not all clear; null when clear texels must be drawn.
    const Texture::RowSpan* spans = nullptr;
    TexelMap m;
    double uLo = 0, uHi = 0, vLo = 0, vHi = 0; // covered texel region (half open)
    int cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;    // texel clamp bounds (inclusive)
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;        // target box, clipped, half open
    int colOffset = 0; // Direct / Vertical: texel column = px + colOffset; Mirrored: colOffset - px
    uint32_t shiftWeight = 0; // Shifted: column = px + colOffset, then blend
                              // with the next by shiftWeight / 128
    Columns columns;          // Axis: one per pixel of [x0, x1)
    bool hides = false;       // opaque where its texels are (see opaqueWindow)
    BlendFn copy = nullptr;   // hides: the blend where the result is opaque
    bool copyPlain = false;   // hides: there the source is resampled straight into the target
};

// The blend of a window, and whether the window's source may be written straight into it.
inline BlendFn blendOf(const Prepared& p, Window win) {
    return win.opaque ? p.copy : p.blend;
}
inline bool straight(const Prepared& p, Window win) {
    return p.plainCopy || (win.opaque && p.copyPlain);
}

struct Scratch {
    std::vector<uint8_t> a;         // a row's source span, as bytes
    std::vector<uint16_t> b;        // a vertical pass's samples
    std::vector<Window> hidden;     // per command and row of a band, what later commands hide
    std::vector<Window> own;        // per command and row of a band, where it is opaque itself
    std::vector<RowSource> sources; // per command and row of a band, what it reads
    void reserve(int width) {
        size_t n = size_t(width + 8) * 4;
        if (a.size() < n) a.assign(n, 0);
    }
    uint16_t* samples(int pixels) {
        size_t n = size_t(pixels + 2) * 4; // + a spare pixel that a pair load may touch
        if (b.size() < n) b.resize(n);
        return b.data();
    }
};

constexpr int kBandRows = 32;

// --- compositor_general.cpp ---------------------------------------------------------------------

// Prepares `cmd` for drawing into `target` with `isa`; false: it draws nothing.
bool prepare(const DrawCommand& cmd, const Surface& target, Isa isa, Prepared& p);
// What the command reads at target row y.
RowSource rowSource(const Prepared& p, int y);
// Pixels [x0, x1) of the target row at height yc whose centres map inside the covered region,
// for quads that are not axis-aligned.
void rotatedSpan(const Prepared& p, double yc, int& x0, int& x1);
// The row function of a path.
RowFn rowFnFor(Path path);

// --- compositor_rows.cpp ------------------------------------------------------------------------

void sampleRowsPlain(uint16_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w);
void lerpRowsPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int pixels, uint32_t w);
void lerpRowsReversedPlain(uint8_t* out, const uint8_t* a, const uint8_t* b, int n, uint32_t w);
// The texel row a Direct command reads at target row y.
int directRow(const Prepared& p, int y);
void rowClear(const Prepared& p, uint8_t* row, const RowSource&, Window win, Scratch&);
void rowSolid(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch& scratch);
void rowDirect(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch&);
void rowVertical(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
                 Scratch& scratch);
void rowMirrored(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
                 Scratch& scratch);
void rowShifted(const Prepared& p, uint8_t* row, const RowSource& src, Window win,
                Scratch& scratch);
void rowAxis(const Prepared& p, uint8_t* row, const RowSource& src, Window win, Scratch& scratch);

// --- compositor_x86.cpp: the passes the processor is asked about at run time ------------------

#ifdef ENGINE_X86_PATHS
__attribute__((target("avx2"))) void blendNormalAvx2(uint8_t* dst, const uint8_t* src, int n,
                                                     const BlendArgs&);
__attribute__((target("ssse3"))) void sampleRowsSsse3(uint16_t* out, const uint8_t* a,
                                                      const uint8_t* b, int pixels, uint32_t w);
__attribute__((target("ssse3"))) void lerpRowsSsse3(uint8_t* out, const uint8_t* a,
                                                    const uint8_t* b, int pixels, uint32_t w);
__attribute__((target("ssse3"))) void gatherRowsSsse3(uint8_t* out, const uint8_t* a,
                                                      const uint8_t* b, uint32_t w,
                                                      const Columns& cols, int i, int n);
__attribute__((target("avx2"))) void gatherRowsAvx2(uint8_t* out, const uint8_t* a,
                                                    const uint8_t* b, uint32_t w,
                                                    const Columns& cols, int i, int n);
__attribute__((target("avx2"))) void lerpRowsReversedAvx2(uint8_t* out, const uint8_t* a,
                                                          const uint8_t* b, int n, uint32_t w);
#endif

// --- compositor_hidden.cpp ----------------------------------------------------------------------

// hidden[i * rows + r]: the window of row y0 + r that the commands after i hide; own[...]: where
// command i itself is opaque.
void findHidden(const std::vector<Prepared>& cmds, int y0, int y1,
                const std::vector<RowSource>& sources, std::vector<Window>& hidden,
                std::vector<Window>& own);
// A clear, or an opaque copy without modulation over the whole target along the axes.
bool replacesEveryPixel(const Prepared& p, const Surface& s);
// Whether the command's result is opaque wherever the texels it filters are.
bool hidesBelow(const Prepared& p, const DrawCommand& c);

} // namespace engine::ENGINE_COMPOSITOR_NS
