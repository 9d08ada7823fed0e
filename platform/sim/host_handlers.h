// Stand-ins for code that the DOS build has at a far address, such as an
// interrupt handler a program installs: the host function is registered
// at that address, and the simulated DOS calls it when it raises the
// interrupt whose vector points there.
#pragma once
#include <stdint.h>

#include <functional>
#include <map>

#include "platform/sim/machine.h"

namespace sim {

using HostHandler = std::function<void(pc::Regs&)>;

class HostHandlers : public Device {
public:
    std::map<uint32_t, HostHandler> at;   // by linear address
};

// Registers `handler` at seg:off of the current machine.
void register_host_handler(uint16_t seg, uint16_t off, HostHandler handler);

// Calls what the vector of interrupt `number` points at; false when no
// stand-in is registered there.
bool call_vector(uint8_t number, pc::Regs& r);

}  // namespace sim
