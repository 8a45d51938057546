#include "engine/texture.h"

#include "engine/files.h"
#include "engine/image.h"
#include "engine/log.h"

#include "engine/picture_io.h"
#include <atomic>
#include <filesystem>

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
    if (!rgba_.empty()) source->fetchPixels(*this, self->rgba_.data());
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

} // namespace

Texture* Texture::create(int width, int height) {
    Texture* t = autoreleased(new (std::nothrow) Texture());
    if (!t) return nullptr;
    if (width > 0 && height > 0) {
        t->width_ = width;
        t->height_ = height;
        t->rgba_.assign(size_t(width) * height * 4, 0);
    }
    return t;
}

Texture* Texture::createWithPixels(int width, int height, std::vector<uint8_t> rgba) {
    Texture* t = autoreleased(new (std::nothrow) Texture());
    if (!t) return nullptr;
    if (width > 0 && height > 0 && rgba.size() == size_t(width) * height * 4) {
        t->width_ = width;
        t->height_ = height;
        t->rgba_ = std::move(rgba);
    }
    return t;
}

Texture* Texture::createFromEncoded(const uint8_t* data, size_t size, const std::string& name) {
    Image image;
    std::string error;
    if (!decodeImage(data, size, image, error, kMaxPictureSide)) {
        logImageError("cannot load picture " + name + ": " + error);
        return emptyTexture(name);
    }
    Texture* t = createWithPixels(image.width, image.height, std::move(image.rgba));
    t->setPath(name);
    return t;
}

Texture* Texture::createFromFile(const std::string& fullPath) {
    std::vector<unsigned char> bytes;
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
        for (size_t i = 3; all && i < rgba_.size(); i += 4) all = px[i] == 255;
        opaque_ = all ? Opaque::Yes : Opaque::No;
    }
    return opaque_ == Opaque::Yes;
}

const std::vector<Texture::RowSpan>& Texture::rowSpans() const {
    if (!spansKnown_) {
        spans_.assign(size_t(height_), RowSpan{width_, -1, width_, -1});
        const uint8_t* px = data();
        for (int y = 0; y < height_; ++y) {
            const uint8_t* row = px + size_t(y) * width_ * 4;
            const uint32_t* texels = pixels() + size_t(y) * width_;
            RowSpan& s = spans_[size_t(y)];
            int first = 0, last = width_ - 1;
            while (first <= last && texels[first] == 0) ++first;
            while (last >= first && texels[last] == 0) --last;
            s.first = first, s.last = last;
            if (neverOpaque_) continue;
            for (int x = first; x <= last;) { // the widest run of alpha 255
                if (row[size_t(x) * 4 + 3] != 255) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end + 1 <= last && row[size_t(end + 1) * 4 + 3] == 255) ++end;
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
    return {texture.data() + stride * (texture.height() - 1), texture.width(), texture.height(),
            -stride};
}

TextureCache& TextureCache::instance() {
    static TextureCache cache;
    return cache;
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
    if (auto it = textures_.find(path); it != textures_.end()) return it->second;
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
    if (bytes_ + t->byteSize() > budget_) removeUnusedTextures();
    if (bytes_ + t->byteSize() > budget_) {
        logImageError("cannot load picture " + path + ": the texture budget of " +
                      std::to_string(budget_) + " bytes is used up (" + std::to_string(bytes_) +
                      " held, this one needs " + std::to_string(t->byteSize()) + ")");
        return emptyTexture(path);
    }
    t->retain();
    textures_.emplace(path, t);
    bytes_ += t->byteSize();
    return t;
}

Texture* TextureCache::find(const std::string& name) const {
    std::string path = fullPathForFile(name);
    auto it = textures_.find(path.empty() ? name : path);
    return it == textures_.end() ? nullptr : it->second;
}

void TextureCache::removeAllTextures() {
    auto old = std::move(textures_);
    textures_.clear();
    bytes_ = 0;
    for (auto& [path, t] : old) t->release();
}

void TextureCache::reset() {
    removeAllTextures();
    failed_.clear();
    budget_ = kTextureBudgetBytes;
}

void TextureCache::removeUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second->referenceCount() == 1) {
            bytes_ -= it->second->byteSize();
            it->second->release();
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
