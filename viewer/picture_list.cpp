#include "viewer/picture_list.h"

#include "platform/command_line.h"
#include "platform/pc.h"

namespace vuex {

namespace {

constexpr uint16_t name_size = 13;   // 8.3 and its terminating 0

struct Picture {
    uint8_t argument;
    Outcome outcome;
    char name[name_size];   // the matched name; empty: the argument itself
};

struct List {
    char** arguments;
    uint16_t count;
    bool overflowed;
    Picture pictures[max_pictures];
};
PC_PROGRAM_BUFFER(List, picture_list, 1)

// DOS's disk transfer area for the searches: 21 reserved bytes, then the
// attribute, time, date and size, then the name at 1Eh.
constexpr uint16_t found_name_offset = 0x1E;
PC_PROGRAM_BUFFER(uint8_t, transfer_area, 43)

// Path of the picture being opened: a command-line argument's directory
// part and a matched name.
constexpr uint16_t path_size = pc::command_tail_capacity + name_size + 1;
PC_PROGRAM_BUFFER(char, path_text, path_size)

bool has_wildcard(const char* s) {
    for (; *s; ++s)
        if (*s == '*' || *s == '?') return true;   // below 40h: never a trail byte
    return false;
}

// Length of the argument's directory part: up to its last \, / or :.
uint16_t directory_length(const char* s) {
    uint16_t length = 0;
    for (uint16_t i = 0; s[i];) {
        uint8_t c = static_cast<uint8_t>(s[i]);
        bool pair = pc::is_sjis_lead(c) && s[i + 1];
        i = static_cast<uint16_t>(i + (pair ? 2 : 1));
        if (!pair && (c == '\\' || c == '/' || c == ':')) length = i;
    }
    return length;
}

int compare(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return static_cast<uint8_t>(*a) - static_cast<uint8_t>(*b);
}

void copy_name(char* to, const char* from) {
    uint16_t i = 0;
    for (; i + 1 < name_size && from[i]; ++i) to[i] = from[i];
    to[i] = 0;
}

bool add(uint8_t argument, const char* name, Outcome outcome) {
    List& l = *picture_list();
    if (l.count == max_pictures) {
        l.overflowed = true;
        return false;
    }
    Picture& p = l.pictures[l.count++];
    p.argument = argument;
    p.outcome = outcome;
    copy_name(p.name, name);
    return true;
}

// find first (4Eh) or next (4Fh) over normal files; true when one is found.
bool find(uint8_t function, const char* pattern) {
    pc::Regs r{};
    pc::FarPtr p = pc::far_of(pattern);
    r.ax = static_cast<uint16_t>(function << 8);
    r.cx = 0;
    r.ds = p.seg;
    r.dx = p.off;
    pc::int21(r);
    return !(r.flags & pc::flag_carry);
}

// The files that argument `a` matches, sorted by name among themselves.
void add_matches(uint8_t a) {
    List& l = *picture_list();
    uint16_t first = l.count;
    const char* found = reinterpret_cast<const char*>(transfer_area() + found_name_offset);
    for (bool more = find(0x4E, l.arguments[a]); more; more = find(0x4F, l.arguments[a])) {
        if (!add(a, found, Outcome::untried)) break;
        // Insertion into name order.
        for (uint16_t i = static_cast<uint16_t>(l.count - 1); i > first && compare(l.pictures[i - 1].name, l.pictures[i].name) > 0; --i) {
            Picture t = l.pictures[i];
            l.pictures[i] = l.pictures[i - 1];
            l.pictures[i - 1] = t;
        }
    }
    if (l.count == first && !l.overflowed) add(a, "", Outcome::no_match);
}

}  // namespace

bool is_dump_switch(int argc, char** argv) {
    if (argc < 3) return false;
    const char* s = argv[argc - 1];
    if (s[0] != 'd' && s[0] != 'D') return false;
    for (; *s; ++s)
        if (*s == '.') return false;
    return true;
}

uint16_t list_pictures(int count, char** arguments) {
    List& l = *picture_list();
    l.arguments = arguments;
    l.count = 0;
    l.overflowed = false;
    pc::Regs r{};
    pc::FarPtr dta = pc::far_of(transfer_area());
    r.ax = 0x1A00;
    r.ds = dta.seg;
    r.dx = dta.off;
    pc::int21(r);
    for (int a = 0; a < count; ++a) {
        if (has_wildcard(arguments[a])) add_matches(static_cast<uint8_t>(a));
        else add(static_cast<uint8_t>(a), "", Outcome::untried);
    }
    return l.count;
}

uint16_t picture_count() { return picture_list()->count; }
bool list_overflowed() { return picture_list()->overflowed; }

const char* picture_path(uint16_t i) {
    const Picture& p = picture_list()->pictures[i];
    const char* argument = picture_list()->arguments[p.argument];
    if (p.name[0] == 0) return argument;
    char* out = path_text();
    uint16_t n = directory_length(argument), at = 0;
    for (; at < n && at + name_size < path_size; ++at) out[at] = argument[at];
    for (uint16_t k = 0; p.name[k]; ++k) out[at++] = p.name[k];
    out[at] = 0;
    return out;
}

Outcome& picture_outcome(uint16_t i) { return picture_list()->pictures[i].outcome; }

}  // namespace vuex
