// demopack: creates, lists and extracts packed data files. Listing and extracting read through the same
// store the player uses, so they double as a check of what the player will see.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "data/database_packed_file.h"
#include "data/packed_format.h"
#include "data/printable_text.h"
#include "package_writer.h"

namespace fs = std::filesystem;

namespace {

// Printed in full after every usage error and for help; the level default it gives matches the
// PackOptions initializer of 6.
const char* kUsage =
    "usage: demopack create OUT.dat DIR [--lzma] [--lc N --lp N --pb N] [--level N]\n"
    "       demopack list PACKAGE.dat\n"
    "       demopack extract PACKAGE.dat DIR [--force]\n"
    "\n"
    "create   packs every file under DIR, named by its path relative to DIR\n"
    "         --lzma         compress entries with LZMA (files that do not shrink stay plain)\n"
    "         --lc/--lp/--pb LZMA literal context, literal position and position bits (3, 0, 2)\n"
    "         --level N      LZMA preset 0-9 (6)\n"
    "list     prints name, stored size, final size and plain/LZMA of every entry\n"
    "extract  writes every entry below DIR; a file there that differs from its entry is kept and\n"
    "         reported (--force overwrites it)\n";

// Reports a bad command line with the usage text and exit status 2, which keeps it apart from
// status 1 for a command that ran and failed.
int usageError(const std::string& message) {
    std::fprintf(stderr, "demopack: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Reports an operation that was asked for correctly but failed: exit status 1, with no usage text.
int failure(const std::string& message) {
    std::fprintf(stderr, "demopack: %s\n", message.c_str());
    return 1;
}

// Accepts only a whole decimal number from 0 to max: empty text fails, trailing characters fail
// because *end must be the terminator, and a value above max fails, leaving `value` unchanged.
// With max 4, "3" gives 3, while "7", "3x" and "" are all refused.
bool parseNumber(const char* text, uint32_t max, uint32_t& value) {
    char* end = nullptr;
    unsigned long parsed = std::strtoul(text, &end, 10);
    if (!*text || *end || parsed > max) return false;
    value = uint32_t(parsed);
    return true;
}

// Options and the two positional arguments may come in any order. Each numeric option takes the
// next argument as its value. Then the tree is collected, warnings are printed, an empty result is
// refused and the package is written.
int create(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    demopack::PackOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The numeric branches only choose the target field and its limit; the shared check after
        // the chain parses the value for all four options.
        uint32_t* number = nullptr;
        uint32_t max = 0;
        if (arg == "--lzma") {
            options.lzma = true;
            continue;
        } else if (arg == "--lc") {
            // Only lc on its own is limited here; the lc-plus-lp limit is checked once every
            // option has been read, because --lp may come later.
            number = &options.props.lc, max = 8;
        } else if (arg == "--lp") {
            number = &options.props.lp, max = 4;
        } else if (arg == "--pb") {
            number = &options.props.pb, max = 4;
        } else if (arg == "--level") {
            number = &options.level, max = 9;
        } else if (arg.rfind("--", 0) == 0) {
            // Any other argument starting with "--" is refused rather than taken as a path.
            return usageError("unknown option " + arg);
        } else {
            positional.push_back(arg);
            continue;
        }
        // "--level 12" fails because 12 is above 9, and a trailing "--pb" fails because it has no
        // value; on success ++i skips the value that was used.
        if (i + 1 >= args.size() || !parseNumber(args[i + 1].c_str(), max, *number))
            return usageError(arg + " needs a number from 0 to " + std::to_string(max));
        ++i;
    }
    if (positional.size() != 2) return usageError("create needs OUT.dat and DIR");
    // "--lc 3 --lp 2" passes each option's own limit but fails here, since 3 + 2 is more than 4.
    if (!data::packed::validLzmaProperties(options.props))
        return usageError("--lc plus --lp must be at most 4");

    std::vector<demopack::PackedFile> files;
    std::vector<std::string> warnings;
    std::string error;
    // The output path goes in as `package`, so writing the package inside DIR does not pack its
    // previous copy.
    if (!demopack::collectTree(positional[1], files, warnings, error, positional[0])) return failure(error);
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "demopack: warning: %s\n", warning.c_str());
    // Checked after the warnings are printed, so a tree made only of empty files still shows why
    // each file was left out.
    if (files.empty()) return failure(positional[1] + ": no files to pack");
    if (!demopack::writePackage(positional[0], files, options, error)) return failure(error);
    std::printf("%s: %zu files\n", positional[0].c_str(), files.size());
    return 0;
}

// Opens a package for reading; reports and returns false when it is not one or when reading met damage.
bool openPackage(const std::string& path, data::ZorDatabasePackedFile& store) {
    if (!store.open(path)) {
        std::fprintf(stderr, "demopack: %s: not a package (missing, unreadable or wrong magic)\n",
                     data::printableName(path).c_str());
        return false;
    }
    // The archive is read here with quiet set, before problems() is consulted; each problem found
    // is then printed once, prefixed with the package path. The package still counts as open, and
    // callers decide from problems().
    store.setQuiet(true);
    store.archive();
    for (const std::string& problem : store.problems())
        std::fprintf(stderr, "demopack: %s: %s\n", data::printableName(path).c_str(), problem.c_str());
    return true;
}

int list(const std::vector<std::string>& args) {
    // The exit status is 1 when reading the package met problems, even though the listing itself
    // is printed in full.
    if (args.size() != 1) return usageError("list needs PACKAGE.dat");
    data::ZorDatabasePackedFile store;
    if (!openPackage(args[0], store)) return 1;
    // Names come from the package: shown with their control characters escaped. A name the package
    // holds more than once is listed each time, marked: only its last copy is ever served.
    std::map<std::string, int> copiesOf, seen;
    // The first pass counts every name so the second can tell, at each copy, whether more follow.
    // For the names a, b, a: the first a is copy 1 of 2 (hidden), and the second is copy 2 of 2
    // (served).
    for (const std::string& name : store.archive().names()) ++copiesOf[name];
    for (const std::string& name : store.archive().names()) {
        // entries() is looked up by name, so each copy of a duplicate name shows the sizes and
        // kind of the one entry kept under that name.
        const data::packed::Entry& entry = store.archive().entries().at(name);
        const int copies = copiesOf[name];
        const int copy = ++seen[name];
        // Columns: escaped name padded to 48, stored size, final size (the entry's byte count),
        // plain or LZMA, then the missing and duplicate marks.
        std::printf("%-48s %10u %10zu %s%s%s\n", data::printableName(name).c_str(), entry.storedSize,
                    entry.bytes.size(), entry.kind == data::packed::kLzma ? "LZMA" : "plain",
                    entry.available ? "" : " (missing)",
                    copies < 2      ? ""
                    : copy < copies ? " (duplicate: hidden by a later copy)"
                                    : " (duplicate: this copy is served)");
    }
    return store.problems().empty() ? 0 : 1;
}

// Where an entry goes below `dir`; empty when its name would leave `dir`.
fs::path extractPath(const fs::path& dir, const std::string& name) {
    fs::path relative;
    // Both '\' and '/' split the name. A leading, trailing or doubled separator (an empty part),
    // an empty name, "." or ".." returns an empty path. "music\a.mod" gives dir/music/a.mod;
    // "a\..\b", "/etc" and "a\" are all refused.
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return {};
        relative /= part;
        start = end + 1;
    }
    return dir / relative;
}

// Whether `path` already holds exactly `size` bytes equal to `bytes`.
bool holdsSameBytes(const fs::path& path, const char* bytes, int32_t size) {
    std::error_code ec;
    // The length is compared first, so a file of another size is never read; an error from
    // file_size also counts as not the same.
    if (fs::file_size(path, ec) != uint64_t(size) || ec) return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> existing(size_t(size), 0);
    in.read(existing.data(), size);
    // gcount guards against a short read, for instance a file that shrank after its size was
    // taken.
    return in.gcount() == size && std::memcmp(existing.data(), bytes, size_t(size)) == 0;
}

int extract(std::vector<std::string> args) {
    // --force may stand anywhere among the arguments; only its first occurrence is removed before
    // the count is checked.
    const auto forceFlag = std::find(args.begin(), args.end(), "--force");
    const bool force = forceFlag != args.end();
    if (force) args.erase(forceFlag);
    if (args.size() != 2) return usageError("extract needs PACKAGE.dat and DIR");
    data::ZorDatabasePackedFile store;
    if (!openPackage(args[0], store)) return 1;
    // Starts false when opening already reported problems, so the exit status stays 1 even if
    // every loadable entry is written.
    bool ok = store.problems().empty();
    for (const std::string& name : store.archive().names()) {
        if (!store.archive().find(name)) continue;  // reported above
        const fs::path target = extractPath(args[1], name);
        if (target.empty()) {
            std::fprintf(stderr, "demopack: %s: entry name leaves the target directory, skipped\n",
                         data::printableName(name).c_str());
            ok = false;
            continue;
        }
        data::ZorDataHandler_Raw raw;
        data::ZorSmartPointerTyped<char> bytes;
        std::string error;
        // "..\" keeps the script directory out of the lookup: the name is the entry's own.
        if (!store.loadResource("..\\" + name, raw, bytes, data::ZorDatabase::uniqueInstance, error)) {
            std::fprintf(stderr, "demopack: %s: cannot load %s\n", data::printableName(name).c_str(),
                         data::printableName(error).c_str());
            ok = false;
            continue;
        }
        std::error_code ec;
        // A file edited since the last extraction is somebody's work: it stays unless asked otherwise.
        if (!force && fs::exists(target, ec) && !holdsSameBytes(target, bytes.get(), raw.size)) {
            std::fprintf(stderr,
                         "demopack: %s: exists and differs from the package's entry; not overwritten "
                         "(--force overwrites)\n",
                         data::printableName(target.string()).c_str());
            ok = false;
            // The loaded bytes are released and the store purged on this path too, the same pair
            // that ends the writing path, so each entry is handed back before the next one is
            // loaded.
            bytes.release();
            store.purgeUnused();
            continue;
        }
        // An error here is not checked directly: a missing directory makes the stream fail, and
        // the flush check below reports "cannot write".
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary);
        out.write(bytes.get(), raw.size);
        // The stream's failure state is sticky, so this one check covers both a failed open and a
        // failed write.
        if (!out.flush()) {
            std::fprintf(stderr, "demopack: %s: cannot write\n",
                         data::printableName(target.string()).c_str());
            ok = false;
        }
        bytes.release();
        store.purgeUnused();
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The command is argv[1]; everything after it is passed to the command's function unchanged.
    if (argc < 2) return usageError("no command");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "--help" || command == "-h" || command == "help") {
        // Help goes to stdout with status 0, while usage errors print the same text to stderr with
        // status 2.
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "create") return create(args);
    if (command == "list") return list(args);
    if (command == "extract") return extract(args);
    return usageError("unknown command " + command);
}
