// The files of a demo outside its store: names made relative to the demo, the one write folder, the
// reads beside the store, and the text that reaches the terminal.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "data/database_filesystem.h"
#include "data/demo_path.h"
#include "data/printable_text.h"
#include "data/write_folder.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// Backslashes become slashes, "." and empty segments vanish, and ".." drops the segment before it:
// "a/b/../../c" goes a, a/b, a, empty, then c. A name is refused when empty, when it ends at the
// demo's folder itself, when a ".." has nothing left to drop (as in "a/../../x"), when it starts
// with a slash, backslash or drive letter, or when it holds a NUL byte.
TEST(DemoPath, NamesBecomeRelativeOrAreRefused) {
    const struct {
        std::string name, path, why;
    } cases[] = {
        {"tex.jpg", "tex.jpg", ""},
        {"scenes\\intro\\a.as", "scenes/intro/a.as", ""},
        {"a/./b//c", "a/b/c", ""},
        {"a\\..\\b", "b", ""},
        {"a/b/../../c", "c", ""},
        {"", "", "empty name"},
        {".", "", "names the demo's folder itself"},
        {"a/..", "", "names the demo's folder itself"},
        {"..", "", "\"..\" leads out of the demo"},
        {"../x", "", "\"..\" leads out of the demo"},
        {"a/../../x", "", "\"..\" leads out of the demo"},
        {"/etc/passwd", "", "absolute path"},
        {"\\etc\\passwd", "", "absolute path"},
        {"c:\\windows", "", "absolute path"},
        {std::string("a\0b", 3), "", "NUL byte"},
    };
    for (const auto& c : cases) {
        std::string path, why;
        const bool ok = data::demoRelativePath(c.name, path, why);
        EXPECT_EQ(ok, c.why.empty()) << c.name;
        if (ok) {
            EXPECT_EQ(path, c.path) << c.name;
        } else {
            // The reason is matched as a substring, so the message may say more around it.
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
}

// Lists every path below `root` with its contents (links as their target), to see that nothing changed.
std::set<std::string> snapshot(const fs::path& root) {
    std::set<std::string> out;
    // The iterator is not asked to follow directory links, so a link inside root is listed but
    // never entered.
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        std::string line = fs::relative(p, root).string();
        // symlink_status looks at the link itself, not its target; the set makes the result
        // independent of listing order.
        if (fs::is_symlink(it->symlink_status())) {
            line += " -> " + fs::read_symlink(p).string();
        } else if (fs::is_regular_file(p)) {
            line += " = " + test::readFile(p);
        }
        out.insert(line);
    }
    return out;
}

class Writes : public ::testing::Test {
protected:
    // Points the folder at dir/demo without creating it, and records each folder the callback
    // announces so tests can count announcements.
    void SetUp() override {
        fs::create_directories(dir / "outside");
        test::writeFile(dir / "outside" / "victim.txt", "precious");
        folder.setFolder((dir / "demo").string(), [this](const std::string& f) { announced.push_back(f); });
    }
    bool write(const std::string& name, const std::string& text) {
        why.clear();
        return folder.writeFile(name, text.data(), text.size(), why);
    }
    test::TempDir dir;
    data::WriteFolder folder;
    std::vector<std::string> announced;
    std::string why;
};

TEST_F(Writes, GoBelowTheFolderMadeAtTheFirstWriteAndAnnouncedOnce) {
    // The folder does not exist until the first write creates it; the nested backslash name must
    // create its sub-folders, the second write of list.txt replaces the first, and three writes
    // still announce the folder once.
    EXPECT_FALSE(fs::exists(dir / "demo"));
    ASSERT_TRUE(write("list.txt", "1 2 3")) << why;
    ASSERT_TRUE(write("out\\deep\\frame.txt", "x")) << why;
    ASSERT_TRUE(write("list.txt", "4")) << why;
    EXPECT_EQ(test::readFile(dir / "demo" / "list.txt"), "4");
    EXPECT_EQ(test::readFile(dir / "demo" / "out" / "deep" / "frame.txt"), "x");
    EXPECT_EQ(announced, std::vector<std::string>{(dir / "demo").string()});
    ASSERT_TRUE(write("empty.bin", "")) << "an empty file is a file too";
    EXPECT_TRUE(fs::exists(dir / "demo" / "empty.bin"));
    std::vector<char> back;
    ASSERT_TRUE(folder.readFile("list.txt", back, why));
    EXPECT_EQ(std::string(back.begin(), back.end()), "4");
}

// Each way out of the folder, and that afterwards nothing outside it is changed.
TEST_F(Writes, NeverLeaveTheFolderNorFollowALink) {
    // The demo folder is made first so links can be placed in it: a folder link out, a file link
    // to the outside file, a link to a file that does not exist, and a hard link to the outside
    // file.
    fs::create_directories(dir / "demo");
    fs::create_directory_symlink(dir / "outside", dir / "demo" / "linked");
    fs::create_symlink(dir / "outside" / "victim.txt", dir / "demo" / "victim.txt");
    fs::create_symlink(dir / "outside" / "new.txt", dir / "demo" / "dangling.txt");
    fs::create_hard_link(dir / "outside" / "victim.txt", dir / "demo" / "hard.txt");
    // Taken before any write, and compared with a second snapshot after all cases have run.
    const std::set<std::string> before = snapshot(dir / "outside");

    const struct {
        std::string name;
        bool written;
        std::string why;
    } cases[] = {
        {"../outside/victim.txt", false, "leads out of the demo"},
        {(dir / "outside" / "victim.txt").string(), false, "absolute path"},
        {"linked\\victim.txt", false, "not a folder of its own"},
        {"linked\\sub\\x.txt", false, "not a folder of its own"},
        // A link under the target name is replaced by the file, never written through.
        {"victim.txt", true, ""},
        {"dangling.txt", true, ""},
        // A second name of an outside file is replaced too: the outside file keeps its bytes.
        {"hard.txt", true, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(write(c.name, "overwritten"), c.written) << c.name << ": " << why;
        if (!c.written) {
            EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        }
    }
    EXPECT_EQ(snapshot(dir / "outside"), before);
    EXPECT_EQ(test::readFile(dir / "outside" / "victim.txt"), "precious");
    // Writing dangling.txt must not create the file its link pointed to.
    EXPECT_FALSE(fs::exists(dir / "outside" / "new.txt"));
    // The written name is now a regular file, not the link that stood there.
    EXPECT_FALSE(fs::is_symlink(dir / "demo" / "victim.txt"));
    EXPECT_EQ(test::readFile(dir / "demo" / "dangling.txt"), "overwritten");
}

TEST_F(Writes, AFolderInTheWayIsReportedAndLeavesNoPartialFile) {
    fs::create_directories(dir / "demo" / "taken");
    test::writeFile(dir / "demo" / "taken" / "inner.txt", "kept");
    // A folder already holds the name, so the write must fail with that reason.
    EXPECT_FALSE(write("taken", "x"));
    EXPECT_NE(why.find("a folder of that name is in the way"), std::string::npos) << why;
    int entries = 0;
    // Counts what is left in demo: only the folder "taken" may remain, so no other file, partial
    // or temporary, may be left.
    for (const auto& entry : fs::directory_iterator(dir / "demo")) entries += entry.exists();
    EXPECT_EQ(entries, 1) << "no partial file is left behind";
}

TEST(PackageWriteFolder, IsThePackagesOwnFolderBelowTheUsersDataDirectory) {
    test::TempDir dir;
    // The variable is saved, set for the test and restored at the end; only EXPECT checks come
    // before the restore, so a failing check still reaches it.
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const std::string saved = savedXdg ? savedXdg : "";
    setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
    const std::string a = data::packageWriteFolder("/demos/one/demo.dat");
    const std::string b = data::packageWriteFolder("/demos/two/demo.dat");
    // The folder must start with <XDG_DATA_HOME>/demoplayer/demo-; two packages both named
    // demo.dat in different folders get different folders, and asking twice for one path gives the
    // same one.
    EXPECT_EQ(a.rfind((dir / "demoplayer" / "demo-").string(), 0), 0u) << a;
    EXPECT_NE(a, b) << "two packages of the same name never share a folder";
    EXPECT_EQ(a, data::packageWriteFolder("/demos/one/demo.dat"));
    // A relative XDG_DATA_HOME is not used: the result must not contain it.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(data::packageWriteFolder("x.dat").find("relative"), std::string::npos);
    if (savedXdg) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// A package's files that scripts wrote are read back before the files beside the package.
TEST(DemoFiles, ReadsLookAtTheWrittenFilesFirstAndStayInside) {
    test::TempDir dir;
    test::writeFile(dir / "demo" / "shipped.prt", "shipped");
    test::writeFile(dir / "demo" / "both.prt", "shipped");
    test::writeFile(dir / "secret", "outside");
    data::ZorDatabaseFilesystem store;
    std::string error;
    // Shipped files come from dir/demo and written ones go to dir/written; both.prt exists in both
    // after the write, and a read returns the written copy.
    ASSERT_TRUE(store.demoFolder().open((dir / "demo").string(), error));
    store.writeFolder().setFolder((dir / "written").string());
    ASSERT_TRUE(store.writeDemoFile("both.prt", "written", 7, error)) << error;
    std::vector<char> bytes;
    auto text = [&] { return std::string(bytes.begin(), bytes.end()); };
    ASSERT_TRUE(store.readDemoFile("shipped.prt", bytes, error)) << error;
    EXPECT_EQ(text(), "shipped");
    ASSERT_TRUE(store.readDemoFile("both.prt", bytes, error)) << error;
    EXPECT_EQ(text(), "written");
    // A refusal puts the name as given into the error, followed by "(refused".
    EXPECT_FALSE(store.readDemoFile("..\\secret", bytes, error));
    EXPECT_NE(error.find("..\\secret (refused"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(store.writeDemoFile("/tmp/x", "x", 1, error));
    EXPECT_NE(error.find("/tmp/x (refused: an absolute path"), std::string::npos) << error;
}

TEST(PrintableText, ControlCharactersBecomeEscapes) {
    const struct {
        std::string text, name, lines;
    } cases[] = {
        {"plain scenes\\a.as", "plain scenes\\a.as", "plain scenes\\a.as"},
        {"\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title", "\\x1b]0;owned\\x07title"},
        {"a\nb\tc\rd", "a\\x0ab\\x09c\\x0dd", "a\nb\tc\\x0dd"},
        {"\x7f", "\\x7f", "\\x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 text stays
        {"\xc2\x9b"
         "31m",
         "\\u009b31m", "\\u009b31m"},  // C1 control sequence introducer
        {"\xe2\x80\xae"
         "gpj.exe",
         "\\u202egpj.exe", "\\u202egpj.exe"},                    // right-to-left override
        {"\x9b\xff\xc3", "\\x9b\\xff\\xc3", "\\x9b\\xff\\xc3"},  // not UTF-8
        {"\xc0\xaf", "\\xc0\\xaf", "\\xc0\\xaf"},                // overlong form
    };
    for (const auto& c : cases) {
        EXPECT_EQ(data::printableName(c.text), c.name) << c.text;
        EXPECT_EQ(data::printableText(c.text), c.lines) << c.text;
    }
}

}  // namespace
