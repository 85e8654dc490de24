// The codec benchmark links the codec as the editor does, with its calls to
// fsync and fdatasync routed through a switch (ld --wrap), so that one build
// times a save both with and without the flush to disk.
#pragma once

namespace vantrel::bench {

// Whether a flush really reaches the disk (true, as in the editor).
extern bool flushToDisk;
// How many flushes were asked for since the start, switched off or not.
extern long flushCalls;

}  // namespace vantrel::bench
