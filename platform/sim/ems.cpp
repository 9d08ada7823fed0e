/*
 * Answers INT 67h from a table of handles, each owning its logical pages as 16 KiB buffers, with
 * one map of the four physical pages shared by all of them. While a page is mapped, the frame
 * holds its live bytes and its buffer may be stale until map() writes it back, so page() looks in
 * the frame first. interrupt() tries the forced failures, then looks up the handle in DX, then
 * branches on AH. The constructor writes into the current machine, which must therefore exist
 * already.
 */
#include "platform/sim/ems.h"

#include <cstring>

#include "platform/hw/vectors.h"

namespace sim {

namespace {
constexpr uint16_t unmapped = 0xFFFF;
// Only AH changes: AX = 4402h with status 8Ah becomes 8A02h.
void status(pc::Regs& r, uint8_t s) { r.ax = static_cast<uint16_t>(s << 8 | pc::lo(r.ax)); }
}  // namespace

Ems::Ems(uint16_t total_pages) : total_pages_(total_pages) {
    Machine& m = machine();
    m.write16(0, ivt::entry(0x67), 0x0000);
    m.write16(0, ivt::segment_word(0x67), ems_driver_seg);
    // The driver's entry: a far jump to the ROM entry where this device
    // answers, for code on the core; then the device name.
    const uint8_t entry[] = {0xEA, static_cast<uint8_t>(rom_entry(0x67)), static_cast<uint8_t>(rom_entry(0x67) >> 8),
                             static_cast<uint8_t>(rom_seg), static_cast<uint8_t>(rom_seg >> 8)};
    m.write_bytes(ems_driver_seg, 0, entry, sizeof entry);
    // The jump takes bytes 0 to 4, so it ends well before the name.
    m.write_bytes(ems_driver_seg, 0x0A, "EMMXXXX0", 8);
    // Indexing alone creates the entry. It owns no pages, but handle_count() includes it.
    handles_[0];  // the operating system's handle, never handed out
}

std::string Ems::handle_name(uint16_t h) const {
    auto it = handles_.find(h);
    if (it == handles_.end()) return {};
    // All 8 bytes are kept, so a handle named "AB" gives those letters followed by six zero bytes.
    return std::string(reinterpret_cast<const char*>(it->second.name.data()), 8);
}

uint16_t Ems::pages_of(uint16_t h) const {
    auto it = handles_.find(h);
    return it == handles_.end() ? 0 : static_cast<uint16_t>(it->second.pages.size());
}

bool Ems::has_saved_map(uint16_t h) const {
    auto it = handles_.find(h);
    return it != handles_.end() && it->second.saved;
}

uint16_t Ems::free_pages() const {
    size_t used = 0;
    for (const auto& [h, handle] : handles_) used += handle.pages.size();
    return static_cast<uint16_t>(total_pages_ - used);
}

std::vector<uint8_t> Ems::page(uint16_t h, uint16_t logical) {
    for (uint8_t p = 0; p < 4; ++p) {
        if (map_[p].handle == h && map_[p].logical == logical) {
            Machine& m = machine();
            uint8_t* frame = &m.at(physical_seg(p), 0);
            return std::vector<uint8_t>(frame, frame + ems_page_bytes);
        }
    }
    auto it = handles_.find(h);
    if (it == handles_.end() || logical >= it->second.pages.size()) return {};
    return it->second.pages[logical];
}

uint16_t Ems::physical_seg(uint8_t physical) const {
    // A page is 400h paragraphs, so physical page 2 is at E800h with a frame and at 4800h without.
    // page_frame is read at each call: changing it while pages are mapped would make map() write
    // back bytes from the wrong area.
    return static_cast<uint16_t>((page_frame ? ems_frame_seg : ems_frameless_seg) + physical * (ems_page_bytes >> 4));
}

// The page that leaves the frame is written back to its handle, then the
// one that enters is copied in.
void Ems::map(uint8_t physical, const Mapping& to) {
    Machine& m = machine();
    uint8_t* frame = &m.at(physical_seg(physical), 0);
    Mapping& now = map_[physical];
    if (now == to) return;
    // This must come before the copy in, which overwrites the only current bytes of the leaving
    // page.
    if (now.logical != unmapped) {
        auto it = handles_.find(now.handle);
        if (it != handles_.end() && now.logical < it->second.pages.size())
            std::memcpy(it->second.pages[now.logical].data(), frame, ems_page_bytes);
    }
    now = to;
    // `to` must name an existing handle and page, as neither is checked here; 44h does so before
    // it calls. Unmapping leaves the old bytes visible in the frame.
    if (to.logical != unmapped) std::memcpy(frame, handles_[to.handle].pages[to.logical].data(), ems_page_bytes);
}

uint8_t Ems::name_in_use(const std::array<uint8_t, 8>& name, uint16_t except) const {
    std::array<uint8_t, 8> zero{};
    // All zeros means unnamed, which several handles may be at once.
    if (name == zero) return 0;
    for (const auto& [h, handle] : handles_)
        if (h != except && handle.name == name) return 1;
    return 0;
}

uint16_t Ems::allocate_for_test(uint16_t pages, const std::string& name) {
    pc::Regs r{};
    r.ax = 0x4300;
    r.bx = pages;
    interrupt(0x67, r);
    uint16_t h = r.dx;
    // A longer name is cut to 8 bytes; a shorter one keeps the zeros of the fresh handle behind
    // it.
    std::memcpy(handles_[h].name.data(), name.data(), name.size() < 8 ? name.size() : 8);
    return h;
}

void Ems::map_for_test(uint8_t physical, uint16_t h, uint16_t logical) { map(physical, Mapping{h, logical}); }

bool Ems::interrupt(uint8_t number, pc::Regs& r) {
    if (number != 0x67) return false;
    Machine& m = machine();
    uint8_t function = pc::hi(r.ax);
    if (auto f = failing.find(function); f != failing.end()) {
        status(r, f->second);
        return true;
    }
    // Looked up for every function, though 40h to 43h and 46h ignore the result.
    auto handle = handles_.find(r.dx);
    bool known = handle != handles_.end();
    switch (function) {
    case 0x40:
        status(r, 0);
        return true;
    case 0x41:
        // The comma sets the status and still returns true, because a refused call has been
        // answered too.
        if (!page_frame) return status(r, 0x80), true;
        r.bx = ems_frame_seg;
        status(r, 0);
        return true;
    case 0x42:
        r.bx = free_pages();
        r.dx = total_pages_;
        status(r, 0);
        return true;
    case 0x43: {
        if (r.bx == 0) return status(r, 0x89), true;
        if (r.bx > free_pages()) return status(r, 0x88), true;
        // Takes the lowest unused number, so with 1 and 3 in use the next handle is 2, and
        // released numbers come back.
        uint16_t h = 1;
        while (handles_.count(h)) ++h;
        if (h > 254) return status(r, 0x85), true;
        handles_[h].pages.assign(r.bx, std::vector<uint8_t>(ems_page_bytes, 0));
        r.dx = h;
        status(r, 0);
        return true;
    }
    case 0x44: {
        uint8_t physical = pc::lo(r.ax);
        if (!known) return status(r, 0x83), true;
        if (physical > 3 || physical == failing_physical) return status(r, 0x8B), true;
        // BX = FFFFh unmaps and skips the range check, but DX must still hold a known handle.
        if (r.bx != unmapped && r.bx >= handle->second.pages.size()) return status(r, 0x8A), true;
        map(physical, Mapping{r.dx, r.bx});
        status(r, 0);
        return true;
    }
    case 0x45:
        if (!known || r.dx == 0) return status(r, 0x83), true;
        if (handle->second.saved) return status(r, 0x86), true;
        // Dropped without writing back, as the buffers go too. A mapping left behind could later
        // write old frame bytes into a new handle that received the same number.
        for (uint8_t p = 0; p < 4; ++p)
            if (map_[p].handle == r.dx && map_[p].logical != unmapped) map_[p] = Mapping{};
        handles_.erase(handle);
        status(r, 0);
        return true;
    case 0x46:
        r.ax = static_cast<uint16_t>(version_status << 8 | version);
        return true;
    case 0x47:
        if (!known) return status(r, 0x83), true;
        if (handle->second.saved) return status(r, 0x8D), true;
        handle->second.saved = true;
        // Saves which pages are mapped, not their bytes; those reach the buffers when map()
        // replaces them.
        handle->second.saved_map = map_;
        status(r, 0);
        return true;
    case 0x48: {
        if (!known) return status(r, 0x83), true;
        if (!handle->second.saved) return status(r, 0x8E), true;
        handle->second.saved = false;
        PageMap saved = handle->second.saved_map;
        for (uint8_t p = 0; p < 4; ++p) {
            Mapping to = saved[p];
            // The handle may have been released since 47h; its physical page then comes back
            // unmapped.
            if (to.logical != unmapped && !handles_.count(to.handle)) to = Mapping{};
            map(p, to);
        }
        status(r, 0);
        return true;
    }
    case 0x53:
    case 0x54: {
        if (version < 0x40) return status(r, 0x84), true;
        std::array<uint8_t, 8> name;
        bool from_es_di = function == 0x53 && set_name_from_es_di;
        for (uint16_t i = 0; i < 8; ++i)
            name[i] = from_es_di ? m.read8(r.es, static_cast<uint16_t>(r.di + i)) : m.read8(r.ds, static_cast<uint16_t>(r.si + i));
        if (function == 0x53 && pc::lo(r.ax) == 0x01) {
            if (!known) return status(r, 0x83), true;
            // Passing DX lets a handle be given the name it already has.
            if (name_in_use(name, r.dx)) return status(r, 0xA1), true;
            handle->second.name = name;
            status(r, 0);
            return true;
        }
        if (function == 0x54 && pc::lo(r.ax) == 0x01) {
            // Without this test an all-zero name would match the first unnamed handle.
            if (name == std::array<uint8_t, 8>{}) return status(r, 0xA1), true;
            for (const auto& [h, entry] : handles_) {
                if (entry.name == name) {
                    r.dx = h;
                    status(r, 0);
                    return true;
                }
            }
            status(r, 0xA0);
            return true;
        }
        status(r, 0x8F);
        return true;
    }
    default:
        status(r, 0x84);
        return true;
    }
}

}  // namespace sim
