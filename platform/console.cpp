/*
 * Collects output in one shared 256-byte buffer and hands it to DOS in blocks. Plain and formatted
 * text alike pass through put, which expands line feeds, and put_raw, which stores the bytes and
 * flushes when there is no room. console_printf parses each conversion into a Conversion record,
 * from which put_text and put_number take width and padding. Output that bypasses the buffer needs
 * a console_flush first to keep its order.
 */
#include "platform/console.h"

#include <stdarg.h>

#include "platform/pc.h"

namespace pc {

namespace {

constexpr uint16_t buffer_size = 256;
PC_PROGRAM_BUFFER(char, console_buffer, buffer_size)
// The count lives with the buffer, so that it starts at 0 with the program.
PC_PROGRAM_BUFFER(uint16_t, console_count, 1)

void put_raw(char c) {
    // Flushing comes before storing, so a buffer that has just filled stays unsent until the next
    // character or an explicit flush.
    if (*console_count() == buffer_size) console_flush();
    console_buffer()[(*console_count())++] = c;
}

void put(char c) {
    if (c == '\n') put_raw('\r');
    put_raw(c);
}

void put_far_text(FarPtr text, int precision) {
    for (int n = 0; precision < 0 || n < precision; ++n) {
        char c = static_cast<char>(peek8(text.seg, static_cast<uint16_t>(text.off + n)));
        if (c == 0) break;
        put(c);
    }
}

struct Conversion {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
};

void pad(int count, char with) {
    while (count-- > 0) put(with);
}

void put_text(const char* s, const Conversion& conv) {
    // The precision bounds the reading too, so text it covers needs no NUL.
    int length = 0;
    while (s[length] && (conv.precision < 0 || length < conv.precision)) ++length;
    if (!conv.left) pad(conv.width - length, ' ');
    for (int i = 0; i < length; ++i) put(s[i]);
    if (conv.left) pad(conv.width - length, ' ');
}

void put_number(uint32_t magnitude, bool negative, unsigned base, const Conversion& conv) {
    char digits[12];
    int n = 0;
    // Digits are produced lowest first and printed backwards. The do loop gives zero its one
    // digit, and 32 bits need at most ten.
    do {
        unsigned d = magnitude % base;
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        magnitude /= base;
    } while (magnitude);
    int length = n + (negative ? 1 : 0);
    if (conv.left) {
        if (negative) put('-');
        while (n) put(digits[--n]);
        pad(conv.width - length, ' ');
    } else if (conv.zero) {
        // The sign goes ahead of the zeros: -42 at width 6 gives -00042, while blank padding puts
        // three blanks before -42.
        if (negative) put('-');
        pad(conv.width - length, '0');
        while (n) put(digits[--n]);
    } else {
        pad(conv.width - length, ' ');
        if (negative) put('-');
        while (n) put(digits[--n]);
    }
}

}  // namespace

void console_flush() {
    uint16_t buffered = *console_count();
    // A DOS write of zero bytes cuts the file off at its current position, so an empty buffer
    // makes no call.
    if (buffered == 0) return;
    Regs r{};
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = buffered;
    FarPtr p = far_of(console_buffer());
    r.ds = p.seg;
    r.dx = p.off;
    int21(r);
    *console_count() = 0;
}

void console_text(const char* text) {
    while (*text) put(*text++);
}

void console_line(const char* text) {
    console_text(text);
    put('\n');
}

void console_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            put(*f);
            continue;
        }
        ++f;
        Conversion conv;
        // Zeros met here are flags, so %05d sets zero padding and then reads a width of 5.
        for (;; ++f) {
            if (*f == '-') conv.left = true;
            else if (*f == '0') conv.zero = true;
            else break;
        }
        while (*f >= '0' && *f <= '9') conv.width = conv.width * 10 + (*f++ - '0');
        if (*f == '.') {
            ++f;
            conv.precision = 0;
            while (*f >= '0' && *f <= '9') conv.precision = conv.precision * 10 + (*f++ - '0');
        }
        bool is_long = false, is_far = false;
        if (*f == 'l') is_long = true, ++f;
        if (*f == 'F') is_far = true, ++f;
        switch (*f) {
        case 's':
            if (is_far) put_far_text(va_arg(args, FarPtr), conv.precision);
            else put_text(va_arg(args, const char*), conv);
            break;
        case 'c': {
            char c[2] = {static_cast<char>(va_arg(args, int)), 0};
            put_text(c, conv);
            break;
        }
        case 'd': {
            int32_t v = is_long ? static_cast<int32_t>(va_arg(args, long)) : static_cast<int32_t>(va_arg(args, int));
            // Negating as unsigned avoids overflow for -2147483648, whose magnitude does not fit
            // int32_t.
            uint32_t m = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            put_number(m, v < 0, 10, conv);
            break;
        }
        case 'u':
        case 'X': {
            uint32_t v = is_long ? static_cast<uint32_t>(va_arg(args, unsigned long))
                                 : static_cast<uint32_t>(va_arg(args, unsigned));
            put_number(v, false, *f == 'X' ? 16 : 10, conv);
            break;
        }
        case '%':
            put('%');
            break;
        case 0:
            // The format ended inside a conversion; stepping back lets the loop's increment land
            // on the NUL and stop there.
            --f;
            break;
        default:
            put(*f);
            break;
        }
    }
    va_end(args);
}

}  // namespace pc
