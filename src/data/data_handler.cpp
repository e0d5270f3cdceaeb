/*
 * Gives the base handler its default answers and implements the two byte handlers. Raw copies a
 * file's bytes into a new[] buffer and also remembers that buffer in its fields. Text copies them
 * into a larger zero-filled buffer. On save, both hand back a fresh new[] copy that the caller
 * owns.
 */
#include "data/data_handler.h"

#include <algorithm>
#include <cstring>

namespace data {

bool ZorDataHandler::reuse(void*, std::string&) {
    return true;
}

bool ZorDataHandler::reserved3() {
    return false;
}

bool ZorDataHandler_Raw::loadFromBytes(const char* bytes, int32_t count, void** resource,
                                       std::string& error) {
    if (count < 0 || (count > 0 && !bytes)) {
        error += "raw data: no bytes";
        return false;
    }
    // An empty file still gets a one-byte allocation, so `*resource` always points at a buffer of
    // its own.
    char* copy = new char[count > 0 ? count : 1];
    if (count > 0) std::memcpy(copy, bytes, count);
    data = copy;
    size = count;
    *resource = copy;
    return true;
}

bool ZorDataHandler_Raw::save(void* resource, int32_t count, char** bytes, int32_t* outSize,
                              std::string& error) {
    if (!resource || count < 0) {
        error += "raw data: nothing to save";
        return false;
    }
    char* copy = new char[count > 0 ? count : 1];
    if (count > 0) std::memcpy(copy, resource, count);
    *bytes = copy;
    *outSize = count;
    return true;
}

int64_t ZorDataHandler_Text::bufferSize(int32_t size) {
    // Example: a 100-byte file gets 65536 bytes and a 40000-byte file gets 80000. The int64_t
    // arithmetic keeps 2 x size from overflowing for sizes near INT32_MAX.
    return std::max<int64_t>(kMinimumBuffer, 2 * int64_t(size));
}

bool ZorDataHandler_Text::loadFromBytes(const char* bytes, int32_t count, void** resource,
                                        std::string& error) {
    if (count < 0 || (count > 0 && !bytes)) {
        error += "text: no bytes";
        return false;
    }
    // Zero-filled, so the terminator after the text is there and the spare room reads as empty text.
    char* text = new char[bufferSize(count)]();
    if (count > 0) std::memcpy(text, bytes, count);
    *resource = text;
    return true;
}

bool ZorDataHandler_Text::save(void* resource, int32_t, char** bytes, int32_t* outSize, std::string& error) {
    if (!resource) {
        error += "text: nothing to save";
        return false;
    }
    const char* text = static_cast<const char*>(resource);
    // The length comes from the terminator rather than from `size`, so text appended in place
    // since the load is saved as well.
    size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    *bytes = copy;
    *outSize = int32_t(length);
    return true;
}

}  // namespace data
