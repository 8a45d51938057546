// Work that cannot change a pixel: the parts of a command's rows that later commands hide, and
// the commands that replace every pixel drawn before them.
#include "engine/compositor_paths.h"

#include <algorithm>

namespace engine::ENGINE_COMPOSITOR_NS {

// --- hidden spans ---------------------------------------------------------------------------
// A command drawn with the normal blend at full alpha leaves an opaque result wherever all the
// texels it filters are opaque, whatever lay below. Per row, the widest such window of the
// commands after each one is kept, and each command skips the part of its row that it hides.

namespace {

// The texel columns [first, last] of a row pair that are opaque in both rows.
bool opaqueColumns(const Prepared& p, int r0, int r1, uint32_t w, int& first, int& last) {
    const Texture::RowSpan& a = p.spans[r0];
    first = std::max(a.opaqueFirst, p.cx0), last = std::min(a.opaqueLast, p.cx1);
    if (w != 0 && r1 != r0) {
        const Texture::RowSpan& b = p.spans[r1];
        first = std::max(first, b.opaqueFirst), last = std::min(last, b.opaqueLast);
    }
    return first <= last;
}

// The pixels of an Axis command whose column pairs lie in [first, last] (columns rise with x).
Window opaqueAxisPixels(const Prepared& p, int first, int last) {
    const Columns& c = p.columns;
    return {p.x0 + c.atOrAfter[size_t(first - c.lo)], p.x0 + c.reachPast[size_t(last - c.lo)]};
}

// The target columns of a row where the command's result is surely opaque (empty: none known).
Window opaqueWindow(const Prepared& p, const RowSource& src) {
    if (!p.hides || src.y < p.y0 || src.y >= p.y1) return {0, 0};
    Window win{p.x0, p.x1};
    if (p.tex) {
        int first, last;
        if (!opaqueColumns(p, src.r0, src.r1, src.w, first, last)) return {0, 0};
        switch (p.path) {
        case Path::Direct:
        case Path::Vertical: // column x + colOffset
            win = {first - p.colOffset, last - p.colOffset + 1};
            break;
        case Path::Mirrored: // column colOffset - x
            win = {p.colOffset - last, p.colOffset - first + 1};
            break;
        case Path::Shifted: // columns x + colOffset and, when weighted, the next
            win = {first - p.colOffset, last - p.colOffset + 1 - (p.shiftWeight != 0)};
            break;
        case Path::Axis:
            win = opaqueAxisPixels(p, first, last);
            break;
        default:
            return {0, 0};
        }
    }
    win.x0 = std::max(win.x0, p.x0), win.x1 = std::min(win.x1, p.x1);
    return win.empty() ? Window{0, 0} : win;
}

// One window from two: their union where they meet, else the wider.
Window joined(Window a, Window b) {
    if (b.empty()) return a;
    if (a.empty()) return b;
    if (a.x0 <= b.x1 && b.x0 <= a.x1) return {std::min(a.x0, b.x0), std::max(a.x1, b.x1)};
    return a.width() >= b.width() ? a : b;
}

} // namespace

// hidden[i * rows + r]: the window of row y0 + r that the commands after i hide; own[...]: where
// command i itself is opaque.
void findHidden(const std::vector<Prepared>& cmds, int y0, int y1,
                const std::vector<RowSource>& sources, std::vector<Window>& hidden,
                std::vector<Window>& own) {
    const int rows = y1 - y0;
    hidden.assign(cmds.size() * size_t(rows), Window{0, 0});
    own.assign(cmds.size() * size_t(rows), Window{0, 0});
    Window after[kBandRows] = {};
    for (size_t i = cmds.size(); i-- > 0;) {
        const Prepared& p = cmds[i];
        const int a = std::max(y0, p.y0), b = std::min(y1, p.y1);
        for (int y = a; y < b; ++y) hidden[i * size_t(rows) + size_t(y - y0)] = after[y - y0];
        if (!p.hides) continue;
        for (int y = a; y < b; ++y) {
            const Window o = opaqueWindow(p, sources[i * size_t(rows) + size_t(y - y0)]);
            own[i * size_t(rows) + size_t(y - y0)] = o;
            after[y - y0] = joined(after[y - y0], o);
        }
    }
}

// A clear, or an opaque copy without modulation over the whole target along the axes.
bool replacesEveryPixel(const Prepared& p, const Surface& s) {
    if (p.path == Path::Clear) return true;
    bool whole = p.x0 == 0 && p.y0 == 0 && p.x1 == s.width && p.y1 == s.height;
    bool copies = p.mode == Mode::Copy && (p.tex ? p.plainCopy : p.m.b == 0 && p.m.c == 0);
    return whole && copies && p.path != Path::Affine;
}

// Whether the command's result is opaque wherever the texels it filters are (opaqueWindow).
bool hidesBelow(const Prepared& p, const DrawCommand& c) {
    if (c.blend != kBlendNormal || c.color.a != 255) return false;
    if (!p.tex) return p.path == Path::Solid && p.m.b == 0 && p.m.c == 0;
    if (!p.spans) return false;
    switch (p.path) {
    case Path::Direct:
    case Path::Vertical:
    case Path::Mirrored:
    case Path::Shifted:
        return true;
    case Path::Axis:
        return p.m.a > 0;
    default:
        return false;
    }
}

} // namespace engine::ENGINE_COMPOSITOR_NS
