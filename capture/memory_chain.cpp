/*
 * Reads the DOS memory chain in place: the first header's segment comes from the list of lists,
 * and a name matches only when all eight bytes agree.
 */
#include "capture/memory_chain.h"

#include "capture/dos_call.h"
#include "capture/instance_name.h"
#include "platform/pc.h"

namespace vsnap {

uint16_t first_memory_block() {
    DosRegisters& r = dos_registers();
    dos_call(0x52);
    return pc::peek16(r.es, static_cast<uint16_t>(r.bx - 2));
}

bool bears_instance_name(uint16_t header) {
    return pc::far_equal(pc::FarPtr{mcb::name, header}, pc::far_of(instance_name()), instance_name_size);
}

}  // namespace vsnap
