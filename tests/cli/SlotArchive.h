// bsnes archives of slots for the command-line and window tests, made and
// read with libzip apart from the codec: the committed archive holds one
// slot, and an archive of two is made from it.
#pragma once

#include <zip.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "StateFixture.h"

namespace vantrel::testing {

// A path as libzip takes it: the system's bytes, and UTF-8 on Windows.
inline std::string ZipPath(const std::filesystem::path& path) {
#if defined(_WIN32)
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
#else
    return path.string();
#endif
}

inline const std::string kFirstSlot = "Quick/Slot 1.bst";
inline const std::string kSecondSlot = "Quick/Slot 2.bst";
inline const std::string kOneSlotArchive = "bsnes115-standalone-layout.bsz";

// The bytes of the entry `name` of the ZIP file at `path`.
inline Bytes ZipEntry(const std::filesystem::path& path, const std::string& name) {
    int code = 0;
    zip_t* zip = zip_open(ZipPath(path).c_str(), ZIP_RDONLY, &code);
    if (!zip) throw std::runtime_error("libzip cannot open " + path.string());
    zip_stat_t stat;
    zip_stat_init(&stat);
    zip_file_t* entry = zip_stat(zip, name.c_str(), 0, &stat) == 0 ? zip_fopen(zip, name.c_str(), 0) : nullptr;
    Bytes bytes(entry ? static_cast<std::size_t>(stat.size) : 0);
    const bool whole = entry && zip_fread(entry, bytes.data(), bytes.size()) == static_cast<zip_int64_t>(bytes.size());
    if (entry) zip_fclose(entry);
    zip_discard(zip);
    if (!whole) throw std::runtime_error("no entry " + name + " in " + path.string());
    return bytes;
}

// A ZIP file at `path` of these entries, stored uncompressed, as bsnes
// stores its slots.
inline void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, Bytes>>& entries) {
    int code = 0;
    zip_t* zip = zip_open(ZipPath(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) throw std::runtime_error("libzip cannot make " + path.string());
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0) != 0) {
            if (source && index < 0) zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("libzip cannot add " + name);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw std::runtime_error("libzip cannot write " + path.string());
    }
}

// An archive at `path` of two slots, each the committed archive's one.
inline std::filesystem::path WriteTwoSlotArchive(const std::filesystem::path& path) {
    const Bytes slot = ZipEntry(std::filesystem::path(VANTREL_FIXTURES) / kOneSlotArchive, kFirstSlot);
    WriteZip(path, {{kFirstSlot, slot}, {kSecondSlot, slot}});
    return path;
}

}  // namespace vantrel::testing
