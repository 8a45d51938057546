#include "tools/assetgen/text.h"

#include "engine/label.h"

#include <mutex>

namespace assetgen {
namespace {

constexpr int kProbeSize = 16; // any size the font has: loading it is what is checked

std::mutex fontMutex; // the engine's rasteriser shares the font's face between calls
std::string fontPath;

// Coverage mask of a rendered line, top row first, with the ink box inside it.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0; // ink box in mask pixels (top-first rows)
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : v[size_t(y) * w + x];
    }
};

// The line's ink at `size` pixels (rounded), shrunk to `maxWidth` when it is wider, padded by
// `pad` clear pixels on each side.
Mask render(const std::string& text, float size, float maxWidth, int pad) {
    engine::TextLayout inkBox;
    inkBox.box = engine::TextBox::Ink;
    engine::Image ink;
    std::string error;
    if (!engine::rasterizeText(fontPath, int(std::lround(size)), text, inkBox, ink, error))
        return {};
    if (maxWidth > 0 && ink.width > maxWidth &&
        !engine::rasterizeText(fontPath, int(std::lround(size * maxWidth / ink.width)), text,
                               inkBox, ink, error))
        return {};
    Mask m;
    m.w = ink.width + 2 * pad;
    m.h = ink.height + 2 * pad;
    m.v.assign(size_t(m.w) * m.h, 0.0f);
    m.inkX0 = pad;
    m.inkX1 = pad + ink.width;
    m.inkY0 = pad;
    m.inkY1 = pad + ink.height;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            m.v[size_t(y + pad) * m.w + x + pad] =
                ink.rgba[(size_t(y) * ink.width + x) * 4 + 3] / 255.0f;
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
    engine::Image none;
    if (!engine::rasterizeText(path, kProbeSize, "", {}, none, error)) {
        error = "cannot read font " + path + ": " + error;
        return false;
    }
    fontPath = path;
    return true;
}

void drawText(Canvas& cv, const std::string& text, Vec centre, const TextStyle& style) {
    const bool withOutline = style.outline.a > 0 && style.outlineWidth > 0;
    const int pad = int(std::ceil(withOutline ? style.outlineWidth : 0)) + 6;
    Mask fillMask;
    {
        std::lock_guard<std::mutex> lock(fontMutex);
        if (fontPath.empty()) return;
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
