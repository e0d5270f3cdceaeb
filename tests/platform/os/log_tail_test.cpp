// The overlay's log tail: complete lines in a bounded ring, warnings marked, and the standard streams
// feeding it while their text still reaches the descriptors.

#include "platform/os/log_tail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Drops the warning flags so a test can compare only the texts, in the order last returns them.
std::vector<std::string> texts(const std::vector<os::LogLine>& lines) {
    std::vector<std::string> out;
    for (const os::LogLine& line : lines) out.push_back(line.text);
    return out;
}

void write(os::LogTail& tail, const std::string& text) {
    tail.write(text.data(), text.size());
}

TEST(LogTail, KeepsTheLastCompleteLinesOldestFirst) {
    os::LogTail tail(3);
    // Capacity 3. "thr" has no newline yet, so it stays out of last until "ee\n" completes it as
    // "three", which pushes "one" out.
    write(tail, "one\ntwo\nthr");
    EXPECT_EQ(texts(tail.last(10)), (std::vector<std::string>{"one", "two"})) << "an open line waits";
    write(tail, "ee\nfour\n");
    EXPECT_EQ(texts(tail.last(10)), (std::vector<std::string>{"two", "three", "four"})) << "the oldest drops";
    EXPECT_EQ(texts(tail.last(2)), (std::vector<std::string>{"three", "four"}));
    EXPECT_TRUE(tail.last(0).empty());
    // Each carriage return restarts the line, so only "frame 3/3" is kept, and the second newline
    // adds an empty line.
    write(tail, "frame 1/3\rframe 2/3\rframe 3/3\n\n");
    EXPECT_EQ(texts(tail.last(2)), (std::vector<std::string>{"frame 3/3", ""}))
        << "a progress line keeps its last state";
}

TEST(LogTail, WarningsAreMarked) {
    struct Case {
        const char* line;
        bool warning;
    };
    const Case cases[] = {
        {"demoplayer: reloaded /d/s.as", false},
        {"demoplayer: /d/s.as: not reloaded, the previous version keeps running:", true},
        {"WARNING registerSharedTexture - unknown id: x", true},
        {"FX: fx/a.fx(3): unknown type 'flaot'", true},
        {"MESH: [m.x] Mesh (line 1): vertex count of 3 is larger than the data", true},
        {"the FX: tag only counts at the start", false},
        {"Effect compilation error", true},
        {"Exiting Demo (Failure): Error reading demo.dat", true},
        {"demoplayer: live reload: /d: cannot watch (No space left on device)", true},
        {"time 1.000 s", false},
    };
    // Default capacity: the assertion below expects all ten lines to be kept.
    os::LogTail tail;
    for (const Case& c : cases) write(tail, std::string(c.line) + "\n");
    const std::vector<os::LogLine> lines = tail.last(100);
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].warning, cases[i].warning) << cases[i].line;
}

// Both streams feed the tail, in the order written, and their text still reaches the descriptors.
TEST(LogTail, StandardStreamsFeedItAndStillWriteThrough) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Flushed first so text buffered before the redirection does not land in the pipe.
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);

    os::LogTail tail;
    ASSERT_TRUE(os::captureStandardOutput(tail));
    std::printf("printed %d\n", 1);
    std::fprintf(stderr, "WARNING told on stderr\n");
    // Left without a newline: it reaches the descriptor but stays an open line in the tail.
    std::printf("open line");
    os::releaseStandardOutput();
    // After release, flushing sends the buffered "open line" into the pipe before stdout is
    // restored.
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    // With stdout restored, closing this last write end lets the read loop below see end of file.
    close(pipeEnds[1]);

    std::string written;
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) written.append(buffer, size_t(got));
    close(pipeEnds[0]);
    // stderr was never redirected, so only stdout's text is in the pipe.
    EXPECT_EQ(written, "printed 1\nopen line") << "stdout's text, the open line included, went out";

    const std::vector<os::LogLine> lines = tail.last(10);
    // The unterminated "open line" is not counted.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "printed 1");
    EXPECT_FALSE(lines[0].warning);
    EXPECT_EQ(lines[1].text, "WARNING told on stderr");
    EXPECT_TRUE(lines[1].warning);
}

}  // namespace
