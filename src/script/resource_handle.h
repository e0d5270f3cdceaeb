#pragma once
// The C++ side of the script's resource handle types (texture, mesh, physObject, ...): one copyable
// value holding any typed resource handle. Scripts copy these freely; every copy shares the resource
// through the handle's count, and the last one releases it.
//
// The subsystem that owns a resource kind registers its script type with registerHandleType and reads or
// fills the values with `as<Handle>()` and `assign`, where Handle is its data::ZorSmartPointer instantiation.

#include <memory>

#include "data/smart_pointer.h"
#include "script/registrar.h"

namespace script {

class ResourceHandle {
public:
    ResourceHandle() = default;
    ResourceHandle(const ResourceHandle& other) : handle_(other.handle_ ? other.handle_->clone() : nullptr) {}
    ResourceHandle& operator=(const ResourceHandle& other) {
        if (this != &other) handle_.reset(other.handle_ ? other.handle_->clone() : nullptr);
        return *this;
    }

    // Shares the resource of a typed handle.
    template <class Handle>
    void assign(const Handle& typed) {
        handle_.reset(typed.clone());
    }
    // The typed handle, or null when empty or holding another kind of resource.
    template <class Handle>
    Handle* as() const {
        return dynamic_cast<Handle*>(handle_.get());
    }
    // A copy of the typed handle, sharing the resource; an empty handle when empty or of another kind.
    template <class Handle>
    Handle copyAs() const {
        const Handle* typed = as<Handle>();
        return typed ? *typed : Handle{};
    }
    // The resource itself; null for an empty handle (script operations on it do nothing).
    void* resource() const { return handle_ ? handle_->getResource() : nullptr; }
    bool empty() const { return resource() == nullptr; }
    void reset() { handle_.reset(); }

private:
    std::unique_ptr<data::ZorSmartPointerAbstract> handle_;
};

// Registers `name` as a value type holding a ResourceHandle: empty when constructed, shared on copy.
void registerHandleType(Registrar& r, const char* name);

}  // namespace script
