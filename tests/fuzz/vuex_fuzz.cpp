// libFuzzer target: VUEX.EXE's own bytes on the simulated PC's core, each
// input given to it as the file C:\FUZZ.BMP and run twice on a fresh
// machine: drawn, with a key waiting so that it ends, and dumped
// (VUEX FUZZ.BMP d).
//
// Coverage comes from the core, not from the host code: every basic block
// VUEX executes bumps a counter in libFuzzer's extra-counters section,
// indexed by a hash of the edge from the block before (the ROM's entries,
// where the BIOS and DOS answer, are left out, so that interrupts do not
// split an edge).
//
// A run fails (the reason printed, then abort(), which libFuzzer keeps as
// a crash input) when VUEX
//   - stores outside its memory blocks (those its PSP owns in the DOS
//     chain at the time: the program block with its stack, the
//     environment, blocks DOS gave it) and video memory (A0000h-BFFFFh),
//     or has DOS read a file into such a place;
//   - leaves any other memory changed when it has ended, apart from what
//     DOS and the BIOS keep for themselves (the chain's headers, the BIOS
//     data area);
//   - leaves an interrupt vector changed, apart from 22h-24h, which DOS
//     restores from the PSP (those fields must be as DOS left them);
//   - runs past the step limit (a hang), waits for a key that never comes,
//     or stops the core (invalid instruction, divide error, HLT with
//     interrupts off, a fetch outside memory);
//   - ends with a code other than 0 or 1, or stays resident;
//   - ends with 1 after setting a video mode, ends with 0 from a drawing
//     without text mode 3 set last or without reading the key, or sets a
//     mode in the dump.
//
// The first reserved word of the file chooses the adapter (choose_adapter).
//
// VUEX_EXE names the program (default: the build's), VUEX_FUZZ_STEPS the
// step limit of a run; VUEX_FUZZ_VERBOSE prints how each run ended.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/host/vuex_pc.h"

namespace {

// ---- Coverage --------------------------------------------------------------

constexpr uint32_t counter_count = 1u << 16;
__attribute__((section("__libfuzzer_extra_counters"), used)) uint8_t edge_counters[counter_count];

// Distinct blocks and edge counters seen over the whole session, printed
// at exit beside libFuzzer's own figures.
std::vector<bool> blocks_seen(0x110000);
std::vector<bool> edges_seen(counter_count);
uint32_t blocks_total = 0, edges_total = 0;

struct Coverage {
    uint32_t previous = 0;
};

uint32_t block_hash(uint32_t linear) { return (linear * 0x9E3779B1u) >> 16; }

bool in_rom_entries(uint32_t linear) {
    uint32_t first = sim::linear(sim::rom_seg, sim::rom_vector_base);
    return linear >= first && linear <= first + 0xFF;
}

void on_block(void* context, uint32_t linear) {
    if (in_rom_entries(linear)) return;
    auto* c = static_cast<Coverage*>(context);
    uint32_t here = block_hash(linear);
    uint32_t edge = (here ^ c->previous) & (counter_count - 1);
    c->previous = here >> 1;
    if (edge_counters[edge] != 0xFF) ++edge_counters[edge];
    if (linear < blocks_seen.size() && !blocks_seen[linear]) blocks_seen[linear] = true, ++blocks_total;
    if (!edges_seen[edge]) edges_seen[edge] = true, ++edges_total;
}

struct Report {
    ~Report() {
        if (blocks_total) fprintf(stderr, "VUEX coverage: %u distinct blocks, %u edge counters\n", blocks_total, edges_total);
    }
} report;

// ---- The checks of one run -------------------------------------------------

constexpr uint32_t video_begin = 0xA0000, video_end = 0xC0000;
constexpr uint32_t bda_begin = 0x400, bda_end = 0x500;
constexpr uint32_t intra_application_begin = 0x4F0;   // 16 bytes any program may use
constexpr uint32_t vector_bytes = 0x400;
// Where the PSP keeps the vectors DOS restores at the end: 22h, 23h, 24h.
constexpr uint16_t psp_saved_vectors = 0x0A;

struct Range {
    uint32_t begin, end;
    bool holds(uint32_t a) const { return a >= begin && a < end; }
};

uint64_t step_limit() {
    const char* s = getenv("VUEX_FUZZ_STEPS");
    return s && *s ? strtoull(s, nullptr, 0) : 20000000ull;
}

class CheckedRun : public vuex_test::ViewerPc {
public:
    CheckedRun(const uint8_t* data, size_t size, bool dump) : dump_(dump) {
        choose_adapter(data, size);
        add_file("FUZZ.BMP", std::vector<uint8_t>(data, data + size));
        tail_ = dump ? "FUZZ.BMP d" : "FUZZ.BMP";
        if (!dump) keyboard().type({0x1B});
        load(tail_);
        psp_ = machine().psp;
        // DOS's load keeps the vectors 22h-24h in the PSP.
        machine().write_bytes(psp_, psp_saved_vectors, &machine().memory[0x22 * 4], 12);
        before_ = machine().memory;
        walk_chain();
        machine().add_first<Observer>(*this);
        machine().on_store = [this](uint32_t a, uint8_t) { check_store(a); };
        machine().cpu().observe_blocks(on_block, &coverage_);
    }

    void run_and_check() {
        try {
            sim::RunResult r = sim::run_exe(step_limit());
            check_end(r);
            if (getenv("VUEX_FUZZ_VERBOSE"))
                fprintf(stderr, "\"VUEX %s\": exit %u after %llu steps, modes set %zu: %s\n", tail_.c_str(), r.code,
                        static_cast<unsigned long long>(machine().cpu().steps()), mode_sets_.size(), printable(r.output).c_str());
        } catch (const sim::CpuFault& f) {
            if (!first_bad_store_.empty()) fail(first_bad_store_);
            fail(std::string("the core stopped: ") + f.what());
        } catch (const sim::KeyWaitForever&) {
            if (!first_bad_store_.empty()) fail(first_bad_store_);
            fail("waits for a key that never comes");
        }
        report_faults();
    }

private:
    // The adapter the file is shown on, chosen by its first reserved word
    // (bytes 6-7, which VUEX does not read), so that inputs reach the
    // screens of other adapters too: bits 0-1 the VESA BIOS (DOSBox's
    // list; none; 256-colour modes only, so direct colour is dithered; a
    // short list: 640x480 in 256 colours and 16 bits), bits 2-3 the
    // window's granularity and size in KiB (64 and 64; 4 and 64; 32 and 32;
    // 64 and 32, a record no adapter should give), bit 4 scan lines padded
    // past their pixels.
    void choose_adapter(const uint8_t* data, size_t size) {
        uint16_t choice = size >= 8 ? static_cast<uint16_t>(data[6] | data[7] << 8) : 0;
        sim::VesaBios& v = vesa();
        switch (choice & 3) {
        case 1: v.present = false; break;
        case 2:
            v.modes.erase(std::remove_if(v.modes.begin(), v.modes.end(), [](const sim::VesaMode& m) { return m.bits != 8; }),
                          v.modes.end());
            break;
        case 3: v.modes = {{0x101, 640, 480, 8}, sim::direct_mode(0x111, 640, 480, 16)}; break;
        }
        static const uint16_t windows[4][2] = {{64, 64}, {4, 64}, {32, 32}, {64, 32}};
        v.granularity_kib = windows[choice >> 2 & 3][0];
        v.window_kib = windows[choice >> 2 & 3][1];
        if (choice & 16) v.pitch_padding = 64;
        v.write_mode_list();
    }

    struct Observer : sim::Device {
        CheckedRun& run;
        explicit Observer(CheckedRun& r) : run(r) {}
        bool interrupt(uint8_t number, pc::Regs& r) override {
            run.observe(number, r);
            return false;
        }
    };

    bool dump_;
    std::string tail_;
    uint16_t psp_ = 0;
    std::vector<uint8_t> before_;
    std::vector<Range> owned_;        // VUEX's blocks now
    std::vector<Range> ever_owned_;   // and at any time of the run
    std::vector<uint16_t> headers_;   // every block header the chain has had
    bool chain_changed_ = false;
    std::vector<uint16_t> mode_sets_;   // AX of each INT 10h 00h and 4F02h call
    std::string first_bad_store_;
    std::vector<std::string> faults_;
    Coverage coverage_;

    // VUEX's blocks as the chain holds them now.
    void walk_chain() {
        owned_.clear();
        for (const sim::Block& b : memory().blocks()) {
            if (std::find(headers_.begin(), headers_.end(), b.header) == headers_.end()) headers_.push_back(b.header);
            if (b.owner != psp_) continue;
            Range r{sim::linear(b.segment(), 0), sim::linear(b.segment(), 0) + uint32_t(b.size) * 16};
            owned_.push_back(r);
            bool known = false;
            for (const Range& e : ever_owned_) known |= e.begin == r.begin && e.end == r.end;
            if (!known) ever_owned_.push_back(r);
        }
        chain_changed_ = false;
    }

    bool owned(uint32_t a) const {
        for (const Range& r : owned_)
            if (r.holds(a)) return true;
        return false;
    }
    bool ever_owned(uint32_t a) const {
        for (const Range& r : ever_owned_)
            if (r.holds(a)) return true;
        return false;
    }
    static bool video(uint32_t a) { return a >= video_begin && a < video_end; }

    std::string where() {
        sim::CpuRegs r = machine().cpu().regs();
        char text[40];
        snprintf(text, sizeof text, "%04X:%04X", r.cs, unsigned(r.eip & 0xFFFF));
        return text;
    }

    void check_store(uint32_t a) {
        if (chain_changed_) walk_chain();
        if (owned(a) || video(a) || (a >= intra_application_begin && a < bda_end)) return;
        if (first_bad_store_.empty()) {
            char text[120];
            snprintf(text, sizeof text, "stores at %05Xh, outside its blocks, from ", a);
            first_bad_store_ = text + where();
        }
    }

    void observe(uint8_t number, const pc::Regs& r) {
        uint8_t ah = pc::hi(r.ax);
        if (number == 0x10 && (ah == 0x00 || r.ax == 0x4F02)) mode_sets_.push_back(r.ax);
        if (number != 0x21) return;
        // Memory changes hands: the chain before the call, and again at
        // the next store or call.
        if (ah == 0x48 || ah == 0x49 || ah == 0x4A || ah == 0x4C) walk_chain(), chain_changed_ = true;
        if (ah == 0x3F && r.cx) {
            if (chain_changed_) walk_chain();
            uint32_t first = sim::linear(r.ds, r.dx), last = first + r.cx - 1;
            bool inside = false;
            for (const Range& o : owned_) inside |= o.holds(first) && o.holds(last);
            inside |= video(first) && video(last);
            if (!inside && first_bad_store_.empty()) {
                char text[120];
                snprintf(text, sizeof text, "has DOS read %u bytes into %04X:%04X, outside its blocks", r.cx, r.ds, r.dx);
                first_bad_store_ = text;
            }
        }
    }

    bool header_byte(uint32_t a) const {
        for (uint16_t h : headers_)
            if (a >= sim::linear(h, 0) && a < sim::linear(h, 16)) return true;
        return false;
    }

    void check_end(const sim::RunResult& r) {
        if (!first_bad_store_.empty()) fail(first_bad_store_);
        if (r.resident) fail("stays resident");
        if (r.code > 1) fail("ends with exit code " + std::to_string(r.code));

        // Vectors: as they were, 22h-24h as DOS restores them from the PSP.
        const std::vector<uint8_t>& m = machine().memory;
        if (std::memcmp(&m[linear(psp_, psp_saved_vectors)], &before_[0x22 * 4], 12) != 0)
            fail("changes the vectors the PSP keeps for DOS");
        for (unsigned v = 0; v < 256; ++v) {
            if (v >= 0x22 && v <= 0x24) continue;
            if (std::memcmp(&m[v * 4], &before_[v * 4], 4) != 0) {
                char text[80];
                snprintf(text, sizeof text, "leaves vector %02Xh changed: %04X:%04X", v, m[v * 4 + 2] | m[v * 4 + 3] << 8,
                         m[v * 4] | m[v * 4 + 1] << 8);
                fail(text);
            }
        }

        // The rest of memory, whoever wrote it.
        walk_chain();
        constexpr uint32_t chunk = 256;
        uint32_t changed = 0, first = 0;
        for (uint32_t at = vector_bytes; at < m.size(); at += chunk) {
            if (std::memcmp(&m[at], &before_[at], chunk) == 0) continue;
            for (uint32_t a = at; a < at + chunk; ++a) {
                if (m[a] == before_[a] || ever_owned(a) || video(a) || (a >= bda_begin && a < bda_end) || header_byte(a))
                    continue;
                if (!changed++) first = a;
            }
        }
        if (changed) {
            char text[100];
            snprintf(text, sizeof text, "leaves %u bytes of memory changed outside its blocks, the first at %05Xh (%02X, was %02X)",
                     changed, first, m[first], before_[first]);
            fail(text);
        }

        // Video modes.
        uint8_t mode = machine().read8(0x40, 0x49);
        if (dump_) {
            if (!mode_sets_.empty()) fail("sets a video mode in the dump");
            return;
        }
        if (r.code == 1 && !mode_sets_.empty()) fail("sets a video mode and then refuses the file");
        if (r.code == 0) {
            if (!keyboard().pending.empty()) fail("ends with 0 without reading the key");
            if (mode_sets_.empty() || (mode_sets_.back() & 0xFF7F) != 0x0003 || mode != 0x03)
                fail("ends with 0 without text mode 3 set back");
        }
    }

    static uint32_t linear(uint16_t seg, uint16_t off) { return sim::linear(seg, off); }

    void fail(const std::string& why) { faults_.push_back(why); }

    // Every fault found, then abort().
    void report_faults() {
        if (faults_.empty()) return;
        fprintf(stderr, "\nVUEX fault in \"VUEX %s\", after %llu steps:\n", tail_.c_str(),
                static_cast<unsigned long long>(machine().cpu().steps()));
        for (const std::string& f : faults_) fprintf(stderr, "  %s\n", f.c_str());
        fprintf(stderr, "  VUEX wrote: %s\n", printable(machine().console).c_str());
        std::filesystem::remove_all(folder());   // libFuzzer keeps the input itself
        abort();
    }

    static std::string printable(const std::string& text) {
        std::string out;
        for (char c : text) out += c >= 0x20 && c < 0x7F ? c : '.';
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool dump : {false, true}) {
        CheckedRun run(data, size, dump);
        run.run_and_check();
    }
    return 0;
}
