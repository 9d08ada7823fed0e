// The few C library routines that GCC may call on its own for block moves
// and clears in foreground code.
#include <stddef.h>

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
    auto d = static_cast<char*>(dst);
    auto s = static_cast<const char*>(src);
    while (n--) *d++ = *s++;
    return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
    auto d = static_cast<char*>(dst);
    auto s = static_cast<const char*>(src);
    if (d < s) {
        while (n--) *d++ = *s++;
    } else {
        while (n--) d[n] = s[n];
    }
    return dst;
}

void* memset(void* dst, int c, size_t n) {
    auto d = static_cast<char*>(dst);
    while (n--) *d++ = static_cast<char>(c);
    return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
    auto p = static_cast<const unsigned char*>(a);
    auto q = static_cast<const unsigned char*>(b);
    for (; n; --n, ++p, ++q)
        if (*p != *q) return *p - *q;
    return 0;
}

}
