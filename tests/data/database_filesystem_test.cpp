/*
 * Tests the filesystem store, which reads named files through a data handler and caches the
 * resulting resources under a key. Each fixture test runs in a fresh temporary folder that is also
 * the current directory. Blob counts its live instances, so a test can see when a resource is
 * really destroyed, and BlobHandler counts loads and reuses. The cases cover cache hits that never
 * touch the file, unique instances, how keys are derived, confinement to the demo folder,
 * case-insensitive names, failure reporting, purging, and handles that outlive the store.
 */
#include "data/database_filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_files.h"

namespace {

// A resource that counts how often it is made and destroyed.
struct Blob {
    std::string text;
    // The counter is shared by every test, so tests compare it with its value at their start and
    // never with zero.
    static inline int alive = 0;
    explicit Blob(std::string t) : text(std::move(t)) { ++alive; }
    ~Blob() { --alive; }
};
using BlobHandle = data::ZorSmartPointer<Blob, data::DeleteDestruct<Blob>, data::TypeNameFunctor>;

struct BlobHandler : data::ZorDataHandler {
    int loads = 0, reuses = 0;
    bool loadFromBytes(const char* bytes, int32_t size, void** resource, std::string&) override {
        ++loads;
        *resource = new Blob(std::string(bytes, size));
        return true;
    }
    // Called on a cache hit (reuses is 1 after the second load); returning false still lets the
    // hit succeed.
    bool reuse(void*, std::string&) override {
        ++reuses;
        return false;  // a hit succeeds whatever reuse says
    }
    bool save(void*, int32_t, char**, int32_t*, std::string&) override { return true; }
};

// Appends a reason and fails, which lets a test check that a failed load caches nothing.
struct FailingHandler : BlobHandler {
    bool loadFromBytes(const char*, int32_t, void**, std::string& error) override {
        error += "bad bytes";
        return false;
    }
};

class FilesystemStore : public ::testing::Test {
protected:
    test::TempDir dir;
    // Declared after dir, so the folder exists before the directory change and is removed only
    // after the change is undone, since members are destroyed in reverse order.
    test::CurrentDir cd{dir.path()};
    data::ZorDatabaseFilesystem store;
    BlobHandler handler;
    std::string error;
};

TEST_F(FilesystemStore, SecondLoadSharesTheCachedResourceWithoutReadingTheFile) {
    test::writeFile(dir / "a.txt", "alpha");
    BlobHandle first, second;
    // Starts as true so the test can show that a miss resets the flag to false.
    bool cached = true;
    ASSERT_TRUE(store.loadResource("a.txt", handler, first, 0, error, {}, &cached));
    EXPECT_FALSE(cached);
    EXPECT_EQ(first->text, "alpha");
    // A count of 2 is the caller's handle plus the cache's share.
    EXPECT_EQ(first.count(), 2) << "the cache keeps its own share";

    // The file is deleted, so the second load can only succeed from the cache.
    std::filesystem::remove(dir / "a.txt");  // a hit must not touch the file
    ASSERT_TRUE(store.loadResource("a.txt", handler, second, 0, error, {}, &cached));
    EXPECT_TRUE(cached);
    EXPECT_EQ(second.get(), first.get());
    // A third share now exists: the cache's, first's and second's.
    EXPECT_EQ(first.count(), 3);
    EXPECT_EQ(handler.loads, 1);
    EXPECT_EQ(handler.reuses, 1);
    EXPECT_TRUE(error.empty());
}

// Every unique load makes a new resource and caches it under the name plus a counter shared by all
// names: m.xm_0, m.xm_1, then n.xm_2.
TEST_F(FilesystemStore, UniqueInstancesAreNumberedAcrossNames) {
    test::writeFile(dir / "m.xm", "music");
    test::writeFile(dir / "n.xm", "other");
    BlobHandle a, b, c;
    ASSERT_TRUE(store.loadResource("m.xm", handler, a, data::ZorDatabase::uniqueInstance, error));
    ASSERT_TRUE(store.loadResource("m.xm", handler, b, data::ZorDatabase::uniqueInstance, error));
    ASSERT_TRUE(store.loadResource("n.xm", handler, c, data::ZorDatabase::uniqueInstance, error));
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a.count(), 1) << "a unique instance has no cache share";
    EXPECT_TRUE(store.isCached("m.xm_0"));
    EXPECT_TRUE(store.isCached("m.xm_1"));
    EXPECT_TRUE(store.isCached("n.xm_2"));
    EXPECT_FALSE(store.isCached("m.xm"));
    EXPECT_EQ(handler.loads, 3);
}

TEST_F(FilesystemStore, CacheKeys) {
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string scriptDir, name, key;
    };
    // Traced: "scenes\" joined with "..\tex.jpg" would read scenes\..\tex.jpg, and the text after
    // its first "..\" is tex.jpg. Likewise the current directory's own prefix is removed from
    // cwd\x.jpg, leaving \x.jpg.
    const Case cases[] = {
        {"", "tex.jpg", "tex.jpg"},
        {"scenes\\", "tex.jpg", "scenes\\tex.jpg"},
        {"scenes\\", "scenes\\tex.jpg", "scenes\\tex.jpg"},  // already prefixed
        {"scenes\\", "..\\tex.jpg", "tex.jpg"},
        {"", "a\\..\\b\\..\\c.jpg", "b\\..\\c.jpg"},  // only the first "..\" counts
        {"", "a/../c.jpg", "a/../c.jpg"},             // no separator folding
        {"", cwd + "\\x.jpg", "\\x.jpg"},
        {"s\\", cwd + "\\x.jpg", "\\x.jpgs\\"},  // the script directory follows
        {"", "Tex.JPG", "Tex.JPG"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.cacheKey(c.name, c.scriptDir), c.key) << c.scriptDir << " + " << c.name;
    }
}

// The file is opened by its full relative path, while the cache key is cut down, so a later direct
// name finds the same entry.
TEST_F(FilesystemStore, ANameBehindDotDotSharesTheEntryButOpensItsOwnPath) {
    test::writeFile(dir / "data" / "t.txt", "inner");
    std::filesystem::create_directory(dir / "work");
    BlobHandle viaParent, direct;
    // Opened as data/t.txt (backslashes are separators here, ".." steps back inside the demo), cached
    // under the text after the first "..\".
    ASSERT_TRUE(store.loadResource("work\\..\\data\\t.txt", handler, viaParent, 0, error)) << error;
    EXPECT_TRUE(store.isCached("data\\t.txt"));
    ASSERT_TRUE(store.loadResource("data\\t.txt", handler, direct, 0, error));
    EXPECT_EQ(direct.get(), viaParent.get());
}

// The store reads its demo's folder and nothing else, whatever the current directory is.
TEST_F(FilesystemStore, ReadsOnlyInsideTheDemoFolder) {
    // up is a link to the parent of the demo, leak.txt points at a file outside it, and alias.txt
    // is a relative link to in.txt inside.
    test::writeFile(dir / "demo" / "in.txt", "inside");
    test::writeFile(dir / "secret.txt", "outside");
    std::filesystem::create_directory_symlink(dir.path(), dir / "demo" / "up");
    std::filesystem::create_symlink(dir / "secret.txt", dir / "demo" / "leak.txt");
    std::filesystem::create_symlink("in.txt", dir / "demo" / "alias.txt");
    std::string why;
    ASSERT_TRUE(store.demoFolder().open((dir / "demo").string(), why)) << why;
    // The current directory is moved away, so only names resolved against the opened demo folder
    // can find the files.
    test::CurrentDir elsewhere(std::filesystem::temp_directory_path());
    const struct {
        std::string name, expected;  // the text, or the error's end
    } cases[] = {
        {"in.txt", "inside"},
        {"alias.txt", "inside"},  // a link that stays inside is followed
        {"sub\\..\\in.txt", "inside"},
        {"../secret.txt", "../secret.txt (refused: \"..\" leads out of the demo)"},
        {"..\\secret.txt", "..\\secret.txt (refused: \"..\" leads out of the demo)"},
        {(dir / "secret.txt").string(),
         (dir / "secret.txt").string() + " (refused: an absolute path, outside the demo)"},
        {"C:\\secret.txt", "C:\\secret.txt (refused: an absolute path, outside the demo)"},
        {"up\\secret.txt", "up\\secret.txt (refused: a symbolic link leads out of the demo)"},
        {"leak.txt", "leak.txt (refused: a symbolic link leads out of the demo)"},
    };
    for (const auto& c : cases) {
        BlobHandle handle;
        error.clear();
        // Each case names either the file's text or the exact error, because the error is cleared
        // before every load.
        if (store.loadResource(c.name, handler, handle, 0, error)) {
            EXPECT_EQ(handle->text, c.expected) << c.name;
        } else {
            EXPECT_EQ(error, c.expected) << c.name;
        }
    }
}

// Demos made on Windows, whose file names ignore case, often name files with other capitals than the
// files have. A name that finds no file as written finds the one whose name differs only in capitals
// (the first in byte order when several do), by the same rules as any other read.
TEST_F(FilesystemStore, ANameWithOtherCapitalsFindsTheFile) {
    test::writeFile(dir / "demo" / "scenes" / "intro.as", "intro");
    // Both spellings exist, which tests the tie-break: "Same.txt" sorts first because 'S' comes
    // before 's' in byte order.
    test::writeFile(dir / "demo" / "Same.txt", "upper");
    test::writeFile(dir / "demo" / "same.txt", "lower");
    test::writeFile(dir / "secret.txt", "outside");
    // The case-insensitive search does not go through up, so UP\secret.txt is not found instead of
    // refused, while LEAK.TXT matches the link itself and the link is then refused.
    std::filesystem::create_directory_symlink(dir.path(), dir / "demo" / "up");
    std::filesystem::create_symlink(dir / "secret.txt", dir / "demo" / "leak.txt");
    std::string why;
    ASSERT_TRUE(store.demoFolder().open((dir / "demo").string(), why)) << why;
    const struct {
        std::string name, expected;  // the text, or the error's end
    } cases[] = {
        {"Scenes\\Intro.AS", "intro"},
        {"SCENES/intro.as", "intro"},
        {"same.txt", "lower"},  // as written first
        {"SAME.TXT", "upper"},  // "Same.txt" comes before "same.txt"
        {"Scenes\\Missing.as", "Scenes\\Missing.as (not found)"},
        {"UP\\secret.txt", "UP\\secret.txt (not found)"},  // no link is followed while spelling
        {"LEAK.TXT", "LEAK.TXT (refused: a symbolic link leads out of the demo)"},
        {"Scenes\\Intro.AS", "intro"},  // again: said once
    };
    ::testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        BlobHandle handle;
        error.clear();
        // uniqueInstance skips the cache, so the repeated Scenes\Intro.AS really reads the file
        // again, and it is still reported only once.
        if (store.loadResource(c.name, handler, handle, data::ZorDatabase::uniqueInstance, error))
            EXPECT_EQ(handle->text, c.expected) << c.name;
        else
            EXPECT_EQ(error, c.expected) << c.name;
    }
    // Packed, the demo would not find these: the author is told, once per name.
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "FILES: [Scenes\\Intro.AS] read as scenes/intro.as; packed, the demo finds only the name as the "
        "file has it\n"
        "FILES: [SCENES/intro.as] read as scenes/intro.as; packed, the demo finds only the name as the "
        "file has it\n"
        "FILES: [SAME.TXT] read as Same.txt; packed, the demo finds only the name as the file has it\n");
    // hostPath maps a differently capitalised name to the real file's path on the host.
    std::string path;
    ASSERT_TRUE(store.demoFolder().hostPath("Scenes\\Intro.AS", path, why)) << why;
    EXPECT_EQ(path, (dir / "demo").string() + "/scenes/intro.as") << "a reload watches the file read";
}

// A pipe under a file's name would block a reader forever; only regular files are read.
TEST_F(FilesystemStore, APipeIsRefusedWithoutWaiting) {
    // Creates a named pipe where a picture is expected; opening it for reading would wait for a
    // writer, so the file type must be checked before the read.
    ASSERT_EQ(mkfifo((dir / "splash.jpg").c_str(), 0600), 0);
    BlobHandle handle;
    EXPECT_FALSE(store.loadResource("splash.jpg", handler, handle, 0, error));
    EXPECT_EQ(error, "splash.jpg (not a regular file)");
}

TEST_F(FilesystemStore, FailuresAppendTheKeyAndCacheNothing) {
    test::writeFile(dir / "empty.txt", "");
    test::writeFile(dir / "good.txt", "x");
    // Errors are appended to what the string already holds, so the "before: " prefix stays.
    error = "before: ";
    BlobHandle handle;
    EXPECT_FALSE(store.loadResource("missing.txt", handler, handle, 0, error));
    EXPECT_EQ(error, "before: missing.txt (not found)");
    EXPECT_FALSE(store.loadResource("empty.txt", handler, handle, 0, error));
    EXPECT_NE(error.find("empty.txt (empty)"), std::string::npos) << "an empty file is not a missing one";
    const std::string beforeEmptyName = error;
    // An empty name fails and leaves the error text unchanged.
    EXPECT_FALSE(store.loadResource("", handler, handle, 0, error));
    EXPECT_EQ(error, beforeEmptyName) << "an empty name fails without a reason";

    FailingHandler failing;
    EXPECT_FALSE(store.loadResource("good.txt", failing, handle, 0, error));
    EXPECT_NE(error.find("bad bytes"), std::string::npos);
    EXPECT_EQ(store.cacheSize(), 0u);
    EXPECT_TRUE(handle.empty());
    // The failing handler is a separate object, so the fixture's handler was never asked to load.
    EXPECT_EQ(handler.loads, 0);
}

// fileSize accepts backslashes and slashes alike, and gives 0 both for a missing name and for a
// directory.
TEST_F(FilesystemStore, SizesAndSubdirectoriesWithBackslashes) {
    test::writeFile(dir / "sub" / "f.bin", std::string(1234, 'z'));
    EXPECT_EQ(store.fileSize("sub\\f.bin"), 1234);
    EXPECT_EQ(store.fileSize("sub/f.bin"), 1234);
    EXPECT_EQ(store.fileSize("nothing"), 0);
    EXPECT_EQ(store.fileSize("sub"), 0) << "a directory is not a file";
    BlobHandle handle;
    ASSERT_TRUE(store.loadResource("sub\\f.bin", handler, handle, 0, error));
    EXPECT_EQ(handle->text.size(), 1234u);
}

TEST_F(FilesystemStore, AnotherKindOfHandleOnACachedNameFails) {
    test::writeFile(dir / "a.txt", "alpha");
    BlobHandle blob;
    ASSERT_TRUE(store.loadResource("a.txt", handler, blob, 0, error));
    // The same name asked for with another smart-pointer type is refused, even though the handler
    // is the same.
    data::ZorSmartPointer<Blob, data::NullDestruct<Blob>, data::MeshNameFunctor> mesh;
    EXPECT_FALSE(store.loadResource("a.txt", handler, mesh, 0, error));
    EXPECT_TRUE(mesh.empty());
    EXPECT_NE(error.find("another kind"), std::string::npos) << error;
}

TEST_F(FilesystemStore, PurgeDropsOnlyWhatNobodyElseHolds) {
    const int aliveBefore = Blob::alive;
    test::writeFile(dir / "kept.txt", "k");
    test::writeFile(dir / "dropped.txt", "d");
    test::writeFile(dir / "unique.txt", "u");
    BlobHandle kept, dropped, unique;
    ASSERT_TRUE(store.loadResource("kept.txt", handler, kept, 0, error));
    ASSERT_TRUE(store.loadResource("dropped.txt", handler, dropped, 0, error));
    ASSERT_TRUE(store.loadResource("unique.txt", handler, unique, data::ZorDatabase::uniqueInstance, error));
    // The test's share is gone, but the cache share keeps the Blob alive.
    dropped.release();
    EXPECT_EQ(Blob::alive, aliveBefore + 3) << "the cache still holds the dropped resource";

    // Only dropped.txt is held by the cache alone, so alive falls from +3 to +2 and kept and
    // unique stay.
    EXPECT_TRUE(store.purgeUnused());
    EXPECT_EQ(Blob::alive, aliveBefore + 2);
    EXPECT_TRUE(store.isCached("kept.txt"));
    EXPECT_FALSE(store.isCached("dropped.txt"));
    EXPECT_TRUE(store.isCached("unique.txt_0")) << "its one handle is still held";
    EXPECT_EQ(unique->text, "u");

    // A unique instance has no cache share, so releasing its one handle destroys the Blob at once;
    // the next purge removes its entry.
    unique.release();
    EXPECT_EQ(Blob::alive, aliveBefore + 1);
    store.purgeUnused();
    EXPECT_FALSE(store.isCached("unique.txt_0"));
}

// A handle loaded from a store keeps its resource alive after the store is destroyed.
TEST(FilesystemStoreLifetime, HandlesMayOutliveTheStore) {
    test::TempDir dir;
    test::CurrentDir cd(dir.path());
    test::writeFile(dir / "a.txt", "alpha");
    const int aliveBefore = Blob::alive;
    BlobHandle survivor;
    {
        data::ZorDatabaseFilesystem store;
        BlobHandler handler;
        std::string error;
        BlobHandle dropped;
        ASSERT_TRUE(store.loadResource("a.txt", handler, survivor, 0, error));
    }
    EXPECT_EQ(survivor->text, "alpha");
    BlobHandle copy = survivor;
    // The count is 2, the survivor and the copy, so the cache's share was released along with the
    // store.
    EXPECT_EQ(copy.count(), 2);
    copy.release();
    survivor.release();
    EXPECT_EQ(Blob::alive, aliveBefore);
}

}  // namespace
