#include "engine/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "data/printable_text.h"
#include "engine/engine.h"
#include "platform/os/message_box.h"

// The reports often name a file of the demo ("Error loading music (%s) - Abort"): its control
// characters are shown, not passed to the terminal.
void fatalError(const std::string& message) {
    os::showMessageBox("Exiting Demo (Failure)", data::printableText(message), os::MessageKind::Error);
    std::fflush(stdout);
    std::exit(1);
}

void fatalLoadError(const std::string& message, const std::string& reason) {
    RecoverableLoadFailures* scope = engine.recoverableLoadFailures;
    if (scope && scope->coversThisThread()) {
        const std::string text = reason.empty() ? message : reason;
        scope->add(text);
        throw LoadFailure(text);
    }
    os::showMessageBox("Demo Error", data::printableText(message), os::MessageKind::Error);
    std::fflush(stdout);
    std::exit(-1);
}

RecoverableLoadFailures::RecoverableLoadFailures() : outer_(engine.recoverableLoadFailures) {
    engine.recoverableLoadFailures = this;
}

RecoverableLoadFailures::~RecoverableLoadFailures() {
    engine.recoverableLoadFailures = outer_;
}

void RecoverableLoadFailures::add(const std::string& reason) {
    // A script that asks for the same missing file in a loop would repeat the line without end.
    if (("\n" + failures_ + "\n").find("\n" + reason + "\n") != std::string::npos) return;
    if (!failures_.empty()) failures_ += '\n';
    failures_ += reason;
}
