#include "engine/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "data/printable_text.h"
#include "platform/os/message_box.h"

// The reports often name a file of the demo ("Error loading music (%s) - Abort"): its control
// characters are shown, not passed to the terminal.
void fatalError(const std::string& message) {
    os::showMessageBox("Exiting Demo (Failure)", data::printableText(message), os::MessageKind::Error);
    std::fflush(stdout);
    std::exit(1);
}

void fatalLoadError(const std::string& message) {
    os::showMessageBox("Demo Error", data::printableText(message), os::MessageKind::Error);
    std::fflush(stdout);
    std::exit(-1);
}
