/*
 * Reads files and turns raw bytes into text that is fit to write out. Html passes its input
 * through ValidUtf8 before escaping, so a stray byte reaches the page as a visible \xNN. The
 * functions share no state and can be called in any order.
 */
#include "text.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace text {

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives one field more than there are separators: "a,,b" gives "a", "" and "b", and an empty
// string gives one empty field.
std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> r;
    size_t b = 0;
    for (;;) {
        const size_t e = s.find(sep, b);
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
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // continuation byte such as 0x80 gives 0 and is escaped.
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
            // Moves one byte only, so that the bytes after a bad lead are judged afresh.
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

}  // namespace text
