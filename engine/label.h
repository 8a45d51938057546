// Text labels: a TrueType font file by name and a pixel size, rasterised by FreeType.
//
// The text is drawn white into a premultiplied texture, and the label's colour is its tint
// (Node::setColor), so one texture serves every colour. Textures are cached by font file, size,
// text, dimensions and alignment. A label is centred on its position like a sprite; its content
// size is the texture's size. Lines are separated by '\n'.
//
// A font that cannot be loaded logs one line and gives an empty label (size 0), never a crash.
#pragma once

#include "engine/draw_list.h"
#include "engine/image.h"
#include "engine/node.h"
#include "engine/texture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class TextAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Center, Bottom };
// What the image covers. Layout: the layout box (ink outside it is cut). Ink: the smallest box
// that holds every glyph's coverage where the layout places it, for text drawn by its ink
// (centred on what shows, outlined, shadowed); empty when no glyph has ink.
enum class TextBox : uint8_t { Layout, Ink };

struct TextLayout {
    Size dimensions;                     // 0 x 0: as large as the text
    TextAlign align = TextAlign::Left;   // of each line within the box
    TextVAlign valign = TextVAlign::Top; // of the block within the box (with dimensions)
    TextBox box = TextBox::Layout;
    constexpr bool operator==(const TextLayout&) const = default;
};

// White text, premultiplied (alpha = coverage), top row first. False (and `error` set) when the
// font cannot be loaded; an empty text gives a true result with a 0 x 0 image. The font's faces
// are shared: calls from several threads must be serialised by the caller.
bool rasterizeText(const std::string& fontPath, int pixelSize, const std::string& text,
                   const TextLayout& layout, Image& out, std::string& error);

// The cached texture for a text; never null (empty when the font cannot be loaded).
Texture* textTexture(const std::string& fontFile, int pixelSize, const std::string& text,
                     const TextLayout& layout);
// Drops cached text textures that no label holds any more.
void removeUnusedTextTextures();
class Label : public Node {
public:
    static Label* create(const std::string& text, const std::string& fontFile, float fontSize,
                         TextLayout layout = {});

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const std::string& fontFile() const { return fontFile_; }
    float fontSize() const { return fontSize_; }
    const TextLayout& layout() const { return layout_; }
    Texture* texture() const { return texture_.get(); }

    void draw(DrawContext& ctx, const Affine& toTarget) override;

protected:
    Label() = default;

private:
    void refresh();

    std::string text_, fontFile_;
    float fontSize_ = 0;
    TextLayout layout_;
    Ptr<Texture> texture_;
};

} // namespace engine
