// Keyboard reader over DOS direct console input (06h, DL = FFh): a one-key
// push-back slot, a test for a waiting key that never waits, and two-byte
// keys joined into one code: 0x8000 | scan code for extended keys (first
// byte 0x00 or 0x80), lead * 256 + trail for Shift-JIS characters.
#pragma once
#include <stdint.h>

namespace vuex {

namespace key_op {
constexpr uint16_t flush = 0;
constexpr uint16_t peek = 1;
constexpr uint16_t push_back = 2;
constexpr uint16_t read = 3;
}  // namespace key_op

uint16_t key_service(uint16_t operation, uint8_t key);

// Scan codes of the keys the viewer pages and pans with (the second byte
// of an extended key), and the single-byte keys.
constexpr uint8_t scan_home = 0x47, scan_up = 0x48, scan_page_up = 0x49, scan_left = 0x4B, scan_right = 0x4D,
                  scan_down = 0x50, scan_page_down = 0x51;
constexpr uint16_t key_escape = 0x1B, key_enter = 0x0D, key_space = 0x20, key_backspace = 0x08;

uint16_t key_peek();                 // 0, or 0x8000 | the waiting byte
uint16_t key_push_back(uint8_t key); // 0, or the value already held
uint16_t key_read();                 // one byte, waiting for it
uint16_t key_get();                  // one key code, waiting for it
uint16_t key_poll();                 // 0 at once, or one key code
uint16_t key_drain();                // discards typed-ahead keys; 0

}  // namespace vuex
