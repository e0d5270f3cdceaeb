#pragma once
// Text saved by Windows editors (Notepad, Visual Studio) often starts with a UTF-8 byte-order mark. No
// editor shows it and none of a demo's text formats means anything by it, so their readers skip it.

#include <cstddef>
#include <string_view>

namespace os {

// 3 when `text` starts with a UTF-8 byte-order mark, else 0: where the text itself begins.
inline size_t byteOrderMarkLength(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
}

}  // namespace os
