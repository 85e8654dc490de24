// The codec benchmark's stand-in for the codec's disk calls: the same
// open, and a flush to disk that can be switched off, so that one build
// times a save both with and without it.
#pragma once

namespace vantrel::bench {

// Whether statefile::FlushToDisk really flushes (true, as in the editor).
extern bool flushToDisk;

}  // namespace vantrel::bench
