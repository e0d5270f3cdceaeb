// demoplayer: plays a demo package or description, in a window, headless, or offline into frames.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/check.h"
#include "app/command_line.h"
#include "app/player.h"
#include "app/script_apis.h"
#include "script/api_table.h"

#ifndef DP_VERSION
// Used by --version when the build gives no version.
#define DP_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    using namespace app;
    std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    std::string error;
    // A command line that does not parse ends with exit code 2, before any other option is looked
    // at.
    if (!parseCommandLine(args, options, error)) {
        std::fprintf(stderr, "demoplayer: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("demoplayer %s\n", DP_VERSION);
        return 0;
    }
    if (options.dumpApi) {
        // The script APIs are installed first, so the dumped table has their entries.
        installScriptApis();
        script::dumpApi(std::cout);
        return 0;
    }
    if (options.check) return runCheck(options.target);
    // Both of runPlayer's run paths end the process with std::exit.
    runPlayer(options);
}
