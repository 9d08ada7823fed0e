/*
 * Turns the raw command tail into NUL-terminated arguments in one left-to-right pass, copying them
 * into the caller's text and pointing argv at each. Scanning goes by whole characters, with
 * is_sjis_lead deciding when two bytes belong together.
 */
#include "platform/command_line.h"

namespace pc {

bool is_sjis_lead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

bool ends_in_separator(const char* text, uint16_t length) {
    bool separator = false;
    for (uint16_t i = 0; i < length;) {
        uint8_t c = static_cast<uint8_t>(text[i]);
        separator = c == '\\';
        // A lead byte that ends the text counts as one character, so i never passes length.
        i = static_cast<uint16_t>(i + ((is_sjis_lead(c) && i + 1u < length) ? 2 : 1));
    }
    return separator;
}

int split_command_line(const uint8_t* tail, int length, char* text, char** argv) {
    int end = 0;
    while (end < length && tail[end] != '\r' && tail[end] != 0) ++end;

    int argc = 0;
    char* out = text;
    *out++ = 0;
    argv[argc++] = text;

    int i = 0;
    for (;;) {
        while (i < end && (tail[i] == ' ' || tail[i] == '\t')) ++i;
        // A 127-byte tail holds at most 64 separated arguments, which with argv[0] make
        // max_arguments, 65.
        if (i >= end || argc >= max_arguments) break;
        argv[argc++] = out;
        bool quoted = false;
        while (i < end) {
            uint8_t c = tail[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (is_sjis_lead(c) && i + 1 < end) {
                *out++ = static_cast<char>(c);
                *out++ = static_cast<char>(tail[i + 1]);
                i += 2;
                continue;
            }
            if (c == '\\') {
                // The whole run is counted first, because its meaning depends on what follows.
                // Three backslashes and a quote give one backslash and a literal quote; after two,
                // the quote is left for the next pass to handle.
                int run = 0;
                while (i < end && tail[i] == '\\') ++run, ++i;
                if (i < end && tail[i] == '"') {
                    for (int k = 0; k < run / 2; ++k) *out++ = '\\';
                    if (run % 2) {
                        *out++ = '"';
                        ++i;
                    }
                } else {
                    for (int k = 0; k < run; ++k) *out++ = '\\';
                }
                continue;
            }
            if (c == '"') {
                // Inside quotes, "" stands for one quote mark.
                if (quoted && i + 1 < end && tail[i + 1] == '"') {
                    *out++ = '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            *out++ = static_cast<char>(c);
            ++i;
        }
        *out++ = 0;
    }
    argv[argc] = nullptr;
    return argc;
}

}  // namespace pc
