// Small text routines that the harness, checkreport and classreport share: files read whole,
// fields split and trimmed, bytes made valid UTF-8 and HTML.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace text {

// Every file the tooling reads may be someone else's (see "The trust boundary" in
// docs/maintaining.md): a regular file only, opened without following a link (O_NOFOLLOW) or
// waiting for a FIFO's writer (O_NONBLOCK), and at most `limit` bytes of it; "" otherwise.
inline constexpr size_t readLimit = size_t{256} << 20;
std::string ReadFile(const std::string& path, size_t limit = readLimit);
// The same of a file already open, which it closes; "" for a descriptor below 0.
std::string ReadOpened(int fd, size_t limit = readLimit);
// Without the spaces, tabs and line ends at either end.
std::string Trim(const std::string& s);
std::vector<std::string> Split(const std::string& s, char sep);
// Bytes that are not UTF-8, and control characters but newline and tab, as \xNN, so that
// every file written is valid text.
std::string ValidUtf8(const std::string& s);
// Valid UTF-8 with & < > " escaped, for an element's text or a double-quoted attribute.
std::string Html(const std::string& s);

// A number in the fewest digits that read back as the same double ("0.9", not
// "0.90000000000000002"), or the same float.
std::string Shortest(double v);
std::string ShortestFloat(float v);
// Two numbers in as many digits as it takes to tell them apart, and no fewer than six
// significant ones: "4.7" and "4.6999998" (a float), not "4.7" twice.
std::pair<std::string, std::string> Apart(double a, double b);

}  // namespace text
