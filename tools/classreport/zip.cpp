/*
 * Writes a ZIP archive in memory, without compression. Stored makes one pass over the files,
 * appending each header, name and content to the output while collecting the matching directory
 * entries in a second string. That directory and the end record then follow the files, because
 * they need offsets known only by then.
 */
#include "zip.h"

#include <cstdint>

namespace zip {

namespace {

uint32_t Crc32(const std::string& s)
{
    // The table is built once, on the first call, and holds the CRC of each possible byte, so the
    // loop below handles a byte per step instead of a bit.
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : s)
        c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Writes the lowest byte first, as ZIP requires whatever the machine's own order: 0x0314 in two
// bytes becomes 14 03.
void Put(std::string& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string Stored(const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string out, central;
    // 1980-01-01 00:00 in MS-DOS form: the archive's bytes depend on its files alone.
    const uint32_t time = 0, date = (0 << 9) | (1 << 5) | 1;
    for (const auto& [name, content] : files) {
        // The offset must be taken before this file's header is appended, as the directory entry
        // points back to it.
        const uint32_t crc = Crc32(content), size = static_cast<uint32_t>(content.size()),
                       at = static_cast<uint32_t>(out.size());
        // Version 2.0, flag 0x800: the name is UTF-8; method 0: stored.
        std::string common;
        // These 24 bytes are identical in the local header and the directory entry, so they are
        // built once, in the order both formats share.
        Put(common, 0x0800, 2);
        Put(common, 0, 2);
        Put(common, time, 2);
        Put(common, date, 2);
        Put(common, crc, 4);
        Put(common, size, 4);
        Put(common, size, 4);
        Put(common, static_cast<uint32_t>(name.size()), 2);
        Put(common, 0, 2);  // no extra field
        Put(out, 0x04034b50, 4);
        Put(out, 20, 2);
        out += common + name + content;
        Put(central, 0x02014b50, 4);
        Put(central, 0x0314, 2);  // made by: Unix, 2.0
        Put(central, 20, 2);
        central += common;
        Put(central, 0, 2);  // comment
        Put(central, 0, 2);  // disk
        Put(central, 0, 2);  // internal attributes
        // Unix permissions sit in the upper 16 bits, and readers look there because the entry says
        // it was made on Unix.
        Put(central, 0100644u << 16, 4);  // a regular file, rw-r--r--
        Put(central, at, 4);
        central += name;
    }
    // Taken before the directory is appended, so it is where the directory starts.
    const uint32_t at = static_cast<uint32_t>(out.size());
    out += central;
    Put(out, 0x06054b50, 4);
    Put(out, 0, 2);
    Put(out, 0, 2);
    Put(out, static_cast<uint32_t>(files.size()), 2);
    Put(out, static_cast<uint32_t>(files.size()), 2);
    Put(out, static_cast<uint32_t>(central.size()), 4);
    Put(out, at, 4);
    Put(out, 0, 2);
    return out;
}

}  // namespace zip
