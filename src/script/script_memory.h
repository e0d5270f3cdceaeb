#pragma once
// Script memory: the bytes that scripts' strings and arrays hold, against one limit for the process
// (--script-memory). A script that asks for more (a vectorN of a billion floats, a string doubled until
// it wraps) gets a script exception that names the size, and the player goes on: the host reports the
// exception with the scene and the line, as any other.
//
// The types that grow (string, vectorN, vec_int, vec_float, vec_string, the resource arrays) ask
// `admitScriptMemory` before an allocation and tell `accountScriptMemory` what it really took; their
// destructors give it back. A single string or array never holds more than kMaxScriptLength elements,
// so every length fits the int the scripts see.

#include <cstdint>
#include <string>

namespace script {

inline constexpr int64_t kDefaultScriptMemoryMegabytes = 512;
inline constexpr int64_t kMaxScriptLength = INT32_MAX;

struct ScriptMemory {
    int64_t used = 0;  // bytes
    int64_t limit = kDefaultScriptMemoryMegabytes << 20;
};

// Whether `moreBytes` fit beside what scripts hold, and `elements` stays within kMaxScriptLength. When
// not, raises the script exception ("script memory: <what> of N bytes would pass the limit ...") and
// returns false; outside script execution it only returns false.
bool admitScriptMemory(int64_t moreBytes, int64_t elements, const char* what);
// Adds what an allocation really took (negative: what was given back); never below zero.
void accountScriptMemory(int64_t deltaBytes);
// The heap bytes a string holds beyond its own object.
int64_t heapBytes(const std::string& text);
// Sets a script-owned string to `value` within the limit; false (and the string unchanged) when it does
// not fit. For the engine's functions that hand text to scripts.
bool assignScriptString(std::string& target, const std::string& value, const char* what);

}  // namespace script
