#pragma once
// The watchdog: a script that never returns must not freeze the player. While an execution runs, the
// engine calls back at every statement; every few hundred statements the clock is read, and once the
// limit has passed the context is aborted. A limit of 0 (or less) turns it off.
//
// The clock is first read at the first check, not when the call starts: most calls (an empty render,
// a short helper) finish long before, and then the watchdog costs no clock read at all. The limit is
// thereby counted from a few hundred statements into the call, which is immaterial at seconds.

#include <angelscript.h>

#include <chrono>
#include <string>

namespace script {

class Watchdog {
public:
    // Watches every execution of `context` until detached; `limitSeconds` is read at each check, so a
    // changed setting applies to the next check.
    Watchdog(asIScriptContext* context, const double& limitSeconds);
    ~Watchdog() { detach(); }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Before each execution.
    void arm() {
        lines_ = 0;
        fired_ = false;
    }
    bool fired() const { return fired_; }
    void detach();

private:
    static void onLine(asIScriptContext* context, Watchdog* self);

    asIScriptContext* context_;
    const double& limitSeconds_;
    std::chrono::steady_clock::time_point deadline_{};  // set at the first check of an execution
    unsigned lines_ = 0;
    bool fired_ = false;
};

// Prints which scene and which function the watchdog stopped.
void reportTimeout(const std::string& scene, const std::string& function, double limitSeconds);

}  // namespace script
