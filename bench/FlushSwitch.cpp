// Stands between every caller in the codec benchmark and the flush calls:
// the linker sends fsync and fdatasync here (-Wl,--wrap=...).
#include "FlushSwitch.h"

namespace vantrel::bench {
bool flushToDisk = true;
long flushCalls = 0;
}  // namespace vantrel::bench

extern "C" {
int __real_fsync(int fd);
int __real_fdatasync(int fd);

int __wrap_fsync(int fd) {
    ++vantrel::bench::flushCalls;
    return vantrel::bench::flushToDisk ? __real_fsync(fd) : 0;
}

int __wrap_fdatasync(int fd) {
    ++vantrel::bench::flushCalls;
    return vantrel::bench::flushToDisk ? __real_fdatasync(fd) : 0;
}
}
