/*
 * Parses a gettext catalogue line by line and returns its messages as UTF-8. Read feeds numbered
 * lines to an EntryReader, which gathers the strings of one entry and stores it when a later line
 * begins the next, so Close must also run after the last line. Only then does ReadHeader find the
 * charset in the first entry; until that point strings are raw bytes, and Read converts them
 * afterwards with ToUtf8. The line and header steps report failure as a reason, empty for success,
 * and Read puts path and line in front of it. Marks stands apart and works on a single text.
 */
#include "po.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace po {

namespace {

// A quoted string of a .po line, its escapes undone; false when it is not one.
bool Unquote(const std::string& s, std::string& out)
{
    // The length is tested first because front and back need a character, and because a lone quote
    // would pass as both ends.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    out.clear();
    for (size_t i = 1; i + 1 < s.size(); i++) {
        if (s[i] == '"')
            return false;
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // The escaped character must lie before the closing quote: in "ab\" the backslash would
        // take that quote itself, so the string is refused.
        if (++i + 1 >= s.size())
            return false;
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        default: return false;
        }
    }
    return true;
}

// Latin-1 to UTF-8; UTF-8 checked as it is.
bool ToUtf8(const std::string& charset, std::string& s)
{
    if (charset == "UTF-8") {
        for (size_t i = 0; i < s.size();) {
            const unsigned char c = s[i];
            // The lead byte gives the length: 0xC3 >> 5 is 6, so two bytes. A stray continuation
            // byte such as 0x80 fits no pattern and gets 0.
            const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
            if (n == 0 || i + n > s.size())
                return false;
            for (size_t k = 1; k < n; k++)
                if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                    return false;
            i += n;
        }
        return true;
    }
    std::string r;
    for (const char ch : s) {
        const unsigned char c = ch;
        if (c < 0x80) {
            r += ch;
        } else {
            // 0xE9 becomes 0xC3 0xA9: its top two bits go into the first byte, its low six into
            // the second.
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    s = r;
    return true;
}

// The value of header field `name` ("Language: fr\n"), or "".
std::string Field(const std::string& header, const std::string& name)
{
    std::istringstream in(header);
    for (std::string l; std::getline(in, l);)
        if (l.rfind(name + ":", 0) == 0) {
            const size_t b = l.find_first_not_of(' ', name.size() + 1);
            return b == std::string::npos ? "" : l.substr(b);
        }
    return "";
}

// The entries of a .po file as its lines are read, one at a time; each step says why a line
// cannot be read, "" when it can.
struct EntryReader {
    std::vector<Entry> entries;
    Entry e;
    std::string* field = nullptr;  // the string continuation lines add to
    bool fuzzy = false, started = false, hasId = false, hasStr = false;

    void Close()
    {
        // Close also runs with nothing open, as after an empty file, and must not store a blank
        // entry then. It leaves fuzzy alone, since that flag belongs to the msgid still to come.
        if (started)
            entries.push_back(e);
        e = Entry{};
        started = hasId = hasStr = false;
        field = nullptr;
    }

    // A line that starts with a keyword, its string `s` unquoted.
    std::string Keyword(const std::string& key, const std::string& s, int n)
    {
        // A msgid begins a new entry only once the current one has its msgstr; before that it
        // joins the msgctxt above it. A msgctxt begins one as soon as a msgid has been seen.
        if (key == "msgctxt" || (key == "msgid" && hasStr)) {
            if (hasStr || hasId)
                Close();
        }
        if (key == "msgctxt") {
            if (started)
                return "msgctxt after this entry's msgid";
            started = true;
            e.context = s;
            field = &e.context;
        } else if (key == "msgid") {
            if (hasId)
                return "a second msgid in one entry";
            started = hasId = true;
            e.id = s;
            e.line = n;
            // Flags stand above their msgid, so they are used up here; left set, they would mark
            // the following entry too.
            e.fuzzy = fuzzy;
            fuzzy = false;
            field = &e.id;
        } else if (key == "msgstr") {
            if (!hasId || hasStr)
                return "msgstr without its msgid";
            hasStr = true;
            e.str = s;
            field = &e.str;
        } else {
            return "\"" + key + "\" is not read here (plural forms are not used)";
        }
        return "";
    }

    // Line `n`: blank, a comment, flags, a string continued, or a keyword's.
    std::string Line(std::string l, int n)
    {
        // The file is opened as binary, so a CR LF ending leaves its CR here, which would hide the
        // closing quote from Unquote.
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        // Besides being skipped, such a line ends the current string: a quoted line right after it
        // is refused.
        if (l.empty() || (l[0] == '#' && l.rfind("#,", 0) != 0)) {
            field = nullptr;
            return "";
        }
        if (l.rfind("#,", 0) == 0) {
            // A flag line after a msgstr already speaks of the next entry, so the finished one is
            // stored first.
            if (hasStr)
                Close();
            fuzzy = fuzzy || l.find("fuzzy") != std::string::npos;
            return "";
        }
        if (l[0] == '"') {
            std::string s;
            if (field == nullptr || !Unquote(l, s))
                return "a string out of place, or badly quoted";
            *field += s;
            return "";
        }
        const size_t sp = l.find(' ');
        std::string s;
        // Exactly one space may follow the keyword, as Unquote wants the quote first. A key such
        // as msgstr[0] passes here and is refused by Keyword.
        if (sp == std::string::npos || !Unquote(l.substr(sp + 1), s))
            return "not a line of a .po file";
        return Keyword(l.substr(0, sp), s, n);
    }
};

// The header, the first entry: its charset, and its language into `file`; why it does not do,
// "" when it does, with the line to blame in `line`.
std::string ReadHeader(const std::vector<Entry>& entries, File& file, std::string& charset, int& line)
{
    line = 1;
    if (entries.empty() || !entries[0].context.empty() || !entries[0].id.empty())
        return "no header (an entry with an empty msgid first)";
    line = entries[0].line;
    const std::string header = entries[0].str;
    const std::string type = Field(header, "Content-Type");
    const size_t cs = type.find("charset=");
    // The charset is the rest of the line after the 8 characters of "charset=", compared exactly,
    // so a lower-case "utf-8" is refused.
    charset = cs == std::string::npos ? "" : type.substr(cs + 8);
    if (charset != "UTF-8" && charset != "ISO-8859-1")
        return "charset \"" + charset + "\": UTF-8 or ISO-8859-1 only";
    file.language = Field(header, "Language");
    if (file.language.empty())
        return "no \"Language:\" in the header";
    return "";
}

}  // namespace

bool Read(const std::string& path, File& file, std::string& error)
{
    file = File{path, "", {}};
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    auto Fail = [&](int line, const std::string& why) {
        error = path + ":" + std::to_string(line) + ": " + why;
        return false;
    };
    EntryReader r;
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (const std::string why = r.Line(l, ++n); !why.empty())
            return Fail(n, why);
    // No later line closes the last entry.
    r.Close();
    std::string charset;
    int line = 1;
    if (const std::string why = ReadHeader(r.entries, file, charset, line); !why.empty())
        return Fail(line, why);
    // Entry 0 is the header, already checked. On a failure further on, `file` keeps the entries
    // converted so far.
    for (size_t i = 1; i < r.entries.size(); i++) {
        Entry& x = r.entries[i];
        if (!ToUtf8(charset, x.context) || !ToUtf8(charset, x.id) || !ToUtf8(charset, x.str))
            return Fail(x.line, "not " + charset);
        file.entries.push_back(x);
    }
    return true;
}

std::vector<std::string> Marks(const std::string& t)
{
    std::vector<std::string> r;
    for (size_t i = t.find('{'); i != std::string::npos; i = t.find('{', i + 1)) {
        const size_t end = t.find('}', i);
        // With no brace closing this mark, none can close a later one either.
        if (end == std::string::npos)
            break;
        std::string k = t.substr(i + 1, end - i - 1);
        if (k == "/" || k.empty())
            continue;
        if (k[0] == '?')
            k = k.substr(1);
        // Only the first letter is lowered: "{?FileName}" gives "fileName".
        if (!k.empty() && k[0] >= 'A' && k[0] <= 'Z')
            k[0] = static_cast<char>(k[0] - 'A' + 'a');
        r.push_back(k);
    }
    std::sort(r.begin(), r.end());
    // unique drops only equal neighbours, so the sort has to come first.
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

}  // namespace po
