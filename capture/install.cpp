// Installation: fills the resident data block, places the resident image
// (expanded memory with the stub in a block of its own or in the program
// block; the whole image in a block of its own; the image in the program
// block with buffer and stack in a small block; everything in the program
// block), points INT 05h, 08h, 10h, 13h and 28h at it and ends.
#include "capture/install.h"

#include "capture/capture_command.h"
#include "capture/data_block.h"
#include "capture/dos_call.h"
#include "capture/ems.h"
#include "capture/hooked_vectors.h"
#include "capture/image_layout.h"
#include "capture/install_sizes.h"
#include "capture/instance_name.h"
#include "capture/memory_blocks.h"
#include "platform/console.h"
#include "platform/hw/dos_structs.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"
#include "platform/program.h"

namespace vsnap {

namespace {

constexpr int16_t ems_version_4 = 0x40;

void write_far(uint16_t field, uint16_t seg, uint16_t off) {
    pc::image_write16(field, off);
    pc::image_write16(static_cast<uint16_t>(field + 2), seg);
}

void save_vector(uint16_t field, uint8_t vector) {
    pc::FarPtr p = ivt::read_vector(vector);
    write_far(field, p.seg, p.off);
}

void clear_run_bits() {
    uint16_t flags = pc::image_read16(block::option_flags);
    pc::image_write16(block::option_flags, static_cast<uint16_t>(flags & ~(opt::capture_busy | opt::capture_request)));
}

// The five vectors, with interrupts disabled: a handler never runs on a
// half-written vector.  Interrupts stay disabled for the caller to enable.
void hook_vectors(uint16_t target) {
    pc::interrupts_off();
    ivt::write_vector(video_bios_vector, pc::FarPtr{layout::video_bios_offset(), target});
    ivt::write_vector(disk_bios_vector, pc::FarPtr{layout::disk_bios_offset(), target});
    ivt::write_vector(print_screen_vector, pc::FarPtr{layout::print_screen_offset(), target});
    ivt::write_vector(dos_idle_vector, pc::FarPtr{layout::dos_idle_offset(), target});
    ivt::write_vector(timer_tick_vector, pc::FarPtr{layout::timer_tick_offset(), target});
}

// Fills the first of the new handle's `pages` with the image through the
// frame at `frame`, each page mapped into the physical page of its number
// as the dispatcher maps them: the mapping as it stood is saved before and
// put back after, so that pages another program keeps in the frame are
// there again when this one ends.  false, with nothing written, when the
// manager cannot save the mapping or map a page.
bool fill_ems_pages(uint16_t handle, uint16_t pages, uint16_t frame, const InstallSizes& sizes) {
    if (ems_save_page_map(handle) != 0) return false;
    bool mapped = true;
    for (uint16_t p = 0; p < pages && mapped; ++p) mapped = ems_map_page(handle, p, static_cast<uint8_t>(p)) == 0;
    if (mapped) {
        write_far(block::capture_entry_ptr, frame, layout::capture_entry_offset());
        write_far(block::line_buffer, frame, sizes.image);
        write_far(block::private_stack, frame, ems_stack_top_of(pages));
        pc::image_write16(block::line_buffer_size, sizes.ems_line_buffer(pages));
        pc::image_write16(block::ems_last_page, static_cast<uint16_t>(pages - 1));
        pc::far_copy(pc::FarPtr{0, frame}, pc::FarPtr{0, pc::code_seg()}, sizes.image);
    }
    ems_restore_page_map(handle);
    return mapped;
}

}  // namespace

uint16_t install_resident() {
    if (prepare_output_path() != 0) return 1;

    const InstallSizes sizes = install_sizes(layout::image_size(), layout::stub_size());
    const uint16_t cs = pc::code_seg();
    const uint16_t flags = pc::image_read16(block::option_flags);
    const pc::FarPtr name = pc::far_of(instance_name());
    DosRegisters& r = dos_registers();

    r.es = pc::peek16(pc::psp_seg(), dos::psp::environment);
    dos_call(0x49);
    dos_call(0x34);
    write_far(block::indos_flag_ptr, r.es, r.bx);
    for (const HookedVector& v : hooked_vectors) save_vector(v.saved_field, v.number);

    uint16_t target = cs;
    uint16_t keep = sizes.whole_block;
    pc::image_write16(block::line_buffer_size, line_buffer_bytes);
    write_far(block::line_buffer, cs, sizes.image);
    write_far(block::private_stack, cs, sizes.whole_block);
    write_far(block::capture_entry_ptr, cs, layout::capture_entry_offset());
    pc::image_write16(block::ems_handle, 0);
    clear_run_bits();

    // A manager without a page frame is as none: its physical pages lie
    // over conventional memory or ROM, so nothing is mapped at all.
    uint16_t frame = 0;
    if (!(flags & opt::no_ems) && static_cast<int16_t>(ems_present_version()) >= ems_version_4)
        frame = ems_page_frame();
    // Two pages, or the one a nearly full manager has left.
    uint16_t handle = 0;
    uint16_t pages = ems_copy_pages;
    if (frame != 0 && (ems_allocate_named(pages, handle) == 0 || ems_allocate_named(pages = 1, handle) == 0)) {
        // The page's copy carries the data block as it stands, ems_handle
        // included, so the handle goes in first.
        pc::image_write16(block::ems_handle, handle);
        if (!fill_ems_pages(handle, pages, frame, sizes)) {
            ems_release_handle(handle);
            handle = 0;
            pc::image_write16(block::ems_handle, 0);
            pc::image_write16(block::line_buffer_size, line_buffer_bytes);
            write_far(block::line_buffer, cs, sizes.image);
            write_far(block::private_stack, cs, sizes.whole_block);
            write_far(block::capture_entry_ptr, cs, layout::capture_entry_offset());
        }
    }

    if (handle != 0) {
        pc::console_line("* EMS を使用します。");
        keep = sizes.stub;
        if (!(flags & opt::keep_in_place)) {
            uint16_t b = allocate_and_copy(cs, sizes.stub, name);
            if (b != 0) target = b, keep = 0;
        }
    } else if (!(flags & opt::keep_in_place)) {
        uint16_t b = allocate_and_copy(cs, sizes.whole_block, name);
        if (b != 0) {
            target = b;
            keep = 0;
            pc::poke16(b, block::capture_entry_ptr + 2, b);
            pc::poke16(b, block::private_stack + 2, b);
            pc::poke16(b, block::line_buffer + 2, b);
        } else if ((b = allocate_and_copy(0, sizes.buffer_block, name)) != 0) {
            write_far(block::line_buffer, b, 0);
            pc::image_write16(block::line_buffer_size, line_buffer_bytes);
            write_far(block::private_stack, b, sizes.buffer_block);
            keep = sizes.image;
        }
    }

    if (keep != 0) {
        // The copy is this program's own image, and its line buffer and
        // stack may lie over the code and stack running now.  So the bit
        // and the output come first, and no interrupt is taken between
        // hooking the vectors and DOS keeping the program resident: DOS
        // runs the call on its own stack with InDOS set.
        pc::console_line("* コンベンショナルメモリに常駐します。");
        pc::image_write16(block::option_flags, static_cast<uint16_t>(pc::image_read16(block::option_flags) | opt::keep_in_place));
        pc::console_flush();
        hook_vectors(target);
        pc::exit_resident(2, resident_paragraphs(keep));
    }

    hook_vectors(target);
    pc::interrupts_on();
    pc::console_text(target > dos::upper_memory ? "* 実行部をＵＭＢに" : "* 実行部を");
    pc::console_line("移動して常駐します。");
    return 0;
}

}  // namespace vsnap
