/*
 * Tests the text and raw data handlers: each turns file bytes into a resource that the caller
 * owns, and can save that resource back to bytes. The text handler copies the file into a
 * NUL-terminated buffer whose size is given by bufferSize. The raw handler copies the bytes into a
 * buffer of its own and records that buffer's pointer and size. Both resources and saved copies
 * are char arrays, released here through unique_ptr<char[]>.
 */
#include "data/data_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(TextHandler, BufferIsAtLeast64KiBOrTwiceTheFileWithATerminator) {
    struct Case {
        int32_t size;
        int64_t buffer;
    };
    // 10 and 32768 bytes give the 65536 minimum, since twice 32768 is exactly 65536; 40000 and
    // 100000 get twice their size, 80000 and 200000.
    for (Case c : {Case{10, 65536}, Case{32768, 65536}, Case{40000, 80000}, Case{100000, 200000}}) {
        std::vector<char> file(c.size, 'x');
        data::ZorDataHandler_Text handler;
        void* resource = nullptr;
        std::string error;
        ASSERT_TRUE(handler.loadFromBytes(file.data(), c.size, &resource, error));
        std::unique_ptr<char[]> text(static_cast<char*>(resource));
        EXPECT_EQ(data::ZorDataHandler_Text::bufferSize(c.size), c.buffer);
        EXPECT_EQ(text[c.size - 1], 'x');
        EXPECT_EQ(text[c.size], '\0');
        // Reads the last byte of the full buffer, so a buffer allocated smaller than bufferSize
        // would fail under ASan.
        EXPECT_EQ(text[c.buffer - 1], '\0');  // the whole buffer is there (ASan checks the bound)

        char* saved = nullptr;
        int32_t savedSize = 0;
        // The size argument is 0, yet the saved size equals the file's, so the saved length is not
        // taken from that argument.
        ASSERT_TRUE(handler.save(text.get(), 0, &saved, &savedSize, error));
        std::unique_ptr<char[]> savedText(saved);
        EXPECT_EQ(savedSize, c.size);
        EXPECT_TRUE(error.empty());
    }
}

TEST(RawHandler, CopiesTheBytesAndRemembersThem) {
    // The zero byte at index 1 makes sure the copy and the save keep every byte, without stopping
    // at a zero.
    const char file[] = {1, 0, 2, 3};
    data::ZorDataHandler_Raw handler;
    void* resource = nullptr;
    std::string error;
    ASSERT_TRUE(handler.loadFromBytes(file, 4, &resource, error));
    std::unique_ptr<char[]> copy(static_cast<char*>(resource));
    EXPECT_NE(copy.get(), file) << "handlers must not keep the store's buffer";
    EXPECT_EQ(handler.data, copy.get());
    EXPECT_EQ(handler.size, 4);
    EXPECT_EQ(std::vector<char>(copy.get(), copy.get() + 4), std::vector<char>(file, file + 4));

    char* saved = nullptr;
    int32_t savedSize = 0;
    ASSERT_TRUE(handler.save(copy.get(), 4, &saved, &savedSize, error));
    std::unique_ptr<char[]> savedBytes(saved);
    EXPECT_EQ(savedSize, 4);
    EXPECT_EQ(savedBytes[3], 3);
    // reserved3 reports false for a raw handler, while reuse of its own resource succeeds.
    EXPECT_FALSE(handler.reserved3());
    EXPECT_TRUE(handler.reuse(copy.get(), error));
}

}  // namespace
