// Small text routines that checkreport and classreport share: files read whole, fields split,
// bytes made valid UTF-8 and HTML.
#pragma once

#include <string>
#include <vector>

namespace text {

std::string ReadFile(const std::string& path);  // "" when it cannot be read
std::vector<std::string> Split(const std::string& s, char sep);
// Bytes that are not UTF-8, and control characters but newline and tab, as \xNN, so that
// every file written is valid text.
std::string ValidUtf8(const std::string& s);
// Valid UTF-8 with & < > " escaped, for an element's text or a double-quoted attribute.
std::string Html(const std::string& s);

}  // namespace text
