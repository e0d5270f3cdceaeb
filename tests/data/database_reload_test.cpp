// Loading a cached resource again in place (live reload): every handle sees the new object, a failed
// load keeps the old one, the files a load read beside its own are reported for watching.

#include <gtest/gtest.h>

#include <functional>

#include "data/database_filesystem.h"
#include "test_files.h"

namespace {

// alive counts Blob objects built and not yet destroyed; tests compare it before and after to see
// that a reload or a refused replacement destroys the object nobody keeps.
struct Blob {
    std::string text;
    static inline int alive = 0;
    explicit Blob(std::string t) : text(std::move(t)) { ++alive; }
    ~Blob() { --alive; }
};
using BlobHandle = data::ZorSmartPointer<Blob, data::DeleteDestruct<Blob>, data::TypeNameFunctor>;

// Makes a Blob of the file's text; text starting with "bad" gives an empty resource with a reason (as a
// picture that does not decode does); "include NAME" reports NAME as read beside it.
struct ReloadableBlobs : data::ZorDataHandler {
    // A "bad" prefix still returns true: failure is reported as a null *resource plus a reason
    // appended to error, never as false. included is cleared first so it names only this load's
    // file; substr(8) skips the eight characters of "include ", so "include part.txt" reports
    // "part.txt".
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string& error) override {
        const std::string text(bytes, size_t(size));
        included.clear();
        if (text.rfind("include ", 0) == 0) included.push_back(text.substr(8));
        if (text.rfind("bad", 0) == 0) {
            *resource = nullptr;
            error += "blob (" + text + ")";
            return true;
        }
        *resource = new Blob(text);
        return true;
    }
    bool save(void*, int32_t, char**, int32_t*, std::string&) override { return true; }
    // Copies this handler, included list and all; FixedBlobs returns null here instead, and the
    // store then refuses its resources with "not a resource that can be reloaded".
    std::unique_ptr<data::ZorDataHandler> cloneForReload() const override {
        return std::make_unique<ReloadableBlobs>(*this);
    }
    // Reports the names recorded by the latest loadFromBytes, so a reload that names another file
    // replaces the earlier list.
    std::vector<std::string> alsoRead() const override { return included; }
    std::vector<std::string> included;
};

// The same kind without reload support (raw bytes, music...).
struct FixedBlobs : ReloadableBlobs {
    std::unique_ptr<data::ZorDataHandler> cloneForReload() const override { return nullptr; }
};

// Members are built in declaration order, so dir exists before the member after it takes
// dir.path(); the tests write files under dir but load them by bare names such as "a.txt".
class StoreReload : public ::testing::Test {
protected:
    test::TempDir dir;
    test::CurrentDir cd{dir.path()};
    data::ZorDatabaseFilesystem store;
    ReloadableBlobs handler;
    std::string error;
};

// Two loads of one name with flags 0 share one Blob; after the reload both handles must point at
// the same new object, live Blobs must number as before, and the change counter must have moved.
TEST_F(StoreReload, EveryHandleSeesTheNewObjectAndTheOldOneIsReleased) {
    test::writeFile(dir / "a.txt", "first");
    BlobHandle script, block;
    ASSERT_TRUE(store.loadResource("a.txt", handler, script, 0, error));
    ASSERT_TRUE(store.loadResource("a.txt", handler, block, 0, error));
    const int aliveBefore = Blob::alive;
    const uint64_t changes = store.changeCount();

    test::writeFile(dir / "a.txt", "second");
    ASSERT_TRUE(store.reloadResource("a.txt", error)) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(script->text, "second");
    EXPECT_EQ(block.get(), script.get());
    EXPECT_EQ(Blob::alive, aliveBefore) << "the old object went when the new one came";
    // Two handles plus one share held elsewhere make three; the reload swaps the object inside the
    // shared cell without touching the count.
    EXPECT_EQ(script.count(), 3) << "the shares are unchanged";
    EXPECT_NE(store.changeCount(), changes);

    BlobHandle later;
    ASSERT_TRUE(store.loadResource("a.txt", handler, later, 0, error));
    EXPECT_EQ(later.get(), script.get()) << "a later load shares the reloaded object";
}

TEST_F(StoreReload, AFailedLoadKeepsTheOldObjectAndSaysWhy) {
    test::writeFile(dir / "a.txt", "good");
    BlobHandle held;
    ASSERT_TRUE(store.loadResource("a.txt", handler, held, 0, error));
    Blob* const old = held.get();
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* reason;
    };
    // The cases run in turn on one entry, so each must leave the same old object in place for the
    // next.
    const Case cases[] = {
        {"does not load", [&] { test::writeFile(dir / "a.txt", "bad bytes"); }, "blob (bad bytes)"},
        {"gone", [&] { std::filesystem::remove(dir / "a.txt"); }, "a.txt (not found)"},
        {"empty", [&] { test::writeFile(dir / "a.txt", ""); }, "a.txt (empty)"},
    };
    for (const Case& c : cases) {
        c.change();
        error.clear();
        EXPECT_FALSE(store.reloadResource("a.txt", error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(held.get(), old) << c.name;
        EXPECT_EQ(held->text, "good") << c.name;
    }
    test::writeFile(dir / "a.txt", "fixed");
    error.clear();
    EXPECT_TRUE(store.reloadResource("a.txt", error)) << error;
    EXPECT_EQ(held->text, "fixed");
}

// Only the first load is both shared (flags 0, not uniqueInstance) and made by a handler that can
// clone itself, so the list offered holds just it: its own name, then the name its handler
// reported reading.
TEST_F(StoreReload, OnlySharedResourcesOfReloadableKindsAreOffered) {
    test::writeFile(dir / "shared.txt", "include part.txt");
    test::writeFile(dir / "own.txt", "own");
    test::writeFile(dir / "fixed.txt", "fixed");
    FixedBlobs fixed;
    BlobHandle shared, own, kept;
    ASSERT_TRUE(store.loadResource("shared.txt", handler, shared, 0, error));
    ASSERT_TRUE(store.loadResource("own.txt", handler, own, data::ZorDatabase::uniqueInstance, error));
    ASSERT_TRUE(store.loadResource("fixed.txt", fixed, kept, 0, error));

    const auto offered = store.reloadableResources();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].key, "shared.txt");
    EXPECT_EQ(offered[0].files, (std::vector<std::string>{"shared.txt", "part.txt"}));

    EXPECT_FALSE(store.reloadResource("fixed.txt", error));
    EXPECT_NE(error.find("fixed.txt (not a resource that can be reloaded)"), std::string::npos) << error;
    EXPECT_EQ(kept->text, "fixed");

    // What a reload reads beside the file replaces what the first load read, even when it fails.
    test::writeFile(dir / "shared.txt", "include other.txt");
    error.clear();
    // The handler copy used for the reload reports other.txt, and that list replaces part.txt in
    // what is offered.
    ASSERT_TRUE(store.reloadResource("shared.txt", error)) << error;
    EXPECT_EQ(store.reloadableResources()[0].files, (std::vector<std::string>{"shared.txt", "other.txt"}));
}

// forgetCachedBytes drops the text handler's entries; the Blob loaded through handler stays
// cached.
TEST_F(StoreReload, ForgettingCachedBytesMakesTheNextLoadReadTheFileAgain) {
    test::writeFile(dir / "main.demo", "old text");
    test::writeFile(dir / "p.txt", "picture");
    data::ZorDataHandler_Text text;
    data::ZorSmartPointerTyped<char> held, again;
    BlobHandle picture;
    ASSERT_TRUE(store.loadResource("main.demo", text, held, 0, error));
    ASSERT_TRUE(store.loadResource("p.txt", handler, picture, 0, error));
    test::writeFile(dir / "main.demo", "new text");
    ASSERT_TRUE(store.loadResource("main.demo", text, again, 0, error));
    EXPECT_STREQ(again.get(), "old text") << "cached";

    // Releases this handle's share before the cache is cleared; held keeps its own and must still
    // read the old bytes.
    again = {};
    store.forgetCachedBytes();
    EXPECT_FALSE(store.isCached("main.demo"));
    EXPECT_TRUE(store.isCached("p.txt")) << "other kinds stay";
    ASSERT_TRUE(store.loadResource("main.demo", text, again, 0, error));
    EXPECT_STREQ(again.get(), "new text");
    EXPECT_STREQ(held.get(), "old text") << "a holder keeps its bytes";
}

// A default handle has no shared cell to put the new object in, so replaceResource returns false
// and must destroy what it was given: alive returns to its start, and the char array must be
// freed.
TEST(HandleReplace, AHandleWithoutASharedCellDestroysWhatItCannotTake) {
    const int before = Blob::alive;
    BlobHandle empty;
    EXPECT_FALSE(empty.replaceResource(new Blob("orphan")));
    EXPECT_EQ(Blob::alive, before);
    data::ZorSmartPointerTyped<char> bytes;
    EXPECT_FALSE(bytes.replaceResource(new char[4]));  // freed, or the leak check fails
}

}  // namespace
