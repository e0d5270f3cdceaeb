#include "script/watchdog.h"
#include "data/printable_text.h"

#include <cstdio>

namespace script {

namespace {
// Reading the clock costs about as much as a short statement; checking every 256th keeps a busy loop
// almost as fast as without the watchdog and still stops it within microseconds of the limit.
constexpr unsigned kLinesPerCheck = 256;
}  // namespace

Watchdog::Watchdog(asIScriptContext* context, const double& limitSeconds)
    : context_(context), limitSeconds_(limitSeconds) {
    context_->SetLineCallback(asFUNCTION(onLine), this, asCALL_CDECL);
}

void Watchdog::detach() {
    if (context_) context_->ClearLineCallback();
    context_ = nullptr;
}

void Watchdog::onLine(asIScriptContext* context, Watchdog* self) {
    if (++self->lines_ % kLinesPerCheck != 0 || self->fired_ || self->limitSeconds_ <= 0.0) return;
    auto now = std::chrono::steady_clock::now();
    if (self->lines_ == kLinesPerCheck) {
        self->deadline_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(self->limitSeconds_));
    }
    if (now < self->deadline_) return;
    self->fired_ = true;
    context->Abort();
}

void reportTimeout(const std::string& scene, const std::string& function, double limitSeconds) {
    std::printf("SCRIPT: [%s] %s ran longer than %g s and was stopped (--script-timeout)\n",
                data::printableName(scene).c_str(), data::printableName(function).c_str(), limitSeconds);
    std::fflush(stdout);
}

}  // namespace script
