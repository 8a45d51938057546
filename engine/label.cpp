#include "engine/label.h"

#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace engine {

namespace {

constexpr const char* kLogTag = "label";
constexpr int kMaxPixelSize = 1024;

// --- fonts ----------------------------------------------------------------------------------

struct Font {
    std::vector<unsigned char> bytes; // FreeType reads the face from here
    FT_Face face = nullptr;
};

class Fonts {
public:
    ~Fonts() {
        for (auto& [path, font] : fonts_) FT_Done_Face(font->face);
        if (library_) FT_Done_FreeType(library_);
    }

    // The face for a full path, loaded once; nullptr with `error` set when it cannot be.
    FT_Face face(const std::string& path, std::string& error) {
        auto it = fonts_.find(path);
        if (it != fonts_.end()) return it->second->face;
        if (!library_ && FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            error = "FreeType cannot start";
            return nullptr;
        }
        auto font = std::make_unique<Font>();
        if (!readFile(path, font->bytes) || font->bytes.empty()) {
            error = "unreadable font file";
            return nullptr;
        }
        if (FT_New_Memory_Face(library_, font->bytes.data(), FT_Long(font->bytes.size()), 0,
                               &font->face) != 0) {
            error = "not a font FreeType can read";
            return nullptr;
        }
        FT_Face f = font->face;
        fonts_[path] = std::move(font);
        return f;
    }

private:
    FT_Library library_ = nullptr;
    std::map<std::string, std::unique_ptr<Font>> fonts_;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1f) : extra == 2 ? (c & 0x0f) : (c & 7);
        bool ok = extra >= 0 && i + size_t(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char n = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((n & 0xc0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (n & 0x3f);
        }
        if (!ok) {
            out.push_back(0xfffd);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

struct Glyph {
    int left = 0, top = 0; // bitmap origin: pen x + bearing, rows above the baseline
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

struct Line {
    std::vector<Glyph> glyphs;
    int minX = 0, maxX = 0; // ink and advance extent relative to the line start
};

int ceil26_6(FT_Pos v) {
    return int((v + 63) >> 6);
}

} // namespace

bool rasterizeText(const std::string& fontPath, int pixelSize, const std::string& text,
                   const TextLayout& layout, Image& out, std::string& error) {
    out = Image{};
    if (pixelSize <= 0 || pixelSize > kMaxPixelSize) {
        error = "font size out of range";
        return false;
    }
    FT_Face face = fonts().face(fontPath, error);
    if (!face) return false;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
        error = "font has no size " + std::to_string(pixelSize);
        return false;
    }
    if (text.empty()) return true;

    const int ascender = ceil26_6(face->size->metrics.ascender);
    const int lineHeight = std::max(ceil26_6(face->size->metrics.height), 1);
    const bool kerning = FT_HAS_KERNING(face);

    std::vector<Line> lines(1);
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    for (char32_t cp : decodeUtf8(text)) {
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            previous = 0;
            continue;
        }
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
        if (kerning && previous && index) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        previous = index;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        Line& line = lines.back();
        Glyph g;
        g.left = int(pen >> 6) + slot->bitmap_left;
        g.top = slot->bitmap_top;
        if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
            g.width = int(bm.width);
            g.rows = int(bm.rows);
            g.coverage.resize(size_t(g.width) * size_t(g.rows));
            for (int y = 0; y < g.rows; ++y) {
                const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
                std::copy(row, row + g.width, g.coverage.begin() + std::ptrdiff_t(y) * g.width);
            }
            line.minX = std::min(line.minX, g.left);
            line.maxX = std::max(line.maxX, g.left + g.width);
        }
        pen += slot->advance.x;
        line.maxX = std::max(line.maxX, ceil26_6(pen));
        if (g.width > 0) line.glyphs.push_back(std::move(g));
    }

    int textWidth = 0;
    for (const Line& l : lines) textWidth = std::max(textWidth, l.maxX - l.minX);
    const int textHeight = lineHeight * int(lines.size());
    const int width =
        layout.dimensions.width > 0 ? int(std::ceil(layout.dimensions.width)) : textWidth;
    const int height =
        layout.dimensions.height > 0 ? int(std::ceil(layout.dimensions.height)) : textHeight;
    if (width <= 0 || height <= 0) return true;
    if (width > kMaxImageSide || height > kMaxImageSide) {
        error = "text too large";
        return false;
    }

    int blockTop = 0;
    if (layout.valign == TextVAlign::Center)
        blockTop = (height - textHeight) / 2;
    else if (layout.valign == TextVAlign::Bottom)
        blockTop = height - textHeight;

    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const int lineWidth = line.maxX - line.minX;
        int x0 = -line.minX;
        if (layout.align == TextAlign::Center)
            x0 += (width - lineWidth) / 2;
        else if (layout.align == TextAlign::Right)
            x0 += width - lineWidth;
        const int baseline = blockTop + int(i) * lineHeight + ascender;
        for (const Glyph& g : line.glyphs) {
            for (int y = 0; y < g.rows; ++y) {
                int ty = baseline - g.top + y;
                if (ty < 0 || ty >= height) continue;
                for (int x = 0; x < g.width; ++x) {
                    int tx = x0 + g.left + x;
                    if (tx < 0 || tx >= width) continue;
                    uint8_t c = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
                    uint8_t* p = &out.rgba[(size_t(ty) * size_t(width) + size_t(tx)) * 4];
                    if (c > p[3]) p[0] = p[1] = p[2] = p[3] = c; // white, premultiplied
                }
            }
        }
    }
    return true;
}

// --- text texture cache ---------------------------------------------------------------------

namespace {

std::map<std::string, Ptr<Texture>>& textCache() {
    static std::map<std::string, Ptr<Texture>> cache;
    return cache;
}

std::string cacheKey(const std::string& path, int size, const std::string& text,
                     const TextLayout& l) {
    return path + '\n' + std::to_string(size) + '\n' + std::to_string(l.dimensions.width) + 'x' +
           std::to_string(l.dimensions.height) + '\n' + char('0' + int(l.align)) +
           char('0' + int(l.valign)) + '\n' + text;
}

} // namespace

Texture* textTexture(const std::string& fontFile, int pixelSize, const std::string& text,
                     const TextLayout& layout) {
    std::string path = fullPathForFile(fontFile);
    if (path.empty()) {
        log(kLogTag, "font " + fontFile + " not found; the label is empty");
        return Texture::create(0, 0);
    }
    std::string key = cacheKey(path, pixelSize, text, layout);
    auto& cache = textCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second.get();

    Image image;
    std::string error;
    if (!rasterizeText(path, pixelSize, text, layout, image, error)) {
        log(kLogTag, "font " + fontFile + ": " + error + "; the label is empty");
        return Texture::create(0, 0);
    }
    Texture* t = Texture::createWithPixels(image.width, image.height, std::move(image.rgba));
    cache[key] = t;
    return t;
}

void removeUnusedTextTextures() {
    std::erase_if(textCache(), [](const auto& e) { return e.second->referenceCount() == 1; });
}

// --- node -----------------------------------------------------------------------------------

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize,
                     TextLayout layout) {
    Label* l = initialised(new (std::nothrow) Label());
    if (!l) return nullptr;
    l->anchor_ = {0.5f, 0.5f};
    l->text_ = text;
    l->fontFile_ = fontFile;
    l->fontSize_ = fontSize;
    l->layout_ = layout;
    l->refresh();
    return l;
}

void Label::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    refresh();
}

void Label::refresh() {
    int pixelSize = std::isfinite(fontSize_) ? int(std::lround(fontSize_)) : 0;
    texture_ = textTexture(fontFile_, pixelSize, text_, layout_);
    setContentSize(texture_->size());
}

void Label::draw(DrawContext& ctx, const Affine& toTarget) {
    if (!texture_ || texture_->empty()) return;
    Rect src{Vec2{}, texture_->size()};
    ctx.drawTexture(texture_.get(), src, Rect{{0, 0}, contentSize_}, toTarget,
                    modulateColor(color_, opacity_));
}

} // namespace engine
