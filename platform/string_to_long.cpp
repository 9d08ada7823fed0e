#include "platform/string_to_long.h"

namespace pc {

namespace {
bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

int32_t string_to_long(const char* text, const char** end) {
    const char* p = text;
    while (is_white(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!is_digit(*p)) {
        if (end) *end = text;
        return 0;
    }
    // The magnitude is gathered as unsigned and stops growing at the limit
    // of the sign, so that no step overflows.
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    uint32_t magnitude = 0;
    for (; is_digit(*p); ++p) {
        uint32_t digit = static_cast<uint32_t>(*p - '0');
        if (magnitude > (limit - digit) / 10) magnitude = limit;
        else magnitude = magnitude * 10 + digit;
    }
    if (end) *end = p;
    return negative ? static_cast<int32_t>(0u - magnitude) : static_cast<int32_t>(magnitude);
}

}  // namespace pc
