#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const std::string& tail) {
    char text[pc::command_tail_capacity * 2 + 2];
    char* argv[pc::max_arguments + 1];
    int argc = pc::split_command_line(reinterpret_cast<const uint8_t*>(tail.data()), static_cast<int>(tail.size()),
                                      text, argv);
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) out.push_back(argv[i]);
    EXPECT_EQ(argv[argc], nullptr);
    EXPECT_STREQ(argv[0], "");
    return out;
}

using Args = std::vector<std::string>;

TEST(CommandLine, SplitsLikeACStartUp) {
    struct Case {
        std::string tail;
        Args args;
    } cases[] = {
        {"", {}},
        {"   \t ", {}},
        {" /A /S", {"/A", "/S"}},
        {"\t/A\t-s ", {"/A", "-s"}},
        {" \"a b\" c", {"a b", "c"}},
        {" a\"b c\"d", {"ab cd"}},
        {" \"unclosed text", {"unclosed text"}},
        {" a\\\\\"b c\"", {"a\\b c"}},       // two backslashes and a quote
        {" a\\\"b", {"a\"b"}},                // one backslash and a quote
        {" C:\\WORK\\ x", {"C:\\WORK\\", "x"}},
        {" \"say \"\"hi\"\"\"", {"say \"hi\""}},
        {" /A\r /S", {"/A"}},                 // the tail ends at CR
    };
    for (const auto& c : cases) EXPECT_EQ(split(c.tail), c.args) << "tail: " << c.tail;
}

TEST(CommandLine, NeverSplitsAShiftJisCharacter) {
    // 0x95 0x5C has a trail byte that is a backslash; 0x81 0x40 is the
    // full-width space, which is not an argument separator.
    EXPECT_EQ(split(" \x95\x5C\"a b\""), Args({"\x95\x5C" "a b"}));
    EXPECT_EQ(split(" /A\x81\x40/S"), Args({"/A\x81\x40/S"}));
    EXPECT_EQ(split(" \x81\x20x"), Args({"\x81\x20x"}));   // a trail byte 20h is not a blank
    EXPECT_EQ(split(" ab\x81"), Args({"ab\x81"}));          // a lone lead byte at the end
}

TEST(CommandLine, LongestTailFitsItsBuffers) {
    std::string many;
    while (many.size() + 2 <= 127) many += " x";
    Args args = split(many);
    EXPECT_EQ(args.size(), many.size() / 2);
    std::string quotes(127, '"');
    Args quoted = split(quotes);  // an open quote, then "" pairs that stand for quote marks
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(quoted[0], std::string(63, '"'));
    std::string bytes;
    for (int i = 0; i < 127; ++i) bytes += static_cast<char>(0x80 + i);
    EXPECT_EQ(split(bytes).size(), 1u);
}

}  // namespace
