#pragma once
// The two fatal error reports. Both show the message (a box when a person is watching, always a line on
// stderr) and end the process; neither returns.
//
// One exception: while a live reload runs new scene code (a reloaded scriplet's or timeline's init), a
// loader's failure must not end a demo that was playing fine. Inside a `RecoverableLoadFailures` scope
// `fatalLoadError` records its report there and throws `LoadFailure`; the script engine turns that into a
// script exception of the running call, and the reload puts the previous version back.

#include <stdexcept>
#include <string>
#include <thread>

// Start-up failures: caption "Exiting Demo (Failure)", exit code 1.
[[noreturn]] void fatalError(const std::string& message);

// Failures of the loaders a demo cannot survive (description, textures, meshes, music...): caption
// "Demo Error", exit code -1 (255 as the shell sees it). `reason` (the file and why it did not load) is
// what a reload reports; the message box keeps `message`.
[[noreturn]] void fatalLoadError(const std::string& message, const std::string& reason = {});

// What `fatalLoadError` throws inside a `RecoverableLoadFailures` scope.
class LoadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes `fatalLoadError` on this thread throw instead of exiting for its lifetime (scopes nest; the
// innermost records); other threads' failures stay fatal. Only for code that runs script entry points
// through the script engine, which catches the exception at the native call; never around code that
// calls C libraries back into ours.
class RecoverableLoadFailures {
public:
    RecoverableLoadFailures();
    ~RecoverableLoadFailures();
    RecoverableLoadFailures(const RecoverableLoadFailures&) = delete;
    RecoverableLoadFailures& operator=(const RecoverableLoadFailures&) = delete;

    // Every load failure since the scope began, one per line; empty when there was none.
    const std::string& failures() const { return failures_; }
    void add(const std::string& reason);
    bool coversThisThread() const { return thread_ == std::this_thread::get_id(); }

private:
    RecoverableLoadFailures* outer_;
    std::thread::id thread_ = std::this_thread::get_id();
    std::string failures_;
};
