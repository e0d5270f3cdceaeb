#pragma once
// The data store: every file the engine reads after start-up is loaded by name through one store, which
// converts the bytes with a data handler and caches the resource under a normalised key, so a second
// request shares the resource instead of reading and converting the file again.
//
// `scriptDir`: a script's loads name files relative to its own scriplet. The caller passes the folder of
// the scriplet asking (up to and including its last '\'); the player's own loads (descriptions,
// scriplets, the splash and loader pictures) pass nothing and name files from the root.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/data_handler.h"
#include "data/demo_folder.h"
#include "data/smart_pointer.h"
#include "data/write_folder.h"

namespace data {

class ZorDatabase {
public:
    // Load flag: a resource of the caller's own, never shared with another request.
    static constexpr int32_t uniqueInstance = 2;

    virtual ~ZorDatabase();
    // Slot 1 of the interface: an operation neither store ever implemented. It stays so that the
    // operations keep their places (stores written against the interface override by slot), and
    // succeeds without doing anything.
    virtual bool reserved1(int32_t, int32_t, int32_t, int32_t) { return true; }
    // Whether the cache holds an entry for `name`.
    virtual bool isCached(const std::string& name, const std::string& scriptDir = {}) const = 0;
    // Fills `handle` with the resource of `name`, from the cache or by reading and converting the file.
    // Appends the reason to `error` (never clears it) when it fails; the handle is then left as it was.
    virtual bool loadResource(const std::string& name, ZorDataHandler& handler,
                              ZorSmartPointerAbstract& handle, int32_t flags, std::string& error,
                              const std::string& scriptDir = {}, bool* wasCached = nullptr);
    // Byte count of the file, 0 when it is not found.
    virtual int32_t fileSize(const std::string& name, const std::string& scriptDir = {}) = 0;
    // Slot 5, kept for the same reason as slot 1.
    virtual bool reserved5(int32_t, int32_t, int32_t) { return true; }
    // Drops every cache entry that only the cache still uses.
    virtual bool purgeUnused();

    // The key `name` is cached under.
    virtual std::string cacheKey(const std::string& name, const std::string& scriptDir = {}) const = 0;

    // ---- the demo's files outside the store ----

    // The folder of the file system the demo reads from: a loose demo's folder (the directory store
    // reads every file there), or the folder a package lies in. Set by the shell.
    DemoFolder& demoFolder() { return demoFolder_; }
    // The one folder the demo's scripts write into. Set by the shell.
    WriteFolder& writeFolder() { return writeFolder_; }
    // Reads a file the demo names on the file system on purpose (fonts, PRT and baked files): first
    // among the files the demo wrote itself, then in the demo's folder; never outside them. Appends
    // "name (reason)" to `error` when it fails.
    bool readDemoFile(const std::string& name, std::vector<char>& bytes, std::string& error);
    // The only way a script writes a file: `size` bytes as `name` below the write folder. Appends
    // "name (reason)" to `error` when it fails.
    bool writeDemoFile(const std::string& name, const void* bytes, size_t size, std::string& error);
    size_t cacheSize() const { return cache_.size(); }

    // ---- live reload of loose demos ----

    // A cached resource that can be loaded again in place: its cache key and the files it was made
    // from (the file it was loaded as first, then what its handler read beside it), as store names.
    struct ReloadableResource {
        std::string key;
        std::vector<std::string> files;
    };
    // The shared resources whose handler can load them again (textures, effects, meshes); a unique
    // instance is its holder's own copy and is left as it is.
    std::vector<ReloadableResource> reloadableResources() const;
    // Reads the files of the resource cached under `key` again and puts the new object into every
    // handle that holds the old one (the old one is released). When the file cannot be read or does not
    // load (a picture that does not decode, an effect that does not compile...), every handle keeps the
    // old object and the reason is appended to `error`.
    bool reloadResource(const std::string& key, std::string& error);
    // Forgets every cached byte buffer (description and scriplet texts), so the next load of one reads
    // its file again; whoever holds one keeps its bytes.
    void forgetCachedBytes();
    // Moves whenever the cache gains, loses or reloads an entry: the watcher of a loose demo looks at
    // reloadableResources() again only then.
    uint64_t changeCount() const { return changeCount_; }

    struct CacheEntry {
        std::unique_ptr<ZorSmartPointerAbstract> cachedHandle;  // null for uniqueInstance loads
        void* object = nullptr;
        int32_t size = 0;
        int32_t refCount = 0;  // every handle of the resource counts here
        // What loading it again needs: the name it was read as and a handler with the same options
        // (null for kinds that are not reloaded), and the other files the load read.
        std::string readName;
        std::unique_ptr<ZorDataHandler> reloader;
        std::vector<std::string> alsoRead;
    };

protected:
    // The bytes of `name` (cache key `key`) after a cache miss. The view must stay valid until the handler
    // has run; `storage` is there to own a buffer for that long. An unreadable name appends the reason to
    // `error` and returns false.
    virtual bool readBytes(const std::string& name, const std::string& key, std::unique_ptr<char[]>& storage,
                           const char*& bytes, int32_t& size, std::string& error) = 0;

    const CacheEntry* findEntry(const std::string& key) const;

private:
    bool shareCached(CacheEntry& entry, const std::string& key, ZorDataHandler& handler,
                     ZorSmartPointerAbstract& handle, std::string& error);
    void eraseEntry(std::map<std::string, std::unique_ptr<CacheEntry>>::iterator it);

    std::map<std::string, std::unique_ptr<CacheEntry>> cache_;
    int32_t uniqueCounter_ = 0;
    uint64_t changeCount_ = 0;
    DemoFolder demoFolder_;
    WriteFolder writeFolder_;
};

}  // namespace data
