// The table of planted faults, tests/mutants/faults.txt: one entry per fault, each a single
// line of one of the project's sources replaced by another. See the table's head for its
// format.
#pragma once

#include <string>
#include <vector>

namespace mutants {

struct Fault {
    std::string id;                      // e.g. exo4-cube-a-rate
    std::vector<std::string> exercises;  // the programs built from the faulty source
    std::string behaviour;               // what the fault breaks, in words
    std::string file;                    // relative to the source root, e.g. exo4/main.cpp
    std::string original;                // the line as it stands, without its indentation
    std::string replacement;             // what takes its place, at the same indentation
    std::vector<std::string> fails;      // the checks it must fail (GoogleTest names, * and ?)
    std::string reason;                  // why a fault that fails nothing cannot be seen
    int line = 0;                        // where the entry starts in the table
};

// Reads the table; on a malformed table, *error says where and what, and the result is empty.
std::vector<Fault> ReadFaults(const std::string& path, std::string* error);

// Applies `fault` to `text`, the content of its file: the one line whose text without leading
// and trailing blanks is the original becomes the replacement, after the original's
// indentation. False, with *error set, unless the original is there exactly once.
bool Plant(const Fault& fault, std::string& text, std::string* error);

// GoogleTest's wildcards: * any run of characters, ? any one.
bool Matches(const std::string& pattern, const std::string& name);

}  // namespace mutants
