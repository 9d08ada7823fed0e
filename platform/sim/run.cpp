/*
 * Runs the program until its DOS exit arrives as ProgramExit, and returns the exit details with
 * only the console text added by this run.
 */
#include "platform/program.h"
#include "platform/sim/dos.h"

namespace sim {

RunResult run_program() {
    Machine& m = machine();
    size_t start = m.console.size();
    try {
        pc::run_program();
    } catch (const ProgramExit& e) {
        return RunResult{e.code, e.resident, e.paragraphs, m.console.substr(start)};
    }
}

}  // namespace sim
