// Makes the C++ table of the catalogue that the build embeds:
//   gencatalogue OUT.inc messages.pot LANG.po...
// The template gives the ids, their order and the English; each .po one more language. A
// catalogue that would say something else than its files is refused, and nothing is written:
// an id of the template missing from a language, or there untranslated, fuzzy, translated
// from another English, or with other marks than the English; an id twice, or unknown.

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "po.h"

namespace {

// A C++ literal of UTF-8 text: octal escapes, which never run on into the next character.
std::string Literal(const std::string& s)
{
    std::string r = "\"";
    char b[8];
    for (const char ch : s) {
        const unsigned char c = ch;
        if (c == '"' || c == '\\') {
            r += '\\';
            r += ch;
        } else if (c < 0x20 || c >= 0x7F || c == '?') {  // '?': no trigraph
            std::snprintf(b, sizeof b, "\\%03o", c);
            r += b;
        } else {
            r += ch;
        }
    }
    return r + "\"";
}

int Refuse(const std::string& why)
{
    std::fprintf(stderr, "gencatalogue: %s\n", why.c_str());
    return 1;
}

std::string Where(const po::File& f, const po::Entry& e)
{
    return f.path + ":" + std::to_string(e.line) + ": \"" + e.context + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Refuse("usage: gencatalogue OUT.inc messages.pot [LANG.po...]");
    std::vector<po::File> files(argc - 2);
    for (int i = 2; i < argc; i++) {
        std::string error;
        if (!po::Read(argv[i], files[i - 2], error))
            return Refuse(error);
    }
    const po::File& pot = files[0];
    std::map<std::string, const po::Entry*> english;
    for (const po::Entry& e : pot.entries) {
        if (e.context.empty())
            return Refuse(Where(pot, e) + ": no msgctxt, the id the code says it by");
        if (!english.emplace(e.context, &e).second)
            return Refuse(Where(pot, e) + ": twice");
    }
    std::set<std::string> languages = {pot.language};
    // texts[id][k]: the text of language k, 0 the English.
    std::map<std::string, std::vector<std::string>> texts;
    for (const po::Entry& e : pot.entries)
        texts[e.context] = {e.id};
    for (size_t k = 1; k < files.size(); k++) {
        const po::File& f = files[k];
        if (!languages.insert(f.language).second)
            return Refuse(f.path + ": language \"" + f.language + "\" twice");
        for (const po::Entry& e : f.entries) {
            const auto en = english.find(e.context);
            if (en == english.end())
                return Refuse(Where(f, e) + ": not in " + pot.path + " (remove it, or add it there)");
            std::vector<std::string>& t = texts[e.context];
            if (t.size() != k)
                return Refuse(Where(f, e) + ": twice");
            if (e.id != en->second->id)
                return Refuse(Where(f, e) + ": translates another English than " + pot.path + "'s (msgmerge, then translate again)");
            if (e.fuzzy)
                return Refuse(Where(f, e) + ": fuzzy (check the translation, then remove the flag)");
            if (e.str.empty() && !e.id.empty())
                return Refuse(Where(f, e) + ": not translated");
            if (po::Marks(e.str) != po::Marks(e.id))
                return Refuse(Where(f, e) + ": its marks {...} are not those of the English");
            t.push_back(e.str);
        }
        for (const po::Entry& e : pot.entries)
            if (texts[e.context].size() != k + 1)
                return Refuse(f.path + ": \"" + e.context + "\" missing (" + pot.path + ":" + std::to_string(e.line) + ")");
    }

    std::string out = "// Made by gencatalogue from tools/findings/po: edit those files, not this one.\n";
    out += "const char* const catalogueLanguages[] = {";
    for (const po::File& f : files)
        out += Literal(f.language) + ", ";
    out += "};\nconst char* const catalogueIds[] = {\n";
    for (const po::Entry& e : pot.entries)
        out += "    " + Literal(e.context) + ",\n";
    out += "};\n// One row an id, one column a language.\nconst char* const catalogueTexts[] = {\n";
    for (const po::Entry& e : pot.entries) {
        out += "   ";
        for (const std::string& t : texts[e.context])
            out += " " + Literal(t) + ",";
        out += "\n";
    }
    out += "};\n";
    const std::string path = argv[1], temp = path + ".new";
    std::ofstream o(temp, std::ios::binary | std::ios::trunc);
    o << out;
    o.close();
    if (!o || std::rename(temp.c_str(), path.c_str()) != 0)
        return Refuse(path + ": cannot be written");
    return 0;
}
