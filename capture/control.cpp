// Finding the installed copy in DOS's memory block chain, and acting on it
// from outside: its state, suspend and resume, the hand-over of a number
// and an output directory, and removal.  The copy is known by the segment
// at which its resident image begins; its data block lies at the same
// offsets from that segment as the running program's from its own.
//
// The copy's handlers stay live throughout.  They write only the high byte
// of the option flags word; everything written here goes to the low byte,
// or is written with interrupts disabled.
#include "capture/control.h"

#include "capture/data_block.h"
#include "capture/dos_call.h"
#include "capture/ems.h"
#include "capture/hooked_vectors.h"
#include "capture/instance_name.h"
#include "capture/output_path.h"
#include "platform/console.h"
#include "platform/hw/dos_structs.h"
#include "platform/hw/vectors.h"
#include "platform/memory_chain.h"
#include "platform/pc.h"

namespace vsnap {

namespace {

bool holds_own_signature(uint16_t segment) {
    return pc::far_equal(pc::FarPtr{block::signature, segment}, pc::FarPtr{block::signature, pc::code_seg()},
                         block::signature_size);
}

void free_block(uint16_t segment) {
    dos_registers().es = segment;
    dos_call(0x49);
}

}  // namespace

uint16_t match_block(uint16_t header) {
    if (!bears_instance_name(header)) return 0;
    uint16_t owner = pc::peek16(header, dos::mcb::owner);
    // A block of its own: the image starts at the block's first byte.
    if (holds_own_signature(owner)) return owner;
    // The copy's program block: the image follows its program segment prefix.
    uint16_t after_psp = static_cast<uint16_t>(owner + dos::psp::paragraphs);
    if (holds_own_signature(after_psp)) return after_psp;
    return 0;
}

uint16_t find_installed_copy() {
    uint16_t own_psp = pc::psp_seg();
    uint16_t print_screen = ivt::vector_segment(print_screen_vector);
    uint16_t first = 0;
    uint16_t hooked = 0;
    // The whole chain, last blocks with an owner included: with upper
    // memory unlinked the last conventional block is a "Z" (owned, when a
    // program sits at the top of conventional memory) and the copy may lie
    // in upper memory behind it.  The walk ends where no header follows.
    dos::walk_memory_chain([&](dos::MemoryBlock b) {
        uint16_t owner = b.owner();
        // Free blocks hold no copy; the running program's own blocks bear
        // the same name and signature.
        if (owner == 0 || owner == own_psp) return false;
        uint16_t copy = match_block(b.header);
        if (copy == 0) return false;
        if (first == 0) first = copy;
        // Of two copies, the one whose handlers INT 05h reaches is live.
        if (copy == print_screen) hooked = copy;
        return hooked != 0;
    });
    return hooked ? hooked : first;
}

bool removal_possible(uint16_t copy) {
    for (const HookedVector& v : hooked_vectors)
        if (ivt::vector_segment(v.number) != copy) return false;
    return true;
}

uint16_t remove_installed_copy(uint16_t copy) {
    if (!removal_possible(copy)) {
        pc::console_line("\a* VSNAP の常駐解除に失敗しました。");
        return 1;
    }
    uint16_t flags = pc::peek16(copy, block::option_flags);
    uint16_t handle = pc::peek16(copy, block::ems_handle);
    uint16_t buffer_segment = pc::peek16(copy, static_cast<uint16_t>(block::line_buffer + 2));

    // The vectors go back before the memory the handlers live in is freed,
    // all five in one stretch, so that no interrupt sees half of one.
    pc::interrupts_off();
    for (const HookedVector& v : hooked_vectors)
        ivt::write_vector(v.number, pc::FarPtr{pc::peek16(copy, v.saved_field), pc::peek16(copy, static_cast<uint16_t>(v.saved_field + 2))});
    pc::interrupts_on();

    if (handle != 0) ems_release_handle(handle);
    else if (buffer_segment != copy) free_block(buffer_segment);  // line buffer and stack in a block of their own
    free_block((flags & opt::keep_in_place) ? static_cast<uint16_t>(copy - dos::psp::paragraphs) : copy);

    pc::console_line("* VSNAP の常駐を解除しました。");
    return 0;
}

uint16_t suspend_or_resume(uint16_t resume, uint16_t copy) {
    // The suspended state is in the low byte, which the copy never writes.
    if (resume) {
        pc::clear_bits8(copy, block::option_flags, static_cast<uint8_t>(opt::suspend));
        pc::console_line("* VSNAP の機能を回復します。");
    } else {
        pc::set_bits8(copy, block::option_flags, static_cast<uint8_t>(opt::suspend));
        pc::console_line("* VSNAP の機能を一時停止します。");
    }
    return 0;
}

uint16_t show_status(uint16_t copy) {
    pc::console_line((pc::peek16(copy, block::option_flags) & opt::suspend) ? "* VSNAP は機能停止中です。"
                                                                            : "* VSNAP は稼働中です。");

    uint16_t own_flags = pc::image_read16(block::option_flags);
    char new_path[block::output_path_size];
    uint16_t new_digit_index = 0;
    bool hand_over_path = false;
    if (own_flags & opt::path_given) {
        hand_over_path = complete_output_path(new_path, new_digit_index);
        if (!hand_over_path) pc::console_line("\a* 書き込みファイルのパス名が長すぎます。");
    }

    // The settings the captures use: in the copy's own data block, or in
    // the one in its first expanded-memory page.  The page is mapped only for
    // this stretch and the caller's mapping put back; interrupts stay off
    // so that no capture runs meanwhile, neither on a half-written path nor
    // with its own page-map save competing for the handle's save area.
    char shown_path[block::output_path_size];
    int16_t shown_number = 0;
    uint16_t target = copy;
    bool reachable = true;
    bool map_saved = false;
    uint16_t handle = pc::peek16(copy, block::ems_handle);

    pc::interrupts_off();
    if (handle != 0) {
        target = ems_page_frame();
        map_saved = target != 0 && ems_save_page_map(handle) == 0;
        reachable = map_saved && ems_map_page(handle, 0, 0) == 0;
    }
    if (reachable) {
        if (own_flags & opt::number_given)
            pc::poke16(target, block::file_number, pc::image_read16(block::file_number));
        if (hand_over_path) {
            for (uint16_t i = 0; i < block::output_path_size; ++i) {
                pc::poke8(target, static_cast<uint16_t>(block::output_path + i), static_cast<uint8_t>(new_path[i]));
                if (new_path[i] == 0) break;
            }
            pc::poke16(target, block::digit_index, new_digit_index);
        }
        for (uint16_t i = 0; i < block::output_path_size; ++i)
            shown_path[i] = static_cast<char>(pc::peek8(target, static_cast<uint16_t>(block::output_path + i)));
        shown_path[block::output_path_size - 1] = 0;
        shown_number = static_cast<int16_t>(pc::peek16(target, block::file_number));
    }
    if (map_saved) ems_restore_page_map(handle);
    pc::interrupts_on();

    if (reachable) {
        pc::console_printf("* ファイル出力パス： %s \n", shown_path);
        pc::console_printf("* ファイル出力番号： %02d \n", static_cast<int>(shown_number));
    }
    pc::console_line(removal_possible(copy) ? "* 常駐の解除は可能です。" : "* 常駐の解除は出来ません。");
    return 0;
}

}  // namespace vsnap
