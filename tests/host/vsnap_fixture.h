// Runs VSNAP.EXE's own bytes on the simulated PC.
#pragma once
#include <string>

#include "platform/sim/dos.h"
#include "tests/host/vsnap_pc.h"

namespace vsnap_test {

// A fresh machine with DOS, on which each run() loads VSNAP anew.
class Vsnap {
public:
    Vsnap() : dos_(sim::boot()) {}
    sim::Dos& dos() { return dos_; }
    sim::Machine& machine() { return sim::machine(); }

    sim::RunResult run(const std::string& tail, sim::ProgramSetup setup = {}) { return run_vsnap(tail, setup); }

private:
    sim::Dos& dos_;
};

}  // namespace vsnap_test
