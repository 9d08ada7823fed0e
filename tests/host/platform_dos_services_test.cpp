// The C library routines over DOS: the current directory and the
// string-to-long conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/current_directory.h"
#include "platform/sim/dos.h"
#include "platform/string_to_long.h"

namespace {

TEST(CurrentDirectory, DriveColonBackslashAndPath) {
    struct Case {
        // Counts from 0 for A, so 2 gives C.
        uint8_t drive;
        std::string directory;
        bool unreadable;
        // Size offered for the text, terminating NUL included.
        uint16_t length;
        // 1 stands for failure, whether the directory is unreadable or the text does not fit.
        uint16_t result;
        std::string text;
    } cases[] = {
        {2, "WORK", false, 1600, 0, "C:\\WORK"},
        {2, "", false, 1600, 0, "C:\\"},
        {0, "A\\B\\C", false, 1600, 0, "A:\\A\\B\\C"},
        {2, "WORK", true, 1600, 1, ""},
        {2, "WORK", false, 8, 0, "C:\\WORK"},    // exactly fits with its NUL
        {2, "WORK", false, 7, 1, ""},            // one byte short
        {2, std::string(63, 'D'), false, 1600, 0, "C:\\" + std::string(63, 'D')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory + " in " + std::to_string(c.length));
        sim::Dos& dos = sim::boot();
        dos.current_drive = c.drive;
        dos.current_directory = c.directory;
        dos.directory_unreadable = c.unreadable;
        sim::load_program({});
        // One byte more than the largest length, 1600, so the guard byte at buffer[c.length]
        // exists in each case.
        char buffer[1601];
        // With no zero byte in the fill, the failing cases pass only if the call itself stores a
        // NUL at the start.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(pc::current_directory(buffer, c.length), c.result);
        EXPECT_EQ(std::string(buffer), c.text);
        EXPECT_EQ(buffer[c.length], '#');   // nothing written past the length
    }
}

TEST(StringToLong, SignDigitsAndClamping) {
    struct Case {
        const char* text;
        int32_t value;
        // Distance from the start of the text to end, blanks and sign included: 4 for a space, a
        // tab and 42. Digits beyond the limit still count, so the twenty nines give 20, but a sign
        // with no digit after it gives 0.
        int consumed;
    } cases[] = {
        {"5", 5, 1},
        {"007", 7, 3},
        {"-5x", -5, 2},
        {"+12;", 12, 3},
        {" \t42", 42, 4},
        {"65536", 65536, 5},
        {"2147483647", 2147483647, 10},
        {"2147483648", 2147483647, 10},
        {"-2147483648", -2147483647 - 1, 11},
        {"-2147483649", -2147483647 - 1, 11},
        {"99999999999999999999", 2147483647, 20},
        {"-", 0, 0},
        {"+x", 0, 0},
        {"- 5", 0, 0},
        {"", 0, 0},
        {"x1", 0, 0},
    };
    for (const Case& c : cases) {
        // The call has to set this even when it finds no digit, because the distance below is
        // measured from it.
        const char* end = nullptr;
        EXPECT_EQ(pc::string_to_long(c.text, &end), c.value) << c.text;
        EXPECT_EQ(end - c.text, c.consumed) << c.text;
    }
}

}  // namespace
