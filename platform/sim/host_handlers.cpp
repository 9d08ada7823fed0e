/*
 * Maps linear addresses to host functions in a device of the current machine, so reset() drops the
 * registrations, and calls the one an interrupt vector leads to.
 */
#include "platform/sim/host_handlers.h"

namespace sim {

namespace {
HostHandlers& handlers() {
    Machine& m = machine();
    if (auto* h = m.find<HostHandlers>()) return *h;
    return m.add<HostHandlers>();
}
}  // namespace

void register_host_handler(uint16_t seg, uint16_t off, HostHandler handler) {
    handlers().at[linear(seg, off)] = std::move(handler);
}

bool call_vector(uint8_t number, pc::Regs& r) {
    Machine& m = machine();
    uint16_t off = m.read16(0, static_cast<uint16_t>(number * 4));
    uint16_t seg = m.read16(0, static_cast<uint16_t>(number * 4 + 2));
    auto& table = handlers().at;
    // 0040:0010h and 0041:0000h are both 410h, so either spelling finds the same handler.
    auto it = table.find(linear(seg, off));
    if (it == table.end()) return false;
    it->second(r);
    return true;
}

}  // namespace sim
