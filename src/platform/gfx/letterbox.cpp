#include "platform/gfx/letterbox.h"

#include <cstdint>

namespace gfx {

ViewRect letterbox(int width, int height, int windowWidth, int windowHeight) {
    if (width <= 0 || height <= 0) return {0, 0, windowWidth, windowHeight};
    // Compared in integers: a window of exactly the picture's shape gets no bar from rounding.
    const int64_t pictureWide = int64_t(width) * windowHeight, windowWide = int64_t(windowWidth) * height;
    if (pictureWide == windowWide) return {0, 0, windowWidth, windowHeight};
    if (pictureWide > windowWide) {
        const int fitted = int((int64_t(windowWidth) * height + width / 2) / width);
        return {0, (windowHeight - fitted) / 2, windowWidth, fitted};
    }
    const int fitted = int((int64_t(windowHeight) * width + height / 2) / height);
    return {(windowWidth - fitted) / 2, 0, fitted, windowHeight};
}

}  // namespace gfx
