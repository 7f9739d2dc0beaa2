// A PNG file read as data that may be someone else's (a frame a program saved, a screenshot),
// for the harness, the tests and their tools: through text::ReadFile (a regular file only, no
// link followed, bounded), and no side larger than asked.
#pragma once

#include <string>
#include <vector>

namespace pngfile {

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;  // 3 bytes a pixel, rows from the top
};

enum class Read { ok, unreadable, tooLarge, undecodable };

// Reads `path` into `p`; `why` gets libpng's word, or the size when a side is over `largest`.
Read Load(const std::string& path, Picture& p, std::string* why = nullptr, int largest = 4096);

}  // namespace pngfile
