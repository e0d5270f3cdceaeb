/*
 * Parses the player's command line against one static table of option rows. Each row holds a name,
 * its argument names, a help line and an apply function that writes into Options or explains a
 * refusal. parseCommandLine takes one bare argument as the target and reads an option's values
 * either after "=" or from the arguments that follow. It applies rows in the order given, then
 * checks rules between options, and the first error stops it. usageText walks the same table, so
 * help lists exactly the options that are parsed.
 */
#include "app/command_line.h"

#include "app/transport.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace app {

namespace {

// Accepts only text that strtod consumes whole, without a range error, and that is finite. "1.5"
// passes, while "1.5s", "", "inf" and "1e999" fail. errno is cleared first because strtod only
// ever sets it.
bool parseNumber(const std::string& text, const char* option, double& out, std::string& error) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) {
        error = std::string(option) + " needs a number, not \"" + text + "\"";
        return false;
    }
    out = value;
    return true;
}

// Accepts 0 to 86400 inclusive. "-1" and "90000" are refused, and the error quotes the text as
// typed.
bool parseSeconds(const std::string& text, const char* option, double& out, std::string& error) {
    if (!parseNumber(text, option, out, error)) return false;
    if (out < 0.0 || out > 86400.0) {
        error = std::string(option) + " needs seconds between 0 and 86400, not " + text;
        return false;
    }
    return true;
}

// Accepts whole numbers only: "2.5" fails the floor test, while "1e3" passes as 1000. The range
// test runs before the cast, so the conversion to int64 always fits.
bool parseMegabytes(const std::string& text, const char* option, int64_t& out, std::string& error) {
    double value = 0;
    if (!parseNumber(text, option, value, error)) return false;
    if (value < 1.0 || value > 1048576.0 || value != std::floor(value)) {
        error = std::string(option) + " needs a whole number of megabytes from 1 to 1048576, not " + text;
        return false;
    }
    out = int64_t(value);
    return true;
}

// The trailing %c catches text after the height: "1280x720" fills two fields, while "1280x720p"
// fills three and is refused. Zero or negative sides are refused too. Width and height may already
// hold scanned values when this fails.
bool parseSize(const std::string& text, const char* option, int& width, int& height, std::string& error) {
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &tail) != 2 || width <= 0 || height <= 0) {
        error = std::string(option) + " needs WIDTHxHEIGHT (for example 1280x720), not \"" + text + "\"";
        return false;
    }
    return true;
}

// Only checks the WxH shape. The scanned sides are thrown away, and the caller stores the text
// itself.
bool parseMode(const std::string& text, std::string& error) {
    int width = 0, height = 0;
    return parseSize(text, "--mode", width, height, error);
}

// The largest frame the headless renderer takes on every driver we run on (GL's guaranteed minimum of
// the maximum renderbuffer size is far lower, but llvmpipe and desktop drivers give 16384).
constexpr int kMaxFrameSide = 16384;

// The sides are written into Options before the limit test. A refused size such as 20000x100
// leaves them set, but the error ends parsing.
bool parseFrameSize(const std::string& text, Options& o, std::string& error) {
    if (!parseSize(text, "--size", o.sizeWidth, o.sizeHeight, error)) return false;
    if (o.sizeWidth > kMaxFrameSide || o.sizeHeight > kMaxFrameSide) {
        error = "--size allows at most " + std::to_string(kMaxFrameSide) + " pixels a side, not " + text;
        return false;
    }
    return true;
}

}  // namespace

// Built once, on first use. Each apply returns whether its value was taken and sets the error
// otherwise. Flag rows return the result of their assignment, which is true. Row order is also the
// order of the help text.
const std::vector<OptionRow>& optionTable() {
    static const std::vector<OptionRow> table = {
        {"--mode",
         {"WxH"},
         "screen mode, one of the setup list (default 1024x768)",
         [](Options& o, const auto& v, std::string& e) {
             // The mode text and modeGiven are stored even when parseMode refuses it, because the
             // returned error stops parsing.
             o.mode = v[0];
             o.modeGiven = true;
             return parseMode(v[0], e);
         }},
        {"--windowed",
         {},
         "play in a window (default: full screen)",
         [](Options& o, const auto&, std::string&) { return o.windowed = true; }},
        {"--vsync",
         {},
         "wait for the vertical blank (default)",
         [](Options& o, const auto&, std::string&) { return o.vsync = true; }},
        {"--no-vsync",
         {},
         "present frames immediately",
         [](Options& o, const auto&, std::string&) {
             o.vsync = false;
             return true;
         }},
        {"--no-dialog",
         {},
         "skip the setup dialog and take its choices from these options",
         [](Options& o, const auto&, std::string&) { return o.noDialog = true; }},
        {"--headless",
         {},
         "render without a window (no display needed)",
         [](Options& o, const auto&, std::string&) { return o.headless = true; }},
        {"--render",
         {"OUT"},
         "render offline: OUT is a folder of numbered PNG frames, or a .mp4/.mkv video (ffmpeg)",
         [](Options& o, const auto& v, std::string& e) {
             // An empty value can only arrive as "--render=", and it is refused here.
             o.renderOut = v[0];
             if (o.renderOut.empty()) e = "--render needs an output folder or video file";
             return !o.renderOut.empty();
         }},
        {"--size",
         {"WxH"},
         "frame size of --render, --screenshot and --headless, any size (default: the mode's)",
         [](Options& o, const auto& v, std::string& e) { return parseFrameSize(v[0], o, e); }},
        {"--fps",
         {"N"},
         "frames per second of --render (default 30)",
         [](Options& o, const auto& v, std::string& e) {
             // The rate must be above 0 and at most 1000: "0" and "1001" are refused, "0.5" is
             // accepted.
             o.fpsGiven = true;
             if (!parseNumber(v[0], "--fps", o.fps, e)) return false;
             if (o.fps <= 0.0 || o.fps > 1000.0) {
                 e = "--fps needs a rate above 0 and at most 1000, not " + v[0];
                 return false;
             }
             return true;
         }},
        {"--from",
         {"T"},
         "first demo time of --render in seconds (default 0)",
         [](Options& o, const auto& v, std::string& e) {
             o.fromGiven = true;
             return parseSeconds(v[0], "--from", o.from, e);
         }},
        {"--to",
         {"T"},
         "demo time where --render stops, in seconds (default: the end of the demo)",
         [](Options& o, const auto& v, std::string& e) {
             // checkCombination tests o.to for presence and dereferences it, so it is assigned
             // only once the time is valid.
             double to = 0;
             if (!parseSeconds(v[0], "--to", to, e)) return false;
             o.to = to;
             return true;
         }},
        {"--screenshot",
         {"T", "OUT.png"},
         "render the one frame at demo time T into OUT.png",
         [](Options& o, const auto& v, std::string& e) {
             // Takes its two values in order: the time first, then the output file.
             o.screenshotOut = v[1];
             return parseSeconds(v[0], "--screenshot", o.screenshotTime, e);
         }},
        {"--start",
         {"T"},
         "start playback at demo time T seconds",
         [](Options& o, const auto& v, std::string& e) { return parseSeconds(v[0], "--start", o.start, e); }},
        {"--check",
         {},
         "load the demo and compile every scriplet without playing; list every problem",
         [](Options& o, const auto&, std::string&) { return o.check = true; }},
        {"--dump-api",
         {},
         "print every script declaration the player registers, one per line",
         [](Options& o, const auto&, std::string&) { return o.dumpApi = true; }},
        {"--script-timeout",
         {"S"},
         "stop a script call running longer than S seconds (default 10, 0: never)",
         [](Options& o, const auto& v, std::string& e) {
             // Uses the same 0 to 86400 range as the other time options, so 0 is accepted.
             return parseSeconds(v[0], "--script-timeout", o.scriptTimeout, e);
         }},
        {"--script-memory",
         {"MB"},
         "the most memory scripts' strings and arrays may hold together (default 512); beyond it a "
         "script gets an exception",
         [](Options& o, const auto& v, std::string& e) {
             return parseMegabytes(v[0], "--script-memory", o.scriptMemoryMegabytes, e);
         }},
        {"--no-reload",
         {},
         "do not watch a loose demo's scriplets for changes (packages are never watched)",
         [](Options& o, const auto&, std::string&) { return o.noReload = true; }},
        {"--help", {}, "show this help", [](Options& o, const auto&, std::string&) { return o.help = true; }},
        {"--version",
         {},
         "show the version",
         [](Options& o, const auto&, std::string&) { return o.version = true; }},
    };
    return table;
}

namespace {

// Linear search by exact name. The caller has already cut off any "=value" part.
const OptionRow* findOption(const std::string& name) {
    for (const OptionRow& option : optionTable())
        if (name == option.name) return &option;
    return nullptr;
}

// Rules between options, checked once all are read.
bool checkCombination(const Options& o, std::string& error) {
    // The rules are checked in this order, so only the first broken rule is reported.
    if (!o.renderOut.empty() && !o.screenshotOut.empty()) {
        error = "--render and --screenshot cannot be used together";
        return false;
    }
    // --headless without --render renders the whole demo, so it takes the render's options too.
    if (o.renderOut.empty() && !o.headless && (o.fpsGiven || o.fromGiven || o.to)) {
        error = "--fps, --from and --to go with --render or --headless";
        return false;
    }
    // A positive sizeWidth is taken to mean --size was given.
    if (o.sizeWidth > 0 && !o.offline() && !o.headless) {
        error = "--size goes with --render, --screenshot or --headless (live play uses --mode)";
        return false;
    }
    // Equal times are refused as well, so "--from=10 --to=10" fails.
    if (o.to && *o.to <= o.from) {
        error = "--to must be later than --from";
        return false;
    }
    return true;
}

}  // namespace

// Arguments are read left to right. Anything not starting with two dashes is the target, including
// a lone "-", and a second target is an error.
bool parseCommandLine(const std::vector<std::string>& args, Options& options, std::string& error) {
    bool targetSeen = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            if (targetSeen) {
                error = "only one package or description can be played (got \"" + options.target +
                        "\" and \"" + arg + "\")";
                return false;
            }
            options.target = arg;
            targetSeen = true;
            continue;
        }
        std::string name = arg;
        std::vector<std::string> values;
        // Only the first '=' splits, so "--render=a=b.mp4" gets the value "a=b.mp4". An inline
        // value counts toward the option's arguments.
        const size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            name = arg.substr(0, equals);
            values.push_back(arg.substr(equals + 1));
        }
        const OptionRow* option = findOption(name);
        if (!option) {
            error = "unknown option " + name + " (see --help)";
            return false;
        }
        // Missing values come from the following arguments even when these start with dashes.
        // "--start --windowed" gives --start the value "--windowed", which then fails as a number.
        while (values.size() < option->arguments.size()) {
            if (++i >= args.size()) {
                error = name + " needs " + std::to_string(option->arguments.size()) + " argument" +
                        (option->arguments.size() > 1 ? "s" : "");
                return false;
            }
            values.push_back(args[i]);
        }
        // Only an option without arguments can reach this, through "=", so "--windowed=1" is
        // refused.
        if (values.size() > option->arguments.size()) {
            error = name + " takes no value";
            return false;
        }
        if (!option->apply(options, values, error)) return false;
    }
    // Rules between options run only after every argument was applied, so the order of options on
    // the line does not matter to them.
    return checkCombination(options, error);
}

// Each option's name and argument names are padded to 24 columns, or followed by two spaces when
// longer, so help texts line up in one column wherever possible.
std::string usageText() {
    std::string text =
        "usage: demoplayer [PACKAGE.dat | DESCRIPTION] [options]\n"
        "Plays a demo: a packed PACKAGE.dat (default demo.dat), or a loose description such as\n"
        "path/to/main.demo whose folder holds the demo's files.\n\noptions:\n";
    for (const OptionRow& option : optionTable()) {
        std::string left = std::string("  ") + option.name;
        for (const char* argument : option.arguments) left += std::string(" ") + argument;
        if (left.size() < 24)
            left.resize(24, ' ');
        else
            left += "  ";
        text += left + option.help + "\n";
    }
    text += "\nkeys while playing:\n";
    for (const KeyHelp& key : playbackKeys()) {
        std::string left = std::string("  ") + key.key;
        // A key name always gets at least two spaces before its help and is padded to 24 columns
        // when shorter.
        left.resize(std::max<size_t>(left.size() + 2, 24), ' ');
        text += left + key.does + "\n";
    }
    return text;
}

}  // namespace app
