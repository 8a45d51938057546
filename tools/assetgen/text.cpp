#include "tools/assetgen/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>

namespace assetgen {
namespace {

std::mutex fontMutex;
FT_Library library = nullptr;
FT_Face face = nullptr;

// Coverage mask of a rendered line, top row first, with the ink box inside it.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0; // ink box in mask pixels (top-first rows)
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : v[size_t(y) * w + x];
    }
};

struct Glyph {
    int left, top, w, h; // top: rows above the baseline
    std::vector<uint8_t> bits;
    int penX;
};

// Lays the line out at `size` pixels; returns the glyphs and the ink box relative to the pen
// origin (x right, y up).
std::vector<Glyph> layout(const std::string& text, float size, int& x0, int& y0, int& x1, int& y1) {
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::lround(size)));
    std::vector<Glyph> glyphs;
    long pen = 0;
    FT_UInt previous = 0;
    x0 = y0 = 1 << 20;
    x1 = y1 = -(1 << 20);
    for (unsigned char ch : text) {
        const FT_UInt index = FT_Get_Char_Index(face, ch);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER)) continue;
        const FT_GlyphSlot g = face->glyph;
        Glyph out{g->bitmap_left, g->bitmap_top, int(g->bitmap.width), int(g->bitmap.rows), {},
                  int(pen >> 6)};
        out.bits.resize(size_t(out.w) * out.h);
        for (int r = 0; r < out.h; ++r)
            for (int c = 0; c < out.w; ++c)
                out.bits[size_t(r) * out.w + c] = g->bitmap.buffer[r * g->bitmap.pitch + c];
        if (out.w > 0 && out.h > 0) {
            x0 = std::min(x0, out.penX + out.left);
            x1 = std::max(x1, out.penX + out.left + out.w);
            y1 = std::max(y1, out.top);
            y0 = std::min(y0, out.top - out.h);
        }
        glyphs.push_back(std::move(out));
        pen += g->advance.x;
        previous = index;
    }
    if (x1 < x0) x0 = x1 = y0 = y1 = 0;
    return glyphs;
}

Mask render(const std::string& text, float size, float maxWidth, int pad) {
    int x0, y0, x1, y1;
    std::vector<Glyph> glyphs = layout(text, size, x0, y0, x1, y1);
    if (maxWidth > 0 && x1 - x0 > maxWidth)
        glyphs = layout(text, size * maxWidth / (x1 - x0), x0, y0, x1, y1);
    Mask m;
    m.w = x1 - x0 + 2 * pad;
    m.h = y1 - y0 + 2 * pad;
    m.v.assign(size_t(m.w) * m.h, 0.0f);
    m.inkX0 = pad;
    m.inkX1 = pad + x1 - x0;
    m.inkY0 = pad;
    m.inkY1 = pad + y1 - y0;
    for (const Glyph& g : glyphs)
        for (int r = 0; r < g.h; ++r)
            for (int c = 0; c < g.w; ++c) {
                const int x = g.penX + g.left + c - x0 + pad, y = y1 - (g.top - r) + pad;
                if (x < 0 || y < 0 || x >= m.w || y >= m.h) continue;
                float& d = m.v[size_t(y) * m.w + x];
                d = std::max(d, g.bits[size_t(r) * g.w + c] / 255.0f);
            }
    return m;
}

// Outline coverage: the mask grown by a disk of radius r.
Mask dilate(const Mask& m, float r) {
    Mask out = m;
    const int ri = int(std::ceil(r));
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (int dy = -ri; dy <= ri && best < 1; ++dy)
                for (int dx = -ri; dx <= ri; ++dx) {
                    const float k = clamp01(r + 0.5f - std::sqrt(float(dx * dx + dy * dy)));
                    if (k <= best) continue;
                    best = std::max(best, std::min(k, m.at(x + dx, y + dy)));
                }
            out.v[size_t(y) * m.w + x] = best;
        }
    return out;
}

} // namespace

bool loadLabelFont(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(fontMutex);
    if (FT_Init_FreeType(&library)) {
        error = "cannot start FreeType";
        return false;
    }
    if (FT_New_Face(library, path.c_str(), 0, &face)) {
        error = "cannot read font " + path;
        FT_Done_FreeType(library);
        library = nullptr;
        return false;
    }
    return true;
}

void unloadLabelFont() {
    std::lock_guard<std::mutex> lock(fontMutex);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
}

void drawText(Canvas& cv, const std::string& text, Vec centre, const TextStyle& style) {
    const bool withOutline = style.outline.a > 0 && style.outlineWidth > 0;
    const int pad = int(std::ceil(withOutline ? style.outlineWidth : 0)) + 6;
    Mask fillMask;
    {
        std::lock_guard<std::mutex> lock(fontMutex);
        if (!face) return;
        fillMask = render(text, style.size, style.maxWidth, pad);
    }
    const Mask lineMask = withOutline ? dilate(fillMask, style.outlineWidth) : fillMask;

    // Mask pixel (0, 0) lands on a canvas pixel so that the ink box is centred on `centre`.
    const float inkCx = (fillMask.inkX0 + fillMask.inkX1) * 0.5f;
    const float inkCy = (fillMask.inkY0 + fillMask.inkY1) * 0.5f; // rows from the top
    const Vec o = cv.origin();
    const int baseI = int(std::lround(centre.x - o.x - inkCx));
    const int baseJ = int(std::lround((o.y + cv.height() - centre.y) - inkCy));
    const int shadowDrop = style.shadow ? std::max(2, int(style.size / 16)) : 0;

    auto paint = [&](const Mask& m, int di, int dj, Color c) {
        for (int y = 0; y < m.h; ++y) {
            const int j = baseJ + y + dj;
            if (j < 0 || j >= cv.height()) continue;
            for (int x = 0; x < m.w; ++x) {
                const int i = baseI + x + di;
                if (i < 0 || i >= cv.width()) continue;
                const float k = m.v[size_t(y) * m.w + x];
                if (k > 0) cv.blend(i, j, c, k);
            }
        }
    };
    if (style.shadow) paint(lineMask, 0, shadowDrop, withAlpha(pal::ink, 0.3f));
    if (withOutline) paint(lineMask, 0, 0, style.outline);
    paint(fillMask, 0, 0, style.fill);
}

} // namespace assetgen
