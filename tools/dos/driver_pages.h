// TESTDRV pagesnap: a capture at each of a viewer's waits for a key, and
// the next key of a list some ticks after it (page_snap.S).
#pragma once

namespace testdrv {

int snap_each_page(int argc, char** argv);   // pagesnap K CODE...: resident helper

}  // namespace testdrv
