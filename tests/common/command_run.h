#pragma once
// Runs a shell command as a user would from a terminal and keeps what it printed, standard output and
// standard error together, with its exit code.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace test {

struct CommandRun {
    int exitCode = -1;   // -1 when it could not start or did not exit by itself
    std::string output;  // stdout and stderr together
};

inline CommandRun runCommand(const std::string& command) {
    CommandRun run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace test
