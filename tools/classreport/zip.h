// A ZIP archive of a few files, stored (not compressed): what a course site takes back as one
// upload. Pictures are PNG and pages small, so compression would gain little.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zip {

// The archive's bytes: each (name, content) a file, its name UTF-8 ("/" between folders).
std::string Stored(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace zip
