#pragma once
// Data handlers turn a file's bytes into one kind of resource. A data store calls `loadFromBytes` on a
// cache miss and `reuse` on a hit; kind-specific options (texture flags and the like) are set on the
// handler by the caller before the load.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace data {

class ZorDataHandler {
public:
    // Makes the resource from the bytes. The handler must not keep `bytes`: the store frees or keeps the
    // buffer as it likes. On failure appends a reason to `error` and returns false.
    virtual bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) = 0;
    // Called when a store serves a request from its cache.
    virtual bool reuse(void* resource, std::string& error);
    // Turns a resource back into bytes (a new[] buffer the caller owns).
    virtual bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) = 0;
    // Slot 3 of the interface: an operation no handler ever implemented, kept so the operations keep
    // their places. Every handler answers false.
    virtual bool reserved3();
    virtual ~ZorDataHandler() = default;

    // ---- live reload of loose demos ----

    // A handler with this one's load options, for loading the file again when it changes on disk; null
    // for kinds whose objects are not swapped while the demo plays.
    virtual std::unique_ptr<ZorDataHandler> cloneForReload() const { return nullptr; }
    // The other files the last load read (an effect's #includes), as store names: a change to any of
    // them reloads the resource too.
    virtual std::vector<std::string> alsoRead() const { return {}; }
    // Whether `resource` (made by this kind) may be replaced now; false with the reason appended to
    // `error` while something holds into its insides (a mesh's vertices locked by a script).
    virtual bool replaceable(void* /*resource*/, std::string& /*error*/) const { return true; }
    // What `replacement` keeps of `old` (which it is about to replace in every handle): an effect, the
    // values scripts set. `old` may be null (a file that never loaded).
    virtual void takeOver(void* /*old*/, void* /*replacement*/) const {}
};

// A copy of the file's bytes in a new[] buffer, which the handler also remembers in `data` and `size`.
class ZorDataHandler_Raw : public ZorDataHandler {
public:
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;

    char* data = nullptr;
    int32_t size = 0;
};

// The file's text in a new[] buffer of max(65536, 2 x size) bytes, NUL-terminated after the text, so
// callers can append to it in place.
class ZorDataHandler_Text : public ZorDataHandler {
public:
    static constexpr int32_t kMinimumBuffer = 65536;

    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override;
    // Gives the text up to its terminator; `size` is ignored.
    bool save(void* resource, int32_t size, char** bytes, int32_t* outSize, std::string& error) override;

    // The buffer length the handler allocates for a file of `size` bytes.
    static int64_t bufferSize(int32_t size);
};

}  // namespace data
