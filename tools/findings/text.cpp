/*
 * Reads files into strings, cuts and cleans text, and prints numbers with just enough digits.
 * ReadFile only opens the path and leaves checking, reading and closing to ReadOpened; Html passes
 * its input through ValidUtf8 before escaping. The functions share no state and report no errors:
 * a file that cannot be opened gives the same empty string as an empty one.
 */
#include "text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace text {

std::string ReadFile(const std::string& path, size_t limit)
{
    return ReadOpened(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC), limit);
}

std::string ReadOpened(int fd, size_t limit)
{
    std::string s;
    if (fd < 0)
        return s;
    struct stat st;
    // The check is made on the open descriptor, not the path, so it holds for the very file that
    // is read.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[65536];
        for (ssize_t n; s.size() < limit && (n = read(fd, buffer, std::min(sizeof buffer, limit - s.size()))) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            // A read error ends the loop but keeps the bytes already read.
            if (n < 0)
                break;
            s.append(buffer, n);
        }
    }
    close(fd);
    return s;
}

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> r;
    size_t b = 0;
    for (;;) {
        const size_t e = s.find(sep, b);
        // Empty fields are kept: "a,,b" gives three, "a," gives two, and an empty string gives
        // one.
        r.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos)
            return r;
        b = e + 1;
    }
}

std::string ValidUtf8(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; k++)
            ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (ok && (c >= 0x20 || c == '\n' || c == '\t')) {
            r.append(s, i, n);
            i += n;
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
            // Only the bad byte is passed over, so the bytes after it are judged afresh: 0xC3
            // followed by "A" gives "\xC3A".
            i++;
        }
    }
    return r;
}

std::string Html(const std::string& s)
{
    std::string r;
    for (char c : ValidUtf8(s)) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
        }
    }
    return r;
}

std::string Shortest(double v)
{
    char b[40];
    // 17 significant digits bring back any finite double, so the last try suffices. A NaN equals
    // nothing and simply runs through to it.
    for (int p = 1; p <= 17; p++) {
        std::snprintf(b, sizeof b, "%.*g", p, v);
        if (std::strtod(b, nullptr) == v)
            break;
    }
    return b;
}

std::string ShortestFloat(float v)
{
    char b[40];
    for (int p = 1; p <= 9; p++) {
        std::snprintf(b, sizeof b, "%.*g", p, static_cast<double>(v));
        // strtof, because 0.9f widened to double is not the double that "0.9" reads as.
        if (std::strtof(b, nullptr) == v)
            break;
    }
    return b;
}

std::pair<std::string, std::string> Apart(double a, double b)
{
    char x[40], y[40];
    for (int p = 6; p <= 17; p++) {
        std::snprintf(x, sizeof x, "%.*g", p, a);
        std::snprintf(y, sizeof y, "%.*g", p, b);
        // Equal numbers stop at six digits, as more would not part them. 4.7 and 4.6999998 both
        // print "4.7" until p reaches 8.
        if (a == b || std::string(x) != y)
            break;
    }
    return {x, y};
}

}  // namespace text
