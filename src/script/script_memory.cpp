/*
 * Enforces one process-wide budget for script strings and arrays, kept in scriptState.memory. Code
 * that grows first asks admitScriptMemory, then reports the real change to accountScriptMemory,
 * which never lets the total go below zero. A refusal sets an exception on the active script
 * context, so the native caller only has to return false.
 */
#include "script/script_memory.h"

#include <angelscript.h>

#include "script/script_state.h"

namespace script {

namespace {

std::string megabytes(int64_t bytes) {
    // Rounds up to whole megabytes: 1 byte prints as 1 MB and 1048577 bytes as 2 MB.
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

void raise(const std::string& message) {
    if (asIScriptContext* context = asGetActiveContext()) context->SetException(message.c_str());
}

}  // namespace

bool admitScriptMemory(int64_t moreBytes, int64_t elements, const char* what) {
    if (elements > kMaxScriptLength) {
        raise(std::string("script memory: ") + what + " of " + std::to_string(elements) +
              " elements is longer than any string or array may be (" + std::to_string(kMaxScriptLength) +
              ")");
        return false;
    }
    const ScriptMemory& memory = scriptState.memory;
    // A shrink or no change is always admitted, even when the total already exceeds the limit.
    if (moreBytes <= 0 || memory.used + moreBytes <= memory.limit) return true;
    raise(std::string("script memory: ") + what + " of " + std::to_string(moreBytes) +
          " bytes would pass the limit of " + megabytes(memory.limit) + " (scripts hold " +
          megabytes(memory.used) + "; --script-memory sets the limit)");
    return false;
}

void accountScriptMemory(int64_t deltaBytes) {
    int64_t& used = scriptState.memory.used;
    used = used + deltaBytes < 0 ? 0 : used + deltaBytes;
}

int64_t heapBytes(const std::string& text) {
    // Short strings live inside the object itself.
    return text.capacity() > std::string().capacity() ? int64_t(text.capacity()) + 1 : 0;
}

bool assignScriptString(std::string& target, const std::string& value, const char* what) {
    // Asks only for the length beyond the current capacity, so assigning into a string that
    // already has room asks for zero or less.
    if (!admitScriptMemory(int64_t(value.size()) - int64_t(target.capacity()), int64_t(value.size()), what))
        return false;
    const int64_t before = heapBytes(target);
    target = value;
    accountScriptMemory(heapBytes(target) - before);
    return true;
}

}  // namespace script
