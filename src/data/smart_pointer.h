#pragma once
// Reference-counted resource handles.
//
// Every engine resource that crosses a subsystem or script boundary is held through a handle. All handles
// of one resource share a holder cell (the resource pointer) and a count cell. For resources loaded through
// a data store the count cell is the store's cache entry, so the store can tell which resources only it
// still uses; for resources created directly the count cell is allocated by `create` and freed by the last
// release.
//
// The store fills and shares handles without knowing their resource type, through the abstract base.

#include <cstdint>
#include <string>
#include <utility>

namespace data {

class ZorSmartPointerAbstract {
public:
    virtual ~ZorSmartPointerAbstract() = default;
    // Shares the other handle's resource. False (and this handle left as it was) when the other handle
    // holds another kind of resource.
    virtual bool assignFrom(const ZorSmartPointerAbstract& other) = 0;
    // Makes this empty handle the first holder of `resource`; adds one to `*count`.
    virtual void init(void* resource, int32_t* count, bool owns) = 0;
    // A new heap handle sharing this handle's resource (count + 1).
    virtual ZorSmartPointerAbstract* clone() const = 0;
    // The kind name of the handle ("Texture", "Mesh", ..., "Undefined", "Data").
    virtual void typeName(std::string& out) const = 0;
    // The resource, untyped; null for an empty handle.
    virtual void* getResource() const = 0;
    // Puts `resource` in the place of the current one for every handle sharing it (live reload: whoever
    // holds the handle sees the new object from then on) and destroys the old one as its last owning
    // release would. False when this handle has no shared cell to put it in; `resource` is then
    // destroyed instead, so it is never lost track of.
    virtual bool replaceResource(void* resource) = 0;
};

// ---- destruction policies: what the last release of an owning handle does to the resource ----

template <class T>
struct DXReleaseDestruct {
    static void destroy(T* resource) {
        if (resource) resource->Release();
    }
};

template <class T>
struct DeleteDestruct {
    static void destroy(T* resource) { delete resource; }
};

template <class T>
struct NullDestruct {
    // The resource belongs to someone else.
    static void destroy(T*) {}
};

// ---- kind names ----

struct TextureNameFunctor {
    static const char* name() { return "Texture"; }
};
struct CubeTextureNameFunctor {
    static const char* name() { return "Texture"; }
};
struct VolumeTextureNameFunctor {
    static const char* name() { return "Texture"; }
};
struct SurfaceNameFunctor {
    static const char* name() { return "Surface"; }
};
struct EffectNameFunctor {
    static const char* name() { return "Effect"; }
};
struct MeshNameFunctor {
    static const char* name() { return "Mesh"; }
};
struct SkinnedMeshNameFunctor {
    static const char* name() { return "SkinnedMesh"; }
};
struct CSGMeshNameFunctor {
    static const char* name() { return "CSGMesh"; }
};
struct TypeNameFunctor {
    static const char* name() { return "Undefined"; }
};

// Shared bookkeeping of the two handle templates: the count cell and whether the last release frees it.
namespace detail {
struct CountCell {
    int32_t* count = nullptr;
    // True when the cell was allocated for a directly created resource (not a store's cache entry).
    bool freesCount = false;

    void addRef() const {
        if (count) ++*count;
    }
    // Drops one share; true when it was the last.
    bool dropRef() const { return count && --*count <= 0; }
};
}  // namespace detail

template <class T, class Destruct = DeleteDestruct<T>, class NameFunctor = TypeNameFunctor>
class ZorSmartPointer : public ZorSmartPointerAbstract {
public:
    ZorSmartPointer() = default;
    ZorSmartPointer(const ZorSmartPointer& other)
        : holder_(other.holder_), cell_(other.cell_), owns_(other.owns_) {
        cell_.addRef();
    }
    ZorSmartPointer& operator=(const ZorSmartPointer& other) {
        if (holder_ == other.holder_) return *this;
        release();
        holder_ = other.holder_;
        cell_ = other.cell_;
        owns_ = other.owns_;
        cell_.addRef();
        return *this;
    }
    ~ZorSmartPointer() override { release(); }

    // A handle on a resource created directly (not loaded through a store): count 1, owning.
    static ZorSmartPointer create(T* resource) {
        ZorSmartPointer handle;
        handle.init(resource, new int32_t(0), true);
        handle.cell_.freesCount = true;
        return handle;
    }

    T* get() const { return holder_ ? *holder_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return holder_ == nullptr; }
    // The shared count; 0 for an empty handle.
    int32_t count() const { return cell_.count ? *cell_.count : 0; }
    bool owns() const { return owns_; }

    // Lets this handle's share go; the last owning release destroys the resource.
    void release() {
        if (cell_.dropRef()) {
            if (owns_) Destruct::destroy(get());
            delete holder_;
            if (cell_.freesCount) delete cell_.count;
        }
        holder_ = nullptr;
        cell_ = {};
        owns_ = false;
    }

    bool assignFrom(const ZorSmartPointerAbstract& other) override {
        auto* same = dynamic_cast<const ZorSmartPointer*>(&other);
        if (!same) return false;
        *this = *same;
        return true;
    }
    void init(void* resource, int32_t* count, bool owns) override {
        release();
        holder_ = new T*(static_cast<T*>(resource));
        cell_ = {count, false};
        owns_ = owns;
        cell_.addRef();
    }
    ZorSmartPointerAbstract* clone() const override { return new ZorSmartPointer(*this); }
    void typeName(std::string& out) const override { out = NameFunctor::name(); }
    void* getResource() const override { return const_cast<void*>(static_cast<const void*>(get())); }
    bool replaceResource(void* resource) override {
        T* replacement = static_cast<T*>(resource);
        if (!holder_) {
            Destruct::destroy(replacement);
            return false;
        }
        T* old = *holder_;
        *holder_ = replacement;
        if (owns_) Destruct::destroy(old);
        return true;
    }

private:
    T** holder_ = nullptr;
    data::detail::CountCell cell_;
    bool owns_ = false;
};

template <class T>
class ZorSmartPointerTyped;

// A slimmer handle on a byte array: no holder cell, the last release frees the bytes with delete[].
template <>
class ZorSmartPointerTyped<char> : public ZorSmartPointerAbstract {
public:
    ZorSmartPointerTyped() = default;
    ZorSmartPointerTyped(const ZorSmartPointerTyped& other) : data_(other.data_), cell_(other.cell_) {
        cell_.addRef();
    }
    ZorSmartPointerTyped& operator=(const ZorSmartPointerTyped& other) {
        if (data_ == other.data_ && cell_.count == other.cell_.count) return *this;
        release();
        data_ = other.data_;
        cell_ = other.cell_;
        cell_.addRef();
        return *this;
    }
    ~ZorSmartPointerTyped() override { release(); }

    // A handle on a byte array created directly: count 1.
    static ZorSmartPointerTyped create(char* bytes) {
        ZorSmartPointerTyped handle;
        handle.init(bytes, new int32_t(0), true);
        handle.cell_.freesCount = true;
        return handle;
    }

    char* get() const { return data_; }
    int32_t count() const { return cell_.count ? *cell_.count : 0; }
    bool empty() const { return cell_.count == nullptr; }

    void release() {
        if (cell_.dropRef()) {
            delete[] data_;
            if (cell_.freesCount) delete cell_.count;
        }
        data_ = nullptr;
        cell_ = {};
    }

    bool assignFrom(const ZorSmartPointerAbstract& other) override {
        auto* same = dynamic_cast<const ZorSmartPointerTyped*>(&other);
        if (!same) return false;
        *this = *same;
        return true;
    }
    // The owning flag is ignored: byte arrays are always freed by the last release.
    void init(void* resource, int32_t* count, bool /*owns*/) override {
        release();
        data_ = static_cast<char*>(resource);
        cell_ = {count, false};
        cell_.addRef();
    }
    ZorSmartPointerAbstract* clone() const override { return new ZorSmartPointerTyped(*this); }
    void typeName(std::string& out) const override { out = "Data"; }
    void* getResource() const override { return data_; }
    // Every handle keeps its own pointer to the bytes: there is no shared cell to swap them in.
    bool replaceResource(void* resource) override {
        delete[] static_cast<char*>(resource);
        return false;
    }

private:
    char* data_ = nullptr;
    data::detail::CountCell cell_;
};

}  // namespace data
