// The constants that the assembly sources and the build checks share with
// the C++ code, taken from their C++ definitions.  This file is compiled
// with the DOS flags and -S only, never linked: each EXPORT leaves a line
//     .ascii "->NAME value"
// in the assembly output (the "i" constraint makes the compiler print the
// constant's value), and tools/gen_constants.py turns those lines into
// shared_constants.h, which the .S files include, and shared_constants.json,
// which tools/check_image.py reads.  A constant that assembly or a check
// uses is added here and nowhere else.
#include "capture/data_block.h"
#include "capture/install_sizes.h"
#include "capture/resident/screen_reader.h"
#include "common/bmp_header.h"
#include "platform/hw/bios_data.h"
#include "platform/hw/vectors.h"
#include "platform/pc.h"
#include "viewer/planes.h"

// (long: a 16-bit operand would be printed as a signed 16-bit number)
#define EXPORT(name, value) asm volatile("\n.ascii \"->" #name " %c0\"" : : "i"(static_cast<long>(value)))
#define EXPORT_FIELD(name, type, field) EXPORT(name, offsetof(type, field))

// Text (NUL-terminated, ASCII) is exported one character a line:
//     ->text ID NAME        then  ->char ID INDEX VALUE  for each character
// ID is the line of the EXPORT_TEXT, which pairs the two kinds of line.
namespace {

template <unsigned... I> struct Indices {};
template <unsigned N, unsigned... I> struct MakeIndices : MakeIndices<N - 1, N - 1, I...> {};
template <unsigned... I> struct MakeIndices<0, I...> { using type = Indices<I...>; };

template <unsigned id, const char* text, unsigned i> void export_char() {
    asm volatile("\n.ascii \"->char %c0 %c1 %c2\"" : : "i"(id), "i"(i), "i"(static_cast<unsigned char>(text[i])));
}

template <unsigned id, const char* text, unsigned... i> void export_chars(Indices<i...>) {
    (export_char<id, text, i>(), ...);
}

}  // namespace

#define EXPORT_TEXT(name, text)                                          \
    asm volatile("\n.ascii \"->text %c0 " #name "\"" : : "i"(__LINE__)); \
    export_chars<__LINE__, text>(MakeIndices<sizeof(text) - 1>::type{})

using namespace vsnap;

extern "C" void export_shared_constants() {
    // The resident data block (offsets within the resident image) and the
    // contents it starts with.
    EXPORT(BLOCK_BASE, block::base);
    EXPORT(BLOCK_SIGNATURE, block::signature);
    EXPORT(BLOCK_SIGNATURE_SIZE, block::signature_size);
    EXPORT(BLOCK_OUTPUT_PATH, block::output_path);
    EXPORT(BLOCK_OUTPUT_PATH_SIZE, block::output_path_size);
    EXPORT(BLOCK_FILE_NUMBER, block::file_number);
    EXPORT(BLOCK_OPTION_FLAGS, block::option_flags);
    EXPORT(BLOCK_LINE_BUFFER_SIZE, block::line_buffer_size);
    EXPORT(BLOCK_EMS_HANDLE, block::ems_handle);
    EXPORT(BLOCK_DIGIT_INDEX, block::digit_index);
    EXPORT(BLOCK_SAVED_INT28, block::saved_int28);
    EXPORT(BLOCK_SAVED_INT08, block::saved_int08);
    EXPORT(BLOCK_SAVED_INT05, block::saved_int05);
    EXPORT(BLOCK_LINE_BUFFER, block::line_buffer);
    EXPORT(BLOCK_PRIVATE_STACK, block::private_stack);
    EXPORT(BLOCK_INDOS_FLAG_PTR, block::indos_flag_ptr);
    EXPORT(BLOCK_CAPTURE_ENTRY_PTR, block::capture_entry_ptr);
    EXPORT(BLOCK_SAVED_INT10, block::saved_int10);
    EXPORT(BLOCK_SAVED_INT13, block::saved_int13);
    EXPORT(BLOCK_BIOS_BUSY, block::bios_busy);
    EXPORT(BLOCK_EMS_LAST_PAGE, block::ems_last_page);
    EXPORT(BLOCK_END, block::end);
    EXPORT_TEXT(SIGNATURE_TEXT, signature_text);
    EXPORT_TEXT(DEFAULT_OUTPUT_PATH, default_output_path);
    EXPORT(SCRATCH_BUFFER_SIZE, scratch_buffer_size);

    // The option flags word.
    EXPORT(OPT_CAPTURE_NOW, opt::capture_now);
    EXPORT(OPT_Q, opt::q);
    EXPORT(OPT_SHOW_STATUS, opt::show_status);
    EXPORT(OPT_SUSPEND, opt::suspend);
    EXPORT(OPT_RESUME, opt::resume);
    EXPORT(OPT_REMOVE, opt::remove);
    EXPORT(OPT_KEEP_IN_PLACE, opt::keep_in_place);
    EXPORT(OPT_NO_EMS, opt::no_ems);
    EXPORT(OPT_CAPTURE_IN_CRITICAL_ERROR, opt::capture_in_critical_error);
    EXPORT(OPT_HELP, opt::help);
    EXPORT(OPT_NUMBER_GIVEN, opt::number_given);
    EXPORT(OPT_PATH_GIVEN, opt::path_given);
    EXPORT(OPT_CAPTURE_BUSY, opt::capture_busy);
    EXPORT(OPT_CAPTURE_REQUEST, opt::capture_request);

    // The installed copy's buffers and its private stack.
    EXPORT(LINE_BUFFER_BYTES, line_buffer_bytes);
    EXPORT(PRIVATE_STACK_BYTES, private_stack_bytes);
    EXPORT(EMS_STACK_TOP, ems_stack_top);
    EXPORT(PIXEL_TABLE_SIZE, pixel_table_size);
    EXPORT(SCREEN_PLANAR16, vsnap::screen_planar16);
    EXPORT(SCREEN_COLOUR256, vsnap::screen_colour256);
    EXPORT(SCREEN_TEXT, vsnap::screen_text);
    EXPORT(SCREEN_VESA, vsnap::screen_vesa);

    // The BMP header that a capture writes.
    EXPORT(BMP_HEADER_SIZE, sizeof(BmpHeader));
    EXPORT(BMP_FILE_SIZE, offsetof(BmpHeader, bfSize));
    EXPORT(BMP_WIDTH, offsetof(BmpHeader, biWidth));
    EXPORT(BMP_HEIGHT, offsetof(BmpHeader, biHeight));
    EXPORT(BMP_IMAGE_SIZE, offsetof(BmpHeader, biSizeImage));
    EXPORT(BMP_COLOUR_TABLE, offsetof(BmpHeader, colour_table));
    EXPORT(BMP_COLOUR_ENTRY_SIZE, sizeof(BmpHeader::colour_table[0]));
    EXPORT(BMP_COLOURS, sizeof(BmpHeader::colour_table) / sizeof(BmpHeader::colour_table[0]));
    EXPORT(BMP_OFF_BITS, offsetof(BmpHeader, bfOffBits));
    EXPORT(BMP_BIT_COUNT, offsetof(BmpHeader, biBitCount));
    EXPORT(BMP_COMPRESSION, offsetof(BmpHeader, biCompression));
    EXPORT(BMP_COLOURS_USED, offsetof(BmpHeader, biClrUsed));
    EXPORT(BMP_COLOURS_IMPORTANT, offsetof(BmpHeader, biClrImportant));
    EXPORT(BMP_256_HEADER_SIZE, vsnap::colour256_header_size);

    // The register record of pc::int21 and friends (soft_int.S).
    EXPORT_FIELD(REGS_AX, pc::Regs, ax);
    EXPORT_FIELD(REGS_BX, pc::Regs, bx);
    EXPORT_FIELD(REGS_CX, pc::Regs, cx);
    EXPORT_FIELD(REGS_DX, pc::Regs, dx);
    EXPORT_FIELD(REGS_SI, pc::Regs, si);
    EXPORT_FIELD(REGS_DI, pc::Regs, di);
    EXPORT_FIELD(REGS_BP, pc::Regs, bp);
    EXPORT_FIELD(REGS_DS, pc::Regs, ds);
    EXPORT_FIELD(REGS_ES, pc::Regs, es);
    EXPORT_FIELD(REGS_FLAGS, pc::Regs, flags);
    EXPORT(REGS_SIZE, sizeof(pc::Regs));

    // The vector table and the BIOS data area.
    EXPORT(IVT_INT24, ivt::entry(0x24));
    EXPORT(IVT_INT24_SEGMENT, ivt::segment_word(0x24));
    EXPORT(BDA_SEGMENT, bda::segment);
    EXPORT(BDA_CRTC_PORT, bda::crtc_port);
    EXPORT(BDA_INTRA_APPLICATION, bda::intra_application);

    // VUEX's row conversion (viewer/row_planes.S).
    EXPORT(VUEX_PLANE_IMAGE_SIZE, vuex::plane_image_size);
    EXPORT(VUEX_SPREAD_TABLE_SIZE, vuex::spread_table_size);
}
