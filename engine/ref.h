// Intrusive reference counting with an autorelease pool.
//
// Ownership rules:
//  - `create()` factories return an object whose count is 1 and that sits in the autorelease
//    pool; the pool drops that reference when it drains at the end of the frame. Whoever keeps
//    the object beyond the frame retains it (parents retain children, RefList retains members,
//    Ptr<T> retains its pointee).
//  - Plain `T*` fields are non-owning references: valid while something else holds the object.
#pragma once

#include "engine/check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref() = default;

    void retain() { ++refCount_; }
    // Deletes the object when the last reference goes. Releasing one that has none left (its
    // destructor is running) is a misuse (engine/check.h) and does nothing.
    void release() {
        if (ENGINE_MISUSE(refCount_ == 0,
                          "cannot release %s: it has no references left and is being destroyed; "
                          "release only the references you retained or created",
                          typeName(*this).c_str()))
            return;
        if (--refCount_ == 0) delete this;
    }
    // Hands one reference to the current autorelease pool; returns this for chaining.
    Ref* autorelease();
    uint32_t referenceCount() const { return refCount_; }

private:
    uint32_t refCount_ = 1;
};

// Holds references until drain(); the director drains it at the end of every frame.
class AutoreleasePool {
public:
    static AutoreleasePool& current();
    void add(Ref* object) { objects_.push_back(object); }
    // Releases every pooled reference; objects added while draining are released too.
    void drain();
    size_t size() const { return objects_.size(); }
    ~AutoreleasePool() { drain(); }

private:
    std::vector<Ref*> objects_;
};

inline Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

// The one creation path. Every factory makes its object with `new (std::nothrow)` and hands it
// over here (nodes go through initialised() in node.h, which runs init() first): the object is
// autoreleased, and a failed allocation gives nullptr, so a caller's null check means something.
template <class T> T* autoreleased(T* t) {
    if (t) t->autorelease();
    return t;
}

// Owning smart pointer: retains on copy/assign, releases on reset/destruction.
template <class T> class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    Ptr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    Ptr(const Ptr& o) : Ptr(o.p_) {}
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U> Ptr(const Ptr<U>& o) : Ptr(o.get()) {}
    ~Ptr() { reset(); }
    Ptr& operator=(Ptr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->release();
    }
    // Takes over a reference the caller already owns (no extra retain).
    static Ptr adopt(T* p) {
        Ptr r;
        r.p_ = p;
        return r;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ptr& o) const { return p_ == o.p_; }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

// A list that retains its members (the game's "reference-counted lists" of sprites). Pushing or
// inserting nullptr is a misuse (engine/check.h) and adds nothing.
template <class T> class RefList {
public:
    RefList() = default;
    RefList(const RefList& o) : items_(o.items_) {
        for (T* t : items_) t->retain();
    }
    RefList& operator=(const RefList& o) {
        RefList copy(o);
        std::swap(items_, copy.items_);
        return *this;
    }
    ~RefList() { clear(); }

    void pushBack(T* t) {
        if (ENGINE_MISUSE(!t,
                          "cannot push nullptr onto a RefList<%s>: it holds objects only; check "
                          "the result of the factory before adding it",
                          typeName(typeid(T)).c_str()))
            return;
        t->retain();
        items_.push_back(t);
    }
    void insert(size_t index, T* t) {
        if (ENGINE_MISUSE(!t,
                          "cannot insert nullptr into a RefList<%s>: it holds objects only; "
                          "check the result of the factory before adding it",
                          typeName(typeid(T)).c_str()))
            return;
        t->retain();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())),
                      t);
    }
    // Removes the first occurrence; false when absent.
    bool erase(T* t) {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == t) {
                eraseAt(i);
                return true;
            }
        return false;
    }
    void eraseAt(size_t i) {
        if (i >= items_.size()) return;
        T* t = items_[i];
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        t->release();
    }
    void clear() {
        std::vector<T*> old;
        std::swap(old, items_);
        for (T* t : old) t->release();
    }
    bool contains(const T* t) const {
        for (T* i : items_)
            if (i == t) return true;
        return false;
    }
    T* at(size_t i) const { return i < items_.size() ? items_[i] : nullptr; }
    T* operator[](size_t i) const { return items_[i]; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T*> items_;
};

} // namespace engine
