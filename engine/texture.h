// Textures and the texture cache.
//
// A Texture is a block of premultiplied RGBA8 pixels: four bytes per pixel in memory order
// R, G, B, A, rows packed (stride = width * 4), row 0 stored first. Texel (x, y) addresses
// column x of stored row y.
//
// Row order depends on where the pixels came from:
//  - pictures loaded from files store their TOP row first (texel row 0 = top of the picture);
//  - a render target's texture stores its BOTTOM row first (target pixel (0, 0) is the bottom
//    left, y up, exactly like design coordinates).
// A sprite always shows texel row 0 at its top edge. So a sprite made directly from a render
// target's texture shows the content upside down unless flipped vertically, while the render
// target node itself shows it upright.
//
// A picture that cannot be loaded gives an EMPTY texture (0 x 0): valid, draws nothing.
//
// Ownership: create*() and the load functions return autoreleased textures (see ref.h). The
// cache holds one reference per cached path; sprites and draw commands hold their own.
//
// Memory: textures decoded from the same encoded bytes (a design saved under ten nails' names,
// a picture asked for again after the cache let go of it while a sprite still shows it) share
// one block of pixels; the first write through a mutable accessor gives a texture its own copy.
// Where the system maps memory page by page (Linux, Android), a picture with clear pages is
// kept in such a block without them: they read as clear and take no memory until written.
#pragma once

#include "engine/files.h"
#include "engine/image.h"
#include "engine/math.h"
#include "engine/ref.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture : public Ref {
public:
    // Transparent black, width x height; 0 in either gives an empty texture.
    static Texture* create(int width, int height);
    // Takes premultiplied RGBA8 pixels, row 0 first; `rgba` must hold width * height * 4 bytes
    // (otherwise the result is empty).
    static Texture* createWithPixels(int width, int height, std::vector<uint8_t> rgba);
    // Decodes a PNG or JPEG held in memory (premultiplying it). `name` is used in the log line
    // written on failure; the result is then empty.
    static Texture* createFromEncoded(const uint8_t* data, size_t size, const std::string& name);
    // Decodes a picture file at a full path, without the cache. Empty (and one log line) on
    // failure.
    static Texture* createFromFile(const std::string& fullPath);

    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {float(width_), float(height_)}; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // Premultiplied RGBA bytes. The mutable accessors mark the opacity flag stale, start a new
    // generation and give the texture pixels of its own first when they are shared. Both bring
    // pixels held by a pixel source (below) into memory first.
    const uint8_t* data() const {
        if (source_) fetchFromSource();
        return pixels_.get();
    }
    uint8_t* mutableData() {
        if (source_) fetchFromSource();
        opaque_ = Opaque::Unknown;
        spansKnown_ = false;
        ++generation_;
        if (shareable_) ownPixels();
        return pixels_.get();
    }
    const uint32_t* pixels() const { return reinterpret_cast<const uint32_t*>(data()); }
    uint32_t* mutablePixels() { return reinterpret_cast<uint32_t*>(mutableData()); }
    size_t byteSize() const { return byteSize_; }
    // True when both show the same block of pixels (decoded from the same bytes).
    bool sharesPixelsWith(const Texture& other) const {
        return pixels_ && pixels_ == other.pixels_;
    }

    // True when every alpha is 255 (lets the compositor copy instead of blend). Computed on
    // demand after a change; render targets are never treated as opaque.
    bool isOpaque() const;
    // Per stored row, the columns [first, last] outside which every texel is fully clear
    // (first > last: the whole row is), and the widest run [opaqueFirst, opaqueLast] of fully
    // opaque texels (empty for render targets). Computed on demand after a change; lets the
    // compositor skip clear texels and whatever an opaque run hides.
    struct RowSpan {
        int first, last;
        int opaqueFirst, opaqueLast;
    };
    const std::vector<RowSpan>& rowSpans() const;

    void setNeverOpaque() {
        opaque_ = Opaque::No;
        neverOpaque_ = true;
    }

    // For renderers that keep copies of the pixels (a GPU's textures): an identity never given
    // to another texture, and the generation of the pixels, bumped by every write through the
    // mutable accessors (a copy made at an older generation is stale).
    uint64_t id() const { return id_; }
    uint64_t generation() const { return generation_; }

    // Pixels newer than memory's, held by a renderer that drew into this texture where memory
    // cannot see it (a GPU's framebuffer texture). The first read or write through the
    // accessors copies them back, once; until then nothing is copied.
    class PixelSource {
    public:
        // Writes the texture's width * height * 4 bytes, row 0 first.
        virtual void fetchPixels(const Texture& texture, uint8_t* rgba) = 0;

    protected:
        ~PixelSource() = default;
    };
    // The holder of newer pixels (null: memory is current). Setting one marks the opacity
    // flags stale; the generation stays, as the holder's copy is the current one.
    void setPixelSource(PixelSource* source) {
        source_ = source;
        opaque_ = Opaque::Unknown;
        spansKnown_ = false;
    }
    PixelSource* pixelSource() const { return source_; }

    // Called with each texture's id as it is destroyed, so renderers free their copies. One
    // observer; null: none.
    using DestroyObserver = void (*)(uint64_t id);
    static void setDestroyObserver(DestroyObserver observer);
    ~Texture() override;

    // Full path of the file it was loaded from ("" for made textures).
    const std::string& path() const { return path_; }
    void setPath(std::string p) { path_ = std::move(p); }

private:
    Texture();
    void fetchFromSource() const;
    void ownPixels();
    enum class Opaque : uint8_t { Unknown, Yes, No };
    uint64_t id_ = 0, generation_ = 0;
    PixelSource* source_ = nullptr;
    int width_ = 0, height_ = 0;
    std::shared_ptr<uint8_t> pixels_; // byteSize_ bytes; null when empty
    size_t byteSize_ = 0;
    bool shareable_ = false; // pixels_ may be shown by other textures decoded from the same bytes
    mutable Opaque opaque_ = Opaque::Unknown;
    mutable bool spansKnown_ = false;
    mutable std::vector<RowSpan> spans_;
    bool neverOpaque_ = false;
    std::string path_;
};

// The pixels of a texture stored bottom row first (a render target's, a frame's), seen top row
// first without copying them.
PixelRows bottomFirstRows(const Texture& texture);

// Picture files larger than this are not read (ours are a few hundred kilobytes).
constexpr size_t kMaxPictureFileBytes = size_t(64) << 20;
// Pixels the cache keeps at most, a budget a phone can give: twice what the game holds at its
// peak (46 MB, the decoration view with the zoom editor open). A picture that would pass it
// (after dropping unused textures) is refused with one log line.
constexpr size_t kTextureBudgetBytes = size_t(96) << 20;

// One texture per full path. Relative names are found through the asset search path
// (engine/files.h); absolute paths are used as they are.
class TextureCache {
public:
    static TextureCache& instance();

    // The cached texture for `name`, loading it on first use. Never null: a picture that cannot
    // be found, read or decoded logs one line with its name and gives a new empty texture,
    // which is not cached. A missing file is looked for again at the next call; a file that
    // failed is tried again only once it changed (size or time), so a damaged picture asked for
    // every frame is read and logged once.
    Texture* addImage(const std::string& name);
    // The cached texture for `name`, or nullptr when not cached.
    Texture* find(const std::string& name) const;
    // Drops the cache's hold on every texture (textures still used elsewhere live on).
    void removeAllTextures();
    // Drops the textures nothing but the cache holds (the director does it once a replaced
    // scene is gone, so a screen's pictures do not outlive it).
    void removeUnusedTextures();
    size_t size() const { return textures_.size(); }
    // Pixel bytes of the cached textures, a block shared by several counted once, and the most
    // it keeps (kTextureBudgetBytes unless set; tests set small ones).
    size_t bytes() const { return bytes_; }
    void setBudgetBytes(size_t budget) { budget_ = budget; }
    // removeAllTextures(), no failed file remembered, the default budget (engine::resetAll).
    void reset();

    ~TextureCache();

private:
    struct Entry {
        Texture* texture;     // retained
        const uint8_t* block; // its pixels when cached, as counted in bytes_
    };
    void count(const Entry& e, int users);
    void drop(std::unordered_map<std::string, Entry>::iterator it);
    std::unordered_map<std::string, Entry> textures_;    // keyed by full path
    std::unordered_map<const uint8_t*, int> blockUsers_; // cached textures per pixel block
    std::unordered_map<std::string, FileStamp> failed_;  // files that did not load, as they were
    size_t bytes_ = 0;
    size_t budget_ = kTextureBudgetBytes;
};

} // namespace engine
