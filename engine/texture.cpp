#include "engine/texture.h"

#include "engine/context.h"
#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"

#include "engine/picture_io.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <new>

// Mapped pixel blocks where the system has them; the sanitizer build keeps every block on the
// heap, where its bounds are checked.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_HEAP_PIXELS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_HEAP_PIXELS 1
#endif
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !defined(ENGINE_HEAP_PIXELS)
#include <sys/mman.h>
#include <unistd.h>
#define ENGINE_MAPPED_PIXELS 1
#endif

namespace engine {

namespace {
std::atomic<uint64_t> nextTextureId{1};
std::atomic<Texture::DestroyObserver> destroyObserver{nullptr};
} // namespace

Texture::Texture() : id_(nextTextureId.fetch_add(1, std::memory_order_relaxed)) {}

Texture::~Texture() {
    if (DestroyObserver o = destroyObserver.load(std::memory_order_acquire)) o(id_);
}

void Texture::setDestroyObserver(DestroyObserver observer) {
    destroyObserver.store(observer, std::memory_order_release);
}

void Texture::fetchFromSource() const {
    PixelSource* source = source_;
    auto* self = const_cast<Texture*>(this);
    self->source_ = nullptr; // first, so that the source may read the texture's size
    if (!pixels_) return;
    if (self->shareable_) self->ownPixels();
    source->fetchPixels(*this, self->pixels_.get());
}

void logImageError(const std::string& line) {
    log("image", line);
}

namespace {

Texture* emptyTexture(const std::string& path) {
    Texture* t = Texture::create(0, 0);
    t->setPath(path);
    return t;
}

// --- pixel blocks ------------------------------------------------------------------------------

// What identifies a block of decoded pixels: the encoded bytes it came from (two independent
// 64-bit hashes and the length; the decoder is deterministic, so equal bytes give equal pixels).
struct ContentKey {
    uint64_t a, b;
    size_t size;
    bool operator==(const ContentKey&) const = default;
};
struct ContentKeyHash {
    size_t operator()(const ContentKey& k) const { return size_t(k.a); }
};

uint64_t rotl(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}
uint64_t finish(uint64_t h, uint64_t m) {
    h ^= h >> 33;
    h *= m;
    return h ^ (h >> 29);
}

ContentKey keyOf(const uint8_t* data, size_t size) {
    constexpr uint64_t kA = 0x9E3779B97F4A7C15ull, kB = 0xFF51AFD7ED558CCDull;
    uint64_t a = kA ^ size, b = kB + size;
    auto mix = [&](uint64_t w) {
        a = rotl(a ^ w, 31) * kA;
        b = (b + w) * kB;
        b ^= b >> 32;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        mix(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, data + i, size - i);
    mix(tail);
    return {finish(a, 0xC4CEB9FE1A85EC53ull), finish(b, 0x94D049BB133111EBull), size};
}

// Blocks decoded from files, by the bytes they came from, while some texture shows them. Never
// destroyed: a block freed at exit (a texture in a static) still finds it.
class SharedPixels {
public:
    struct Found {
        std::shared_ptr<uint8_t> pixels;
        int width = 0, height = 0;
    };
    Found find(const ContentKey& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = blocks_.find(key);
        if (it == blocks_.end()) return {};
        return {it->second.pixels.lock(), it->second.width, it->second.height};
    }
    void add(const ContentKey& key, const std::shared_ptr<uint8_t>& pixels, int width, int height) {
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_[key] = {pixels, pixels.get(), width, height};
    }
    // The block at `block` is going: no longer found by its bytes (unless already replaced).
    void forget(const ContentKey& key, const uint8_t* block) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = blocks_.find(key);
        if (it != blocks_.end() && it->second.block == block) blocks_.erase(it);
    }

private:
    struct Block {
        std::weak_ptr<uint8_t> pixels;
        const uint8_t* block;
        int width, height;
    };
    std::mutex mutex_;
    std::unordered_map<ContentKey, Block, ContentKeyHash> blocks_;
};

SharedPixels& sharedPixels() {
    static SharedPixels* shared = new SharedPixels;
    return *shared;
}

#ifdef ENGINE_MAPPED_PIXELS
// Pictures from this size on (four pages) that are clear on at least one page in kSparseShare
// are copied into a block mapped from the system, leaving out their clear pages: those take no
// memory, and the whole block goes back to the system when freed. Denser ones (an opaque
// background) stay where they were decoded: copying them would cost time and save nothing.
constexpr size_t kMappedBlockBytes = size_t(16) << 10;
constexpr size_t kSparseShare = 8;

size_t pageBytes() {
    static const size_t page = [] {
        long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? size_t(p) : size_t(4096);
    }();
    return page;
}
#endif

// Frees a block and, for one decoded from a file, makes it no longer found by its bytes.
struct FreeBlock {
    size_t size = 0;
    bool mapped = false;
    std::vector<uint8_t>* held = nullptr; // the block is this vector's bytes
    bool keyed = false;
    ContentKey key{};
    void operator()(uint8_t* p) const {
        if (keyed) sharedPixels().forget(key, p);
        if (held) {
            delete held;
            return;
        }
#ifdef ENGINE_MAPPED_PIXELS
        if (mapped) {
            munmap(p, size);
            return;
        }
#endif
        std::free(p);
    }
};

FreeBlock freeing(size_t size, const ContentKey* key) {
    FreeBlock f;
    f.size = size;
    f.keyed = key != nullptr;
    if (key) f.key = *key;
    return f;
}

// A new block of `size` zero bytes (std::bad_alloc when there is no memory, as a vector would).
std::shared_ptr<uint8_t> newBlock(size_t size) {
    auto* p = static_cast<uint8_t*>(std::calloc(size, 1));
    if (!p) throw std::bad_alloc();
    return std::shared_ptr<uint8_t>(p, freeing(size, nullptr));
}

#ifdef ENGINE_MAPPED_PIXELS
bool allZero(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        uint64_t w[8];
        std::memcpy(w, p + i, 64);
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0) return false;
    }
    for (; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// `size` bytes of `from` in a new mapped block, its all-zero pages left untouched; nullptr when
// the system gives no mapping.
std::shared_ptr<uint8_t> sparseCopy(const uint8_t* from, size_t size, const ContentKey* key) {
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    // A huge page would be filled whole at the first write anywhere in it.
    madvise(m, size, MADV_NOHUGEPAGE);
    auto* block = static_cast<uint8_t*>(m);
    const size_t page = pageBytes();
    for (size_t at = 0; at < size; at += page) {
        const size_t n = std::min(page, size - at);
        if (!allZero(from + at, n)) std::memcpy(block + at, from + at, n);
    }
    FreeBlock f = freeing(size, key);
    f.mapped = true;
    return std::shared_ptr<uint8_t>(block, f);
}

bool sparse(const std::vector<uint8_t>& rgba) {
    if (rgba.size() < kMappedBlockBytes) return false;
    const size_t page = pageBytes(), pages = rgba.size() / page;
    size_t clear = 0;
    for (size_t i = 0; i < pages && clear * kSparseShare < pages; ++i)
        clear += allZero(rgba.data() + i * page, page);
    return clear * kSparseShare >= pages;
}
#endif

// The block for pixels made elsewhere: the vector itself, or a sparse copy of it.
std::shared_ptr<uint8_t> blockOf(std::vector<uint8_t>&& rgba, const ContentKey* key = nullptr) {
#ifdef ENGINE_MAPPED_PIXELS
    if (sparse(rgba))
        if (auto block = sparseCopy(rgba.data(), rgba.size(), key)) return block;
#endif
    auto* held = new std::vector<uint8_t>(std::move(rgba));
    FreeBlock f = freeing(held->size(), key);
    f.held = held;
    return std::shared_ptr<uint8_t>(held->data(), f);
}

} // namespace

Texture* Texture::create(int width, int height) {
    Texture* t = autoreleased(new (std::nothrow) Texture());
    if (!t) return nullptr;
    if (width > 0 && height > 0) {
        t->width_ = width;
        t->height_ = height;
        t->byteSize_ = size_t(width) * height * 4;
        t->pixels_ = newBlock(t->byteSize_);
    }
    return t;
}

Texture* Texture::createWithPixels(int width, int height, std::vector<uint8_t> rgba) {
    Texture* t = autoreleased(new (std::nothrow) Texture());
    if (!t) return nullptr;
    if (width > 0 && height > 0 && rgba.size() == size_t(width) * height * 4) {
        t->width_ = width;
        t->height_ = height;
        t->byteSize_ = rgba.size();
        t->pixels_ = blockOf(std::move(rgba));
    }
    return t;
}

Texture* Texture::createFromEncoded(const uint8_t* data, size_t size, const std::string& name) {
    const ContentKey key = keyOf(data, size);
    SharedPixels::Found same = sharedPixels().find(key);
    if (!same.pixels) {
        Image image;
        std::string error;
        if (!decodeImage(data, size, image, error, kMaxPictureSide)) {
            logImageError("cannot load picture " + name + ": " + error);
            return emptyTexture(name);
        }
        same = {blockOf(std::move(image.rgba), &key), image.width, image.height};
        sharedPixels().add(key, same.pixels, same.width, same.height);
    }
    Texture* t = autoreleased(new (std::nothrow) Texture());
    if (!t) return nullptr;
    t->width_ = same.width;
    t->height_ = same.height;
    t->byteSize_ = size_t(same.width) * same.height * 4;
    t->pixels_ = std::move(same.pixels);
    t->shareable_ = true;
    t->setPath(name);
    return t;
}

void Texture::ownPixels() {
    shareable_ = false;
    if (pixels_) pixels_ = blockOf(std::vector<uint8_t>(pixels_.get(), pixels_.get() + byteSize_));
}

Texture* Texture::createFromFile(const std::string& fullPath) {
    std::vector<unsigned char> bytes;
    // Preset for the empty path, where the short-circuit below means readFile() is not called to
    // give a reason.
    std::string reason = "no file name";
    if (fullPath.empty() || !readFile(fullPath, bytes, kMaxPictureFileBytes, reason)) {
        logImageError("cannot load picture " + fullPath + ": " + reason);
        return emptyTexture(fullPath);
    }
    return createFromEncoded(bytes.data(), bytes.size(), fullPath);
}

bool Texture::isOpaque() const {
    if (opaque_ == Opaque::Unknown) {
        bool all = !empty() && !neverOpaque_;
        const uint8_t* px = all ? data() : nullptr;
        for (size_t i = 3; all && i < byteSize_; i += 4) all = px[i] == 255;
        opaque_ = all ? Opaque::Yes : Opaque::No;
    }
    return opaque_ == Opaque::Yes;
}

const std::vector<Texture::RowSpan>& Texture::rowSpans() const {
    if (!spansKnown_) {
        // Starts with empty spans, last before first. For width 4 the opaque length compares as -1
        // - 4 = -5, so even a run of one texel (difference 0) replaces it.
        spans_.assign(size_t(height_), RowSpan{width_, -1, width_, -1});
        const uint8_t* px = data();
        for (int y = 0; y < height_; ++y) {
            const uint8_t* row = px + size_t(y) * width_ * 4;
            const uint32_t* texels = pixels() + size_t(y) * width_;
            RowSpan& s = spans_[size_t(y)];
            int first = 0, last = width_ - 1;
            while (first <= last && texels[first] == 0) ++first;
            while (last >= first && texels[last] == 0) --last;
            // A row of nothing but zero texels ends with first = width and last = width - 1, so an
            // empty row is recognised by last < first.
            s.first = first, s.last = last;
            if (neverOpaque_) continue;
            for (int x = first; x <= last;) { // the widest run of alpha 255
                if (row[size_t(x) * 4 + 3] != 255) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end + 1 <= last && row[size_t(end + 1) * 4 + 3] == 255) ++end;
                // Strictly greater, so the leftmost of equally wide runs is kept: alphas 255 255 0
                // 255 255 give texels 0 to 1.
                if (end - x > s.opaqueLast - s.opaqueFirst) s.opaqueFirst = x, s.opaqueLast = end;
                x = end + 1;
            }
        }
        spansKnown_ = true;
    }
    return spans_;
}

// --- cache -------------------------------------------------------------------------------------

PixelRows bottomFirstRows(const Texture& texture) {
    if (texture.empty()) return {};
    const ptrdiff_t stride = ptrdiff_t(texture.width()) * 4;
    // Points at the last row and steps backwards: for 3 x 2 texels the stride is 12 bytes, so the
    // rows are read from offset 12, then 0.
    return {texture.data() + stride * (texture.height() - 1), texture.width(), texture.height(),
            -stride};
}

namespace detail {
ENGINE_CONTEXT_PIECE(TextureCache)
} // namespace detail

TextureCache& TextureCache::instance() {
    return context().textures.get();
}

TextureCache::~TextureCache() {
    removeAllTextures();
}

Texture* TextureCache::addImage(const std::string& name) {
    std::string path = fullPathForFile(name);
    if (path.empty()) {
        logImageError("cannot load picture " + name + ": file not found");
        return emptyTexture(name);
    }
    if (auto it = textures_.find(path); it != textures_.end()) return it->second.texture;
    if (auto it = failed_.find(path); it != failed_.end()) {
        if (it->second == fileStamp(path)) return emptyTexture(path); // logged when it failed
        failed_.erase(it);
    }
    FileStamp stamp = fileStamp(path);
    Texture* t = Texture::createFromFile(path);
    if (t->empty()) {
        failed_[path] = stamp;
        return t;
    }
    // A block already cached under another name (the same picture saved twice) adds nothing.
    auto adds = [&] { return blockUsers_.count(t->data()) ? size_t(0) : t->byteSize(); };
    if (bytes_ + adds() > budget_) removeUnusedTextures();
    if (bytes_ + adds() > budget_) {
        logImageError("cannot load picture " + path + ": the texture budget of " +
                      std::to_string(budget_) + " bytes is used up (" + std::to_string(bytes_) +
                      " held, this one needs " + std::to_string(t->byteSize()) + ")");
        return emptyTexture(path);
    }
    t->retain();
    Entry e{t, t->data()};
    textures_.emplace(path, e);
    count(e, +1);
    return t;
}

Texture* TextureCache::find(const std::string& name) const {
    std::string path = fullPathForFile(name);
    auto it = textures_.find(path.empty() ? name : path);
    return it == textures_.end() ? nullptr : it->second.texture;
}

void TextureCache::count(const Entry& e, int users) {
    int& n = blockUsers_[e.block];
    if (n == 0) bytes_ += e.texture->byteSize();
    n += users;
    if (n == 0) {
        bytes_ -= e.texture->byteSize();
        blockUsers_.erase(e.block);
    }
}

void TextureCache::drop(std::unordered_map<std::string, Entry>::iterator it) {
    Entry e = it->second;
    textures_.erase(it);
    count(e, -1);
    e.texture->release();
}

void TextureCache::removeAllTextures() {
    while (!textures_.empty()) drop(textures_.begin());
}

void TextureCache::reset() {
    removeAllTextures();
    failed_.clear();
    budget_ = kTextureBudgetBytes;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        auto next = std::next(it);
        if (it->second.texture->referenceCount() == 1) drop(it);
        it = next;
    }
}

} // namespace engine
