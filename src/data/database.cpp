#include "data/database.h"

#include <vector>

namespace data {

namespace {
// Entries whose resource is still held by handles outside the store when the store goes away. Their
// count cells must outlive the store, or those handles would count in freed memory; they live on here
// until the process ends.
std::vector<std::unique_ptr<ZorDatabase::CacheEntry>>& orphanedEntries() {
    static std::vector<std::unique_ptr<ZorDatabase::CacheEntry>> orphans;
    return orphans;
}
}  // namespace

ZorDatabase::~ZorDatabase() {
    while (!cache_.empty()) eraseEntry(cache_.begin());
}

const ZorDatabase::CacheEntry* ZorDatabase::findEntry(const std::string& key) const {
    auto it = cache_.find(key);
    return it == cache_.end() ? nullptr : it->second.get();
}

bool ZorDatabase::loadResource(const std::string& name, ZorDataHandler& handler,
                               ZorSmartPointerAbstract& handle, int32_t flags, std::string& error,
                               const std::string& scriptDir, bool* wasCached) {
    const std::string key = cacheKey(name, scriptDir);
    if (auto it = cache_.find(key); it != cache_.end()) {
        if (wasCached) *wasCached = true;
        return shareCached(*it->second, key, handler, handle, error);
    }
    if (wasCached) *wasCached = false;

    std::unique_ptr<char[]> storage;
    const char* bytes = nullptr;
    int32_t size = 0;
    if (!readBytes(name, key, storage, bytes, size, error)) return false;

    void* resource = nullptr;
    if (!handler.loadFromBytes(bytes, size, &resource, error)) return false;

    const bool unique = (flags & uniqueInstance) != 0;
    std::string entryKey = unique ? key + "_" + std::to_string(uniqueCounter_++) : key;
    auto entry = std::make_unique<CacheEntry>();
    handle.init(resource, &entry->refCount, true);
    if (!unique) entry->cachedHandle.reset(handle.clone());
    entry->object = resource;
    entry->size = size;
    if (!unique) {
        entry->readName = name;
        entry->reloader = handler.cloneForReload();
        entry->alsoRead = handler.alsoRead();
    }
    ++changeCount_;
    // A unique key can only collide with a name that itself ends in "_<n>"; the older entry then gives way.
    if (auto old = cache_.find(entryKey); old != cache_.end()) eraseEntry(old);
    cache_.emplace(std::move(entryKey), std::move(entry));
    return true;
}

bool ZorDatabase::shareCached(CacheEntry& entry, const std::string& key, ZorDataHandler& handler,
                              ZorSmartPointerAbstract& handle, std::string& error) {
    if (!entry.cachedHandle) {
        error += key + " (cached as a unique instance)";
        return false;
    }
    if (!handle.assignFrom(*entry.cachedHandle)) {
        std::string kind;
        entry.cachedHandle->typeName(kind);
        error += key + " (already loaded as another kind of resource: " + kind + ")";
        return false;
    }
    handler.reuse(entry.object, error);  // a hit succeeds whatever reuse says
    return true;
}

bool ZorDatabase::purgeUnused() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        // The cache's own copy accounts for one share; a unique instance has no such copy, so it is
        // unused only when no handle is left at all.
        const int32_t cacheShare = it->second->cachedHandle ? 1 : 0;
        if (it->second->refCount <= cacheShare) {
            eraseEntry(it++);
        } else {
            ++it;
        }
    }
    return true;
}

bool ZorDatabase::readDemoFile(const std::string& name, std::vector<char>& bytes, std::string& error) {
    std::string why;
    // A loose demo writes into its own folder: one place to look.
    if (writeFolder_.hasFolder() && writeFolder_.path() != demoFolder_.path()) {
        if (writeFolder_.readFile(name, bytes, why)) return true;
        if (why != "not found") {
            error += name + " (" + why + ")";
            return false;
        }
    }
    if (demoFolder_.readFile(name, bytes, why)) return true;
    error += name + " (" + why + ")";
    return false;
}

bool ZorDatabase::writeDemoFile(const std::string& name, const void* bytes, size_t size, std::string& error) {
    std::string why;
    if (writeFolder_.writeFile(name, bytes, size, why)) return true;
    error += name + " (" + why + ")";
    return false;
}

std::vector<ZorDatabase::ReloadableResource> ZorDatabase::reloadableResources() const {
    std::vector<ReloadableResource> list;
    for (const auto& [key, entry] : cache_) {
        if (!entry->reloader || !entry->cachedHandle) continue;
        ReloadableResource resource{key, {entry->readName}};
        resource.files.insert(resource.files.end(), entry->alsoRead.begin(), entry->alsoRead.end());
        list.push_back(std::move(resource));
    }
    return list;
}

bool ZorDatabase::reloadResource(const std::string& key, std::string& error) {
    const auto it = cache_.find(key);
    if (it == cache_.end() || !it->second->reloader || !it->second->cachedHandle) {
        error += key + " (not a resource that can be reloaded)";
        return false;
    }
    CacheEntry& entry = *it->second;
    if (!entry.reloader->replaceable(entry.object, error)) return false;
    std::unique_ptr<char[]> storage;
    const char* bytes = nullptr;
    int32_t size = 0;
    if (!readBytes(entry.readName, key, storage, bytes, size, error)) return false;
    // A fresh handler per load, so nothing of a failed attempt carries over into the next.
    std::unique_ptr<ZorDataHandler> handler = entry.reloader->cloneForReload();
    void* resource = nullptr;
    std::string why;
    const bool loaded = handler->loadFromBytes(bytes, size, &resource, why);
    // Includes read by a failed load are watched as well: fixing one of them must bring the resource back.
    entry.alsoRead = handler->alsoRead();
    ++changeCount_;
    if (!loaded || !resource) {
        error += why.empty() ? entry.readName + " (does not load)" : why;
        return false;
    }
    handler->takeOver(entry.object, resource);
    if (!entry.cachedHandle->replaceResource(resource)) {
        error += key + " (its handles cannot take a new object)";
        return false;
    }
    entry.object = resource;
    entry.size = size;
    return true;
}

void ZorDatabase::forgetCachedBytes() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        std::string kind;
        if (it->second->cachedHandle) it->second->cachedHandle->typeName(kind);
        if (kind == "Data") {
            eraseEntry(it++);
        } else {
            ++it;
        }
    }
}

void ZorDatabase::eraseEntry(std::map<std::string, std::unique_ptr<CacheEntry>>::iterator it) {
    ++changeCount_;
    std::unique_ptr<CacheEntry> entry = std::move(it->second);
    cache_.erase(it);
    entry->cachedHandle.reset();
    if (entry->refCount > 0) orphanedEntries().push_back(std::move(entry));
}

}  // namespace data
