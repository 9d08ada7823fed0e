// A simulated LIM EMS 4.0 manager behind INT 67h: the device header
// "EMMXXXX0" at offset 0Ah of the INT 67h vector's segment, a page frame
// of four 16 KiB physical pages at E000h, and the functions 41h to 48h,
// 5301h and 5401h.  The frame is plain memory: mapping a page copies the
// page that leaves the frame back to its handle and the one that enters
// into the frame, so a mapping is visible in memory as on a real board.
// Without a page frame (`page_frame` false, as a manager set up with none)
// 41h fails and physical pages 0 to 3 lie over conventional memory at
// 4000h, where a program's own bytes are.
#pragma once
#include <stdint.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/sim/machine.h"

namespace sim {

constexpr uint16_t ems_driver_seg = 0x00A0;   // where the device header lies
constexpr uint16_t ems_frame_seg = 0xE000;
constexpr uint16_t ems_frameless_seg = 0x4000;   // physical page 0 without a frame
constexpr uint16_t ems_page_bytes = 0x4000;

class Ems : public Device {
public:
    // Hooks INT 67h and writes the device header.
    explicit Ems(uint16_t total_pages = 64);

    uint8_t version = 0x40;          // 46h: AL
    uint8_t version_status = 0;      // 46h: AH
    bool page_frame = true;          // false: 41h fails, pages over 4000h
    // Functions (by AH) that fail with the given status and change nothing.
    std::map<uint8_t, uint8_t> failing;
    // 44h into this physical page fails with 8Bh, as into one the frame
    // does not have (FFh: none fails).
    uint8_t failing_physical = 0xFF;
    // DOSBox 0.74's 5301h reads the new name from ES:DI, not DS:SI.
    bool set_name_from_es_di = false;

    struct Mapping {
        uint16_t handle = 0;
        uint16_t logical = 0xFFFF;   // FFFFh: nothing mapped
        bool operator==(const Mapping& o) const { return handle == o.handle && logical == o.logical; }
    };
    using PageMap = std::array<Mapping, 4>;

    // Test-side view.
    bool handle_exists(uint16_t h) const { return handles_.count(h) != 0; }
    size_t handle_count() const { return handles_.size(); }
    std::string handle_name(uint16_t h) const;
    uint16_t pages_of(uint16_t h) const;
    bool has_saved_map(uint16_t h) const;
    const PageMap& page_map() const { return map_; }
    uint16_t free_pages() const;
    // A logical page's bytes as they stand, read from the frame when mapped.
    std::vector<uint8_t> page(uint16_t h, uint16_t logical);
    // Makes a handle the way another program would (43h and 5301h).
    uint16_t allocate_for_test(uint16_t pages, const std::string& name);
    void map_for_test(uint8_t physical, uint16_t h, uint16_t logical);

    bool interrupt(uint8_t number, pc::Regs& r) override;

private:
    struct Handle {
        std::vector<std::vector<uint8_t>> pages;
        std::array<uint8_t, 8> name{};
        bool saved = false;
        PageMap saved_map;
    };
    uint16_t total_pages_;
    std::map<uint16_t, Handle> handles_;
    PageMap map_;

    uint16_t physical_seg(uint8_t physical) const;
    void map(uint8_t physical, const Mapping& to);
    uint8_t name_in_use(const std::array<uint8_t, 8>& name, uint16_t except) const;
};

}  // namespace sim
