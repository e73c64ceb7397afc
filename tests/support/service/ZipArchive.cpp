/*
 * Builds a ZIP archive in memory and returns its bytes. For each entry a local header, the name
 * and the data go to `out`, while the matching directory record is gathered in `central`; the
 * directory and the end record that locates it follow the last entry. Sizes and offsets have 32
 * bits, name lengths and the entry count 16, so the input must stay within those limits.
 */
#include "support/service/ZipArchive.h"

#include <sys/stat.h>
#include <zlib.h>

#include <cstdint>

#include "support/service/Deflate.h"

namespace orv::test {
namespace {

// Lowest byte first, as the format demands on any host: 0x0800 becomes the bytes 00 08.
void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

uint32_t crcOf(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::string zipArchive(const std::vector<ZipFileEntry>& entries) {
    constexpr uint32_t kUtf8Names = 0x0800;
    // Packs the years since 1980, the month and the day: (44 << 9) | (1 << 5) | 1 is 0x5821.
    constexpr uint32_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
    std::string out, central;
    for (const auto& entry : entries) {
        const bool stored = entry.symlink;
        std::string data = stored ? entry.content : rawDeflate(entry.content);
        // Taken over the uncompressed content, which is what readers check after inflating.
        uint32_t crc = crcOf(entry.content);
        // Read before the header is appended, since the directory must point at the header's first
        // byte.
        uint32_t offset = static_cast<uint32_t>(out.size());
        uint32_t method = stored ? 0 : 8;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, kUtf8Names);
        put16(out, method);
        put16(out, 0);
        put16(out, kDosDate);
        put32(out, crc);
        put32(out, static_cast<uint32_t>(data.size()));
        put32(out, static_cast<uint32_t>(entry.content.size()));
        put16(out, static_cast<uint32_t>(entry.name.size()));
        put16(out, 0);
        out += entry.name;
        out += data;

        uint32_t mode = entry.symlink ? (S_IFLNK | 0777) : (S_IFREG | 0644);
        put32(central, 0x02014b50);
        put16(central, (3 << 8) | 20);  // made on Unix, so readers honour the mode bits
        put16(central, 20);
        put16(central, kUtf8Names);
        put16(central, method);
        put16(central, 0);
        put16(central, kDosDate);
        put32(central, crc);
        put32(central, static_cast<uint32_t>(data.size()));
        put32(central, static_cast<uint32_t>(entry.content.size()));
        put16(central, static_cast<uint32_t>(entry.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The Unix mode belongs in the upper half: S_IFREG | 0644 is 0x81A4, giving 0x81A40000.
        put32(central, mode << 16);
        put32(central, offset);
        central += entry.name;
    }
    uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<uint32_t>(entries.size()));
    put16(out, static_cast<uint32_t>(entries.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

}  // namespace orv::test
