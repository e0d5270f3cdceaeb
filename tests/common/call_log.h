#pragma once
// A log of calls shared by every scene of a test: scripts append to it through
// "void record(const string &in)", so tests see the order of calls across scenes.

#include <string>

#include "script/registrar.h"

namespace test {

inline std::string& callLog() {
    static std::string log;
    return log;
}

inline void recordCall(const std::string& what) {
    callLog() += what + ";";
}

inline void registerRecordFunction(script::Registrar& r) {
    r.function("void record(const string &in)", asFUNCTION(recordCall));
}

}  // namespace test
