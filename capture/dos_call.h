// One DOS call (INT 21h) through the program's DOS register record.
// Callers set the registers a function needs in dos_registers() and read
// the results from it; registers they do not set keep what the last call
// left there.  The record is zero when the program starts.
#pragma once
#include <stdint.h>

#include "platform/pc.h"

namespace vsnap {

// AX, BX, CX, DX, SI, DI, BP, DS, ES and the flags word, 16 bits each.
using DosRegisters = pc::Regs;

PC_PROGRAM_BUFFER(DosRegisters, dos_register_record, 1)
inline DosRegisters& dos_registers() { return *dos_register_record(); }

// A function below 256 goes into AH with the record's AL kept; a larger
// value is the whole of AX (0x5803, for example).  Every register but DS
// comes back into the record.  Returns 1 when DOS set the carry flag.
uint16_t dos_call(uint16_t function);

}  // namespace vsnap
