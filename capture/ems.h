// Calls of the expanded-memory manager (INT 67h) for installation and for
// control of an installed copy.
#pragma once
#include <stdint.h>

namespace vsnap {

// 0 when no manager is present; otherwise AX of EMS 46h: status in the
// high byte, the version in packed decimal in the low byte (40h for 4.0).
uint16_t ems_present_version();

// Allocates `pages` pages under a new handle named with the instance name,
// stores the handle and returns 0; 1 when the manager refuses.  A leftover
// handle that bears the name is released first, unless a memory block in
// DOS's chain bears the name too: then it may belong to a copy that is
// still installed, and it is left alone.
uint16_t ems_allocate_named(uint16_t pages, uint16_t& handle);

// EMS 45h: 0, or 1 when the manager reports an error.
uint16_t ems_release_handle(uint16_t handle);

// EMS 44h: the handle's logical page into a physical page of the frame.
// 0, or 1 when the manager reports an error.
uint16_t ems_map_page(uint16_t handle, uint16_t logical_page, uint8_t physical_page);

// EMS 41h: the page frame's segment, or 0 when the manager reports an
// error (no frame can be used then).
uint16_t ems_page_frame();

// EMS 47h / 48h: the page mapping as it stands kept in the save area of
// `handle`, and put back from there, around every stretch in which VSNAP
// maps its pages (installation, the status display, a capture in the
// installed copy's dispatcher).  0, or 1 when the manager reports an error.
uint16_t ems_save_page_map(uint16_t handle);
uint16_t ems_restore_page_map(uint16_t handle);

}  // namespace vsnap
