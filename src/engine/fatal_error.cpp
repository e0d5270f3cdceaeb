#include "engine/fatal_error.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/message_box.h"

void fatalError(const std::string& message) {
    os::showMessageBox("Exiting Demo (Failure)", message, os::MessageKind::Error);
    std::fflush(stdout);
    std::exit(1);
}

void fatalLoadError(const std::string& message) {
    os::showMessageBox("Demo Error", message, os::MessageKind::Error);
    std::fflush(stdout);
    std::exit(-1);
}
