#include "viewer/paging.h"

#include "platform/console.h"
#include "platform/file_stream.h"
#include "platform/video_bios.h"
#include "viewer/display.h"
#include "viewer/header.h"
#include "viewer/keys.h"
#include "viewer/picture_list.h"
#include "viewer/screen.h"
#include "viewer/view.h"

namespace vuex {

namespace {

// What a key does while a picture is shown.
enum class Action : uint8_t { next, previous, end, pan };

struct Run {
    uint16_t current;       // the picture shown
    bool mode_set;          // a graphics mode is in force
    Screen in_force;        // the screen its mode gives
    pc::FileStream* file;   // the picture's file, open for panning
};
PC_PROGRAM_BUFFER(Run, run_state, 1)

// Before each file's messages or dump when the list holds several.
void name_line(uint16_t i) {
    if (picture_count() > 1) pc::console_printf("* <<%s>>\n", picture_path(i));
}

Outcome outcome_of(uint16_t error) { return error == header_open_error ? Outcome::open_error : Outcome::unsupported; }

bool same_mode(const Screen& a, const Screen& b) { return a.vesa == b.vesa && a.mode == b.mode; }

// Picture i on the screen, its mode set when it needs another one than
// the mode in force.  False when the file cannot be shown.
bool show(uint16_t i) {
    Run& run = *run_state();
    Outcome& outcome = picture_outcome(i);
    if (outcome == Outcome::no_match) return false;
    const char* path = picture_path(i);
    // One file open at a time: the shown picture's is closed first.
    if (run.file) pc::stream_close(run.file), run.file = nullptr;
    uint16_t error = read_header(path);
    if (error != 0) {
        outcome = outcome_of(error);
        return false;
    }
    choose_screen();
    bool clear = run.mode_set && same_mode(screen(), run.in_force);
    if (!clear) {
        Screen chosen = screen();
        set_screen_mode();
        run.mode_set = true;
        run.in_force = chosen;
    }
    run.file = show_picture(path, clear);
    if (!run.file) {
        outcome = Outcome::open_error;
        return false;
    }
    outcome = Outcome::shown;
    run.current = i;
    return true;
}

// From picture i on in direction `step` (+1 or -1), the first one that
// can be shown; going back, the files that failed are passed over.
bool show_from(int32_t i, int16_t step) {
    for (; i >= 0 && i < picture_count(); i += step) {
        if (step < 0 && failed(picture_outcome(static_cast<uint16_t>(i)))) continue;
        if (show(static_cast<uint16_t>(i))) return true;
    }
    return false;
}

// The grey keys may come as E0h and the scan code (joined as a Shift-JIS
// pair): the same key as 00h and the scan code.
uint16_t plain_key(uint16_t key) { return pc::hi(key) == 0xE0 ? static_cast<uint16_t>(0x8000 | pc::lo(key)) : key; }

Action action_of(uint16_t key) {
    switch (key) {
    case key_space:
    case key_enter:
    case 0x8000 | scan_page_down: return Action::next;
    case key_backspace:
    case 0x8000 | scan_page_up: return Action::previous;
    case key_escape: return Action::end;
    default: break;
    }
    uint32_t x, y;
    return view_pans() && pan_target(key, x, y) ? Action::pan : Action::next;
}

uint16_t wait_key() {
    uint16_t key;
    while ((key = key_poll()) == 0) {
    }
    return key;
}

// The files that failed, each named with its message; 1 when there was one.
uint16_t report_failures() {
    uint16_t result = 0;
    for (uint16_t i = 0; i < picture_count(); ++i) {
        Outcome o = picture_outcome(i);
        if (!failed(o)) continue;
        result = 1;
        if (o != Outcome::open_error && o != Outcome::no_match) name_line(i);
        print_header_error(o == Outcome::unsupported ? header_unsupported : header_open_error, picture_path(i));
    }
    if (list_overflowed()) {
        pc::console_line("\a* ファイルが多すぎます。最初の 128 個だけを扱います。");
        result = 1;
    }
    return result;
}

}  // namespace

uint16_t show_pictures() {
    Run& run = *run_state();
    run = Run{};
    uint8_t saved_mode = pc::video_mode();
    bool shown = show_from(0, 1);
    bool alone = picture_count() == 1;
    while (shown) {
        uint16_t key = plain_key(wait_key());
        Action a = action_of(key);
        if (a == Action::pan) {
            uint32_t x, y;
            pan_target(key, x, y);
            pan_view(run.file, x, y);
            continue;
        }
        // A single picture ends with any key but a pan key, as ever.
        if (alone || a == Action::end) break;
        if (a == Action::next) {
            shown = show_from(run.current + 1, 1);
        } else if (!show_from(static_cast<int32_t>(run.current) - 1, -1) && !run.file) {
            // None before it, but one was tried: the picture stays, its
            // header read and its file opened again (no longer there: the end).
            const char* path = picture_path(run.current);
            shown = read_header(path) == 0 && (run.file = pc::stream_open(path)) != nullptr;
            if (!shown) picture_outcome(run.current) = Outcome::open_error;
        }
    }
    if (run.file) pc::stream_close(run.file);
    if (run.mode_set) pc::set_video_mode(saved_mode);
    return report_failures();
}

uint16_t dump_pictures() {
    uint16_t result = 0;
    for (uint16_t i = 0; i < picture_count(); ++i) {
        name_line(i);
        Outcome o = picture_outcome(i);
        uint16_t error = o == Outcome::no_match ? header_open_error : read_header(picture_path(i));
        if (error != 0) {
            print_header_error(error, picture_path(i));
            result = 1;
            continue;
        }
        dump_header();
    }
    if (list_overflowed()) result = report_failures();
    return result;
}

}  // namespace vuex
