/*
 * Checks console output as the simulated DOS receives it: the fixture boots a machine and loads a
 * program for each test, which prints and then compares what printed() returns after a flush.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

#include "platform/sim/dos.h"

namespace {

std::string printed() {
    pc::console_flush();
    return sim::machine().console;
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        sim::boot();
        sim::load_program({});
    }
};

TEST_F(Console, LineFeedsGoOutAsCrLf) {
    pc::console_line("* a");
    pc::console_text("b\nc");
    EXPECT_EQ(printed(), "* a\r\nb\r\nc");
}

TEST_F(Console, FormatsTheConversionsTheProgramsUse) {
    // The sign counts towards the width, so -5 under %02d gets no zero.
    pc::console_printf("[%d][%3d][%02d][%02d][%02d][%ld][%s][%2.2s][%u][%X]", 5, 7, 5, -5, 123, -2147483647L - 1,
                       "x", "BMP", 65535u, 0x3DAu);
    EXPECT_EQ(printed(), "[5][  7][05][-5][123][-2147483648][x][BM][65535][3DA]");
}

TEST_F(Console, FarTextIsReadFromMemory) {
    // 14 characters and the terminating NUL; FarPtr below takes the offset first.
    sim::machine().write_bytes(0x2000, 0x10, "C:\\VSNAP00.BMP", 15);
    pc::console_printf("* %Fs \n", pc::FarPtr{0x10, 0x2000});
    EXPECT_EQ(printed(), "* C:\\VSNAP00.BMP \r\n");
}

TEST_F(Console, OutputLongerThanTheBufferArrivesWhole) {
    std::string text(1000, 'x');
    pc::console_text(text.c_str());
    EXPECT_EQ(printed(), text);
}

}  // namespace
