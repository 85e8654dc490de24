// Replaces codec/DiskSync.cpp in the benchmark build (POSIX only).
#include "FlushSwitch.h"

#include <unistd.h>

#include "StateFile.h"

namespace vantrel::bench {
bool flushToDisk = true;
}  // namespace vantrel::bench

namespace vantrel::statefile {

std::FILE* Open(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool FlushToDisk(std::FILE* file) { return !bench::flushToDisk || fsync(fileno(file)) == 0; }

}  // namespace vantrel::statefile
