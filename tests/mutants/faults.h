// The table of planted faults, tests/mutants/faults.txt: one entry per fault, each a single
// line of one of the project's sources replaced by another. See the table's head for its
// format.
#pragma once

#include <string>
#include <vector>

namespace mutants {

// A behaviour at one level, as a test records it with GX42_CHECKS: "seen" or "drawn", and one
// of the behaviours of tests/harness/behaviours.h.
struct Blame {
    std::string level, behaviour;
    bool operator<(const Blame& o) const { return level != o.level ? level < o.level : behaviour < o.behaviour; }
    bool operator==(const Blame& o) const { return level == o.level && behaviour == o.behaviour; }
};

struct Fault {
    std::string id;                      // e.g. exo4-cube-a-rate
    std::vector<std::string> exercises;  // the programs built from the faulty source
    std::string behaviour;               // what the fault breaks, in words
    std::string file;                    // relative to the source root, e.g. exo4/main.cpp
    std::string original;                // the line as it stands, without its indentation
    std::string replacement;             // what takes its place, at the same indentation
    std::vector<Blame> fails;            // the behaviours it breaks, each at its level
    std::string reason;                  // why a fault that fails nothing cannot be seen
    int line = 0;                        // where the entry starts in the table
};

// Reads the table; on a malformed table, *error says where and what, and the result is empty.
std::vector<Fault> ReadFaults(const std::string& path, std::string* error);

// Applies `fault` to `text`, the content of its file: the one line whose text without leading
// and trailing blanks is the original becomes the replacement, after the original's
// indentation. False, with *error set, unless the original is there exactly once.
bool Plant(const Fault& fault, std::string& text, std::string* error);


}  // namespace mutants
