// A reader of the catalogue's gettext files (po/messages.pot, po/LANG.po), for the generator
// that embeds them in the build and the test that compares the build with them. It reads
// what the catalogue uses: msgctxt, msgid, msgstr, "#," flags; plural forms are refused.
#pragma once

#include <string>
#include <vector>

namespace po {

struct Entry {
    std::string context;  // the message's id
    std::string id;       // the English
    std::string str;      // the translation ("" in the template)
    bool fuzzy = false;
    int line = 0;  // of its msgid
};

struct File {
    std::string path;
    std::string language;  // the header's "Language:"
    std::vector<Entry> entries;  // without the header, in the file's order
};

// Reads `path`, its strings made UTF-8 from the header's charset (UTF-8 or ISO-8859-1).
// False with `error` ("path:line: why") when it cannot.
bool Read(const std::string& path, File& file, std::string& error);

// The marks a text takes values by, each once, sorted: "{Name}" and "{?name}" count as
// "name", "{/}" as none.
std::vector<std::string> Marks(const std::string& text);

}  // namespace po
