#pragma once
// The watchdog: a script that never returns must not freeze the player. While one execution runs, the
// engine calls back at every statement; every few hundred statements the clock is read, and once the
// limit has passed the context is aborted. A limit of 0 (or less) turns it off.

#include <angelscript.h>

#include <chrono>
#include <string>

namespace script {

class Watchdog {
public:
    Watchdog(asIScriptContext* context, double limitSeconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return fired_; }

private:
    static void onLine(asIScriptContext* context, Watchdog* self);

    asIScriptContext* context_;
    std::chrono::steady_clock::time_point deadline_;
    unsigned lines_ = 0;
    bool fired_ = false;
};

// Prints which scene and which function the watchdog stopped.
void reportTimeout(const std::string& scene, const std::string& function, double limitSeconds);

}  // namespace script
