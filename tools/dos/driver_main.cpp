#include "platform/console.h"
#include "platform/program.h"
#include "tools/dos/driver.h"

namespace testdrv {

namespace {

int print_text(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) pc::console_printf(i > 1 ? " %s" : "%s", argv[i]);
    pc::console_text("\n");
    return 0;
}

const Command commands[] = {
    {"echo", "echo TEXT...     print the arguments", print_text},
    {"count5", "count5 hook|show count INT 05h calls (resident) / print the count", count_print_screen},
};

}  // namespace

bool parse_number(const char* text, unsigned long& value) {
    unsigned base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, text += 2;
    if (!*text) return false;
    value = 0;
    for (; *text; ++text) {
        unsigned d;
        char c = *text;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        value = value * base + d;
    }
    return true;
}

}  // namespace testdrv

int program_main(int argc, char** argv) {
    using namespace testdrv;
    if (argc >= 2) {
        for (const Command& c : commands) {
            const char* a = c.name;
            const char* b = argv[1];
            while (*a && (*b | 0x20) == *a) ++a, ++b;
            if (!*a && !*b) return c.run(argc - 1, argv + 1);
        }
    }
    pc::console_line("usage: TESTDRV command [arguments]");
    for (const Command& c : commands) pc::console_printf("  %s\n", c.usage);
    return 1;
}
