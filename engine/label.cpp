#include "engine/label.h"

#include "engine/context.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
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

// Owns the FreeType library and one face per full path. An entry is added only once its face has
// opened, so clear() can release each one unconditionally.
class Fonts {
public:
    ~Fonts() {
        // FT_Done_FreeType destroys the faces still open in the library, so ours have to be
        // released before it.
        clear();
        if (library_) FT_Done_FreeType(library_);
    }
    // Unloads every face; the next use of a font reads its file again.
    void clear() {
        // Faces go before the map is emptied, because FreeType may still use the font bytes while
        // closing a face.
        for (auto& [path, font] : fonts_) FT_Done_Face(font->face);
        fonts_.clear();
    }

    // The face for a full path, loaded once; nullptr with `error` set when it cannot be.
    FT_Face face(const std::string& path, std::string& error) {
        // Failures are not remembered: a font that could not be loaded is tried again at the next
        // request.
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
        // FreeType does not copy the buffer, so the bytes must stay put as long as the face lives.
        // Moving the unique_ptr into the map leaves the Font, and so its bytes, where they are.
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

} // namespace

namespace detail {
struct TextState {
    Fonts fonts;
    std::map<std::string, Ptr<Texture>> textures; // by cacheKey()
};
ENGINE_CONTEXT_PIECE(TextState)
} // namespace detail

namespace {

Fonts& fonts() {
    return context().text.get().fonts;
}

// Continuation bytes after a lead byte; -1 for a byte that cannot lead a sequence.
int continuationBytes(unsigned char lead) {
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 14, so two bytes follow. A
    // stray continuation byte (0x80 to 0xBF) or anything from 0xF8 up gives -1.
    if (lead < 0x80) return 0;
    if ((lead >> 5) == 6) return 1;
    if ((lead >> 4) == 14) return 2;
    if ((lead >> 3) == 30) return 3;
    return -1;
}

// The code point of the sequence at s[i]; false when it is cut short or malformed.
bool decodeSequence(const std::string& s, size_t i, int extra, char32_t& cp) {
    static constexpr unsigned char kLeadBits[4] = {0x7f, 0x1f, 0x0f, 0x07};
    // Tested before the table lookup, which a negative count would index out of range.
    if (extra < 0 || i + size_t(extra) >= s.size()) return false;
    // The lead byte gives the top bits and each following byte adds six. For E2 82 AC: 0x2, then
    // 0x82, then 0x20AC, the euro sign.
    cp = static_cast<unsigned char>(s[i]) & kLeadBits[extra];
    for (int k = 1; k <= extra; ++k) {
        const unsigned char n = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((n & 0xc0) != 0x80) return false;
        cp = (cp << 6) | (n & 0x3f);
    }
    return true;
}

// Code points of UTF-8 text; malformed bytes become U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        const int extra = continuationBytes(static_cast<unsigned char>(s[i]));
        char32_t cp = 0;
        if (decodeSequence(s, i, extra, cp)) {
            out.push_back(cp);
            i += size_t(extra) + 1;
        } else {
            // Only one byte is skipped, so good text right after a damaged sequence survives: E2
            // 41 becomes U+FFFD and 'A'.
            out.push_back(0xfffd);
            ++i;
        }
    }
    return out;
}

// --- layout ---------------------------------------------------------------------------------

struct Glyph {
    int left = 0, top = 0; // bitmap origin: pen x + bearing, rows above the baseline
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;
};

// minX starts at 0 and only falls, when a glyph's ink reaches left of the line start. With minX -2
// and maxX 30 the line is 32 pixels wide.
struct Line {
    std::vector<Glyph> glyphs;
    int minX = 0, maxX = 0; // ink and advance extent relative to the line start
    int width() const { return maxX - minX; }
};

struct LineMetrics {
    int ascender = 0, height = 1;
};

// FreeType's 26.6 numbers count 64ths of a pixel. 64 gives 1 and 65 gives 2.
int ceil26_6(FT_Pos v) {
    return int((v + 63) >> 6);
}

// The face at `pixelSize`; nullptr with `error` set when the font or the size is unusable.
FT_Face sizedFace(const std::string& fontPath, int pixelSize, std::string& error) {
    // Checked before the font is looked up, so a bad size does not cause a file to be read.
    if (pixelSize <= 0 || pixelSize > kMaxPixelSize) {
        error = "font size out of range";
        return nullptr;
    }
    FT_Face face = fonts().face(fontPath, error);
    if (!face) return nullptr;
    // The size is state of the shared face and stays until the next call, so a face must be used
    // before another size of the same font is asked for. Width 0 means the same as the height.
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) {
        error = "font has no size " + std::to_string(pixelSize);
        return nullptr;
    }
    return face;
}

LineMetrics lineMetrics(FT_Face face) {
    // Rounded up to whole pixels. The height is at least 1, so lines always advance downwards.
    return {ceil26_6(face->size->metrics.ascender),
            std::max(ceil26_6(face->size->metrics.height), 1)};
}

// The pen's move between two glyphs (26.6 units); 0 without kerning or a glyph.
FT_Pos kerning(FT_Face face, FT_UInt previous, FT_UInt index) {
    // Index 0 stands both for the start of a line and for a character the font lacks; neither is
    // kerned.
    if (!FT_HAS_KERNING(face) || !previous || !index) return 0;
    FT_Vector k;
    return FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k) == 0 ? k.x : 0;
}

// The coverage of the glyph just rendered into `slot`, placed at pen x `penX` (whole pixels).
Glyph copyGlyph(FT_GlyphSlot slot, int penX) {
    // The slot is overwritten by the next glyph loaded, hence the copy. A blank glyph, such as a
    // space, or a bitmap that is not 8-bit grey comes back with width 0.
    const FT_Bitmap& bm = slot->bitmap;
    Glyph g;
    g.left = penX + slot->bitmap_left;
    g.top = slot->bitmap_top;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
    g.width = int(bm.width);
    g.rows = int(bm.rows);
    g.coverage.resize(size_t(g.width) * size_t(g.rows));
    for (int y = 0; y < g.rows; ++y) {
        // Rows in the bitmap are `pitch` bytes apart, which may be more than the width; the copy
        // is packed without gaps.
        const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
        std::copy(row, row + g.width, g.coverage.begin() + std::ptrdiff_t(y) * g.width);
    }
    return g;
}

// The glyphs of each line at their pen positions, and each line's extent.
std::vector<Line> layLines(FT_Face face, const std::vector<char32_t>& codePoints) {
    // There is at least one line, and a newline at the end of the text adds an empty one that
    // counts towards the height.
    std::vector<Line> lines(1);
    FT_Pos pen = 0;
    FT_UInt previous = 0;
    for (char32_t cp : codePoints) {
        if (cp == '\n') {
            lines.emplace_back();
            pen = 0;
            previous = 0;
            continue;
        }
        FT_UInt index = FT_Get_Char_Index(face, FT_ULong(cp));
        pen += kerning(face, previous, index);
        previous = index;
        // A glyph that fails to load is left out and adds no advance; the rest of the text is
        // still laid out.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        Line& line = lines.back();
        // The pen keeps its fraction from glyph to glyph and is cut to whole pixels only for
        // placing: a pen at 150 puts the glyph at pixel 2.
        Glyph g = copyGlyph(face->glyph, int(pen >> 6));
        if (g.width > 0) {
            line.minX = std::min(line.minX, g.left);
            line.maxX = std::max(line.maxX, g.left + g.width);
        }
        pen += face->glyph->advance.x;
        // Counting the advance as well as the ink lets trailing spaces widen the line.
        line.maxX = std::max(line.maxX, ceil26_6(pen));
        if (g.width > 0) line.glyphs.push_back(std::move(g));
    }
    return lines;
}

// --- placement ------------------------------------------------------------------------------

struct Box {
    int x = 0, y = 0, width = 0, height = 0; // pixels, y down
    bool empty() const { return width <= 0 || height <= 0; }
};

// The layout box: `dimensions`, or as large as the lines.
Box layoutBox(const std::vector<Line>& lines, const LineMetrics& m, const TextLayout& layout) {
    // Each side is decided on its own: dimensions of 200 x 0 give a box 200 wide and as high as
    // the lines. Text is not wrapped to the width.
    int textWidth = 0;
    for (const Line& l : lines) textWidth = std::max(textWidth, l.width());
    const int textHeight = m.height * int(lines.size());
    return {0, 0, layout.dimensions.width > 0 ? int(std::ceil(layout.dimensions.width)) : textWidth,
            layout.dimensions.height > 0 ? int(std::ceil(layout.dimensions.height)) : textHeight};
}

// Where each line starts: x of its pen origin, y of its baseline, in the layout box.
struct LineOrigin {
    int x = 0, baseline = 0;
};

std::vector<LineOrigin> alignLines(const std::vector<Line>& lines, const LineMetrics& m,
                                   const TextLayout& layout, const Box& box) {
    // With two lines of height 20, ascender 16 and a box 100 high, Center starts the block at 30
    // and puts the baselines at 46 and 66; Bottom starts it at 60. Text taller than the box gets a
    // negative start under both.
    const int textHeight = m.height * int(lines.size());
    int blockTop = 0;
    if (layout.valign == TextVAlign::Center)
        blockTop = (box.height - textHeight) / 2;
    else if (layout.valign == TextVAlign::Bottom)
        blockTop = box.height - textHeight;
    std::vector<LineOrigin> origins;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Shifts the line so that its leftmost extent, not its pen origin, meets the box edge. A
        // line with minX -2 and width 32, centred in 100, gets its origin at 2 + 34 = 36, and its
        // extent starts at 34.
        int x = -lines[i].minX;
        if (layout.align == TextAlign::Center)
            x += (box.width - lines[i].width()) / 2;
        else if (layout.align == TextAlign::Right)
            x += box.width - lines[i].width();
        origins.push_back({x, blockTop + int(i) * m.height + m.ascender});
    }
    return origins;
}

// The smallest box holding every glyph's bitmap where the lines are placed.
Box inkBox(const std::vector<Line>& lines, const std::vector<LineOrigin>& origins) {
    // Starts inside out, so text without a single visible glyph leaves x1 below x0 and yields an
    // empty box.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (size_t i = 0; i < lines.size(); ++i)
        for (const Glyph& g : lines[i].glyphs) {
            x0 = std::min(x0, origins[i].x + g.left);
            x1 = std::max(x1, origins[i].x + g.left + g.width);
            y0 = std::min(y0, origins[i].baseline - g.top);
            y1 = std::max(y1, origins[i].baseline - g.top + g.rows);
        }
    return x1 < x0 ? Box{} : Box{x0, y0, x1 - x0, y1 - y0};
}

// --- blitting -------------------------------------------------------------------------------

// White coverage with its top left at (x0, y0) of the image, kept where it is the larger; what
// falls outside the image is cut.
void blitGlyph(const Glyph& g, int x0, int y0, Image& out) {
    // The ranges are in glyph pixels. A glyph 10 wide at x0 = -3 in an image 8 wide keeps columns
    // 3 to 9, landing in image columns 0 to 6. A glyph wholly outside gives an empty range.
    const int yBegin = std::max(0, -y0), yEnd = std::min(g.rows, out.height - y0);
    const int xBegin = std::max(0, -x0), xEnd = std::min(g.width, out.width - x0);
    for (int y = yBegin; y < yEnd; ++y)
        for (int x = xBegin; x < xEnd; ++x) {
            const uint8_t c = g.coverage[size_t(y) * size_t(g.width) + size_t(x)];
            uint8_t* p = &out.rgba[(size_t(y0 + y) * size_t(out.width) + size_t(x0 + x)) * 4];
            // Taking the larger value, not the sum, keeps overlapping glyphs from overflowing a
            // byte or erasing each other.
            if (c > p[3]) p[0] = p[1] = p[2] = p[3] = c; // white, premultiplied
        }
}

} // namespace

bool rasterizeText(const std::string& fontPath, int pixelSize, const std::string& text,
                   const TextLayout& layout, Image& out, std::string& error) {
    // Cleared first, so a failure leaves no old picture behind. Success may also leave it empty:
    // for empty text, an empty box, or blanks alone with an Ink box. The font is checked before
    // the text, so a bad font fails even for empty text.
    out = Image{};
    FT_Face face = sizedFace(fontPath, pixelSize, error);
    if (!face) return false;
    if (text.empty()) return true;

    const LineMetrics metrics = lineMetrics(face);
    const std::vector<Line> lines = layLines(face, decodeUtf8(text));
    const Box box = layoutBox(lines, metrics, layout);
    if (box.empty()) return true;
    const std::vector<LineOrigin> origins = alignLines(lines, metrics, layout, box);
    // An Ink box crops to the drawn pixels, so the position within the layout box is lost and only
    // the lines' offsets to each other remain.
    const Box area = layout.box == TextBox::Ink ? inkBox(lines, origins) : box;
    if (area.empty()) return true;
    // Checked before the pixels are allocated, as the sides depend on the text and the caller's
    // dimensions.
    if (area.width > kMaxImageSide || area.height > kMaxImageSide) {
        error = "text too large";
        return false;
    }

    out.width = area.width;
    out.height = area.height;
    out.rgba.assign(size_t(area.width) * size_t(area.height) * 4, 0);
    // Glyph positions are in the layout box; subtracting the area's corner turns them into image
    // positions. Without an Ink box, glyphs reaching past the box are cut here.
    for (size_t i = 0; i < lines.size(); ++i)
        for (const Glyph& g : lines[i].glyphs)
            blitGlyph(g, origins[i].x + g.left - area.x, origins[i].baseline - g.top - area.y, out);
    return true;
}

// --- text texture cache ---------------------------------------------------------------------

namespace {

std::map<std::string, Ptr<Texture>>& textCache() {
    return context().text.get().textures;
}

// The text comes last, so newlines in it cannot be mistaken for separators between the fields.
// Size 24 in a 200 x 0 box gives "24", then "200.000000x0.000000", then one digit per enum.
std::string cacheKey(const std::string& path, int size, const std::string& text,
                     const TextLayout& l) {
    return path + '\n' + std::to_string(size) + '\n' + std::to_string(l.dimensions.width) + 'x' +
           std::to_string(l.dimensions.height) + '\n' + char('0' + int(l.align)) +
           char('0' + int(l.valign)) + char('0' + int(l.box)) + '\n' + text;
}

} // namespace

// A failure gives a 0 x 0 texture that is not cached, so the next request tries again and logs
// again. A successful one is also held by the cache.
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
    // A count of 1 means that the cache's own reference is the last one.
    std::erase_if(textCache(), [](const auto& e) { return e.second->referenceCount() == 1; });
}

// --- node -----------------------------------------------------------------------------------

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize,
                     TextLayout layout) {
    Label* l = initialised(new (std::nothrow) Label());
    if (!l) return nullptr;
    // The fields are set directly so that refresh runs once, with all of them in place. Going
    // through setText would skip it for empty text.
    l->anchor_ = {0.5f, 0.5f};
    l->text_ = text;
    l->fontFile_ = fontFile;
    l->fontSize_ = fontSize;
    l->layout_ = layout;
    l->refresh();
    return l;
}

void Label::setText(const std::string& text) {
    // Equal text needs no new texture or cache lookup.
    if (text == text_) return;
    text_ = text;
    refresh();
}

void Label::refresh() {
    // Infinity and NaN have no usable rounding, so they become 0, which sizedFace refuses, and the
    // label is empty. A size of 23.6 becomes 24.
    int pixelSize = std::isfinite(fontSize_) ? int(std::lround(fontSize_)) : 0;
    texture_ = textTexture(fontFile_, pixelSize, text_, layout_);
    // The node's size follows the picture, so it can change with the text unless the layout fixes
    // both dimensions and does not crop to ink.
    setContentSize(texture_->size());
}

void Label::draw(DrawContext& ctx, const Affine& toTarget) {
    if (!texture_ || texture_->empty()) return;
    // The whole texture is stretched over contentSize_. Its pixels are white, so modulating them
    // gives the label's colour and opacity.
    Rect src{Vec2{}, texture_->size()};
    ctx.drawTexture(texture_.get(), src, Rect{{0, 0}, contentSize_}, toTarget,
                    modulateColor(color_, opacity_));
}

} // namespace engine
