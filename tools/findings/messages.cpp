// The checker's table of messages, from the catalogue po/ embedded at build time; Say and
// Word hand out UTF-8.

#include "messages.h"

#include "po.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace messages {

namespace {

// The catalogue, made from po/messages.pot and po/LANG.po at build time (gencatalogue):
// catalogueLanguages (the template's first), catalogueIds in the template's order and
// catalogueTexts, one row an id and one column a language, UTF-8.
#include "catalogue.inc"

constexpr size_t languageCount = sizeof catalogueLanguages / sizeof catalogueLanguages[0];
constexpr size_t idCount = sizeof catalogueIds / sizeof catalogueIds[0];
static_assert(sizeof catalogueTexts / sizeof catalogueTexts[0] == idCount * languageCount);

// The row of each id.
const std::map<std::string, size_t>& Index()
{
    static const std::map<std::string, size_t> index = [] {
        std::map<std::string, size_t> m;
        for (size_t i = 0; i < idCount; i++)
            m[catalogueIds[i]] = i;
        return m;
    }();
    return index;
}

// The catalogue's languages other than English and French, which Lang numbers from 2 on.
std::vector<size_t> OtherColumns()
{
    std::vector<size_t> r;
    for (size_t k = 0; k < languageCount; k++)
        if (std::strcmp(catalogueLanguages[k], "en") != 0 && std::strcmp(catalogueLanguages[k], "fr") != 0)
            r.push_back(k);
    return r;
}

// The column of a language: English where the catalogue has no such language.
size_t Column(Lang lang)
{
    const int n = static_cast<int>(lang);
    if (n >= 2) {
        const std::vector<size_t> others = OtherColumns();
        return static_cast<size_t>(n - 2) < others.size() ? others[n - 2] : 0;
    }
    for (size_t k = 0; k < languageCount; k++)
        if (std::strcmp(catalogueLanguages[k], n == 1 ? "fr" : "en") == 0)
            return k;
    return 0;
}

const char* Template(size_t row, Lang lang)
{
    return catalogueTexts[row * languageCount + Column(lang)];
}

// The language a name ("fr", "fr_FR.UTF-8", "de") begins with; false for none of the catalogue.
bool Named(const std::string& name, Lang& lang)
{
    if (name.rfind("fr", 0) == 0 || name.rfind("en", 0) == 0) {
        lang = name[0] == 'f' ? Lang::Fr : Lang::En;
        return true;
    }
    const std::vector<size_t> others = OtherColumns();
    for (size_t i = 0; i < others.size(); i++) {
        const std::string code = catalogueLanguages[others[i]];
        if (!code.empty() && name.rfind(code, 0) == 0) {
            lang = static_cast<Lang>(2 + i);
            return true;
        }
    }
    return false;
}

std::string Find(const Values& v, const std::string& key)
{
    for (const auto& [k, x] : v)
        if (k == key)
            return x;
    return "";
}

// "0.05", "-2.5", "1e-08": a number alone, with a decimal point.
bool Decimal(const std::string& s)
{
    size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    const size_t dot = s.find('.');
    if (dot == std::string::npos || dot == i || s.find('.', dot + 1) != std::string::npos)
        return false;
    for (; i < s.size(); i++)
        if (!(s[i] == '.' || (s[i] >= '0' && s[i] <= '9') ||
              ((s[i] == 'e' || s[i] == '-' || s[i] == '+') && i > dot)))
            return false;
    return s[dot + 1] >= '0' && s[dot + 1] <= '9';
}

bool EndsWithBytes(const std::string& key)
{
    return key.size() > 6 && key.compare(key.size() - 6, 6, "_bytes") == 0;
}

}  // namespace

Lang Parse(const std::string& name)
{
    Lang lang;
    return Named(name, lang) ? lang : FromEnvironment();
}

Lang FromEnvironment()
{
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* s = std::getenv(v);
        Lang lang;
        if (s != nullptr && *s != 0)
            return Named(s, lang) ? lang : Lang::En;
    }
    return Lang::En;
}

std::string Number(const std::string& s, Lang lang)
{
    std::string r = s;
    if (lang == Lang::Fr && Decimal(r))
        r[r.find('.')] = ',';
    return r;
}

std::string Readable(const std::string& bytes)
{
    std::string r;
    char b[8];
    for (const char ch : bytes) {
        const unsigned char c = ch;
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            r += ch;
        } else if (c >= 0xA0) {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        }
    }
    return r;
}

bool Known(const std::string& id)
{
    return Index().count(id) != 0;
}

std::string Say(const std::string& id, const Values& values, Lang lang)
{
    const auto e = Index().find(id);
    if (e == Index().end())
        return id;
    const std::string t = Template(e->second, lang);
    std::string r;
    std::vector<bool> shown;  // one per open {?name} segment
    auto Showing = [&] { return shown.empty() || shown.back(); };
    for (size_t i = 0; i < t.size();) {
        if (t[i] != '{') {
            if (Showing())
                r += t[i];
            i++;
            continue;
        }
        const size_t end = t.find('}', i);
        if (end == std::string::npos) {
            r += t.substr(i);
            break;
        }
        const std::string key = t.substr(i + 1, end - i - 1);
        i = end + 1;
        if (key == "/") {
            if (!shown.empty())
                shown.pop_back();
        } else if (!key.empty() && key[0] == '?') {
            shown.push_back(Showing() && !Find(values, key.substr(1)).empty());
        } else if (Showing()) {
            // {Name}: the value of `name`, its first letter a capital, to begin a sentence.
            const bool capital = key[0] >= 'A' && key[0] <= 'Z';
            const std::string name = capital ? static_cast<char>(key[0] - 'A' + 'a') + key.substr(1) : key;
            const std::string v = Find(values, name);
            // A word of the table ("@cube.b"), phrases ("{{point.cube-face|...}}"), or as it
            // is. What a program printed is only made readable: it is no table's words, and a
            // program cannot make the report say a sentence of the table by printing its id.
            // A sentence said already ("printed_said": what a run printed, in its own
            // sentence) is put in as it is.
            const bool already = name.size() > 5 && name.compare(name.size() - 5, 5, "_said") == 0;
            const bool printed = already || (EndsWithBytes(name) && name != "note_bytes");
            std::string said = already ? v : printed ? Readable(v) : Text(v, lang, EndsWithBytes(name));
            // A number alone is written with a decimal comma in French ("0,05"); places
            // "(0, 0, 4.7)" and calls keep their points, whose commas part the coordinates.
            if (!printed)
                said = Number(said, lang);
            const bool word = !printed && ((v.size() > 1 && v[0] == '@' && Known(v.substr(1))) || !PhraseId(v).empty());
            // Only the table's words: a program's name ("exo7") keeps its letters.
            if (capital && word && !said.empty() && said[0] >= 'a' && said[0] <= 'z')
                said[0] = static_cast<char>(said[0] - 'a' + 'A');
            r += said;
        }
    }
    return r;
}

namespace {

// The end of the phrase that begins at `b` ("{{"): the index just past its "}}", or npos.
size_t PhraseEnd(const std::string& s, size_t b)
{
    int depth = 0;
    for (size_t i = b; i + 1 < s.size(); i++) {
        if (s[i] == '{' && s[i + 1] == '{') {
            depth++;
            i++;
        } else if (s[i] == '}' && s[i + 1] == '}') {
            if (--depth == 0)
                return i + 2;
            i++;
        }
    }
    return std::string::npos;
}

// A phrase's id and values, from its text without the outer braces.
bool ParsePhrase(const std::string& inner, std::string& id, Values& values)
{
    std::vector<std::string> parts;
    int depth = 0;
    size_t b = 0;
    for (size_t i = 0; i < inner.size(); i++) {
        if (i + 1 < inner.size() && inner[i] == '{' && inner[i + 1] == '{') {
            depth++;
            i++;
        } else if (i + 1 < inner.size() && inner[i] == '}' && inner[i + 1] == '}') {
            depth--;
            i++;
        } else if (inner[i] == '|' && depth == 0) {
            parts.push_back(inner.substr(b, i - b));
            b = i + 1;
        }
    }
    parts.push_back(inner.substr(b));
    id = parts[0];
    values.clear();
    for (size_t k = 1; k < parts.size(); k++) {
        const size_t eq = parts[k].find('=');
        if (eq == std::string::npos)
            return false;
        values.push_back({parts[k].substr(0, eq), parts[k].substr(eq + 1)});
    }
    return Known(id);
}

void CollectIds(const std::string& s, std::vector<std::string>& ids)
{
    if (s.size() > 1 && s[0] == '@' && Known(s.substr(1)))
        ids.push_back(s.substr(1));
    for (size_t i = 0; i + 1 < s.size(); i++) {
        if (s[i] != '{' || s[i + 1] != '{')
            continue;
        const size_t e = PhraseEnd(s, i);
        if (e == std::string::npos)
            return;
        std::string id;
        Values v;
        ParsePhrase(s.substr(i + 2, e - i - 4), id, v);
        ids.push_back(id);
        for (const auto& [k, x] : v)
            CollectIds(x, ids);
        i = e - 1;
    }
}

}  // namespace

std::string Phrase(const std::string& id, const Values& values)
{
    std::string r = "{{" + id;
    for (const auto& [k, v] : values)
        r += "|" + k + "=" + v;
    return r + "}}";
}

std::string Text(const std::string& s, Lang lang, bool bytes)
{
    if (s.size() > 1 && s[0] == '@' && Known(s.substr(1)))
        return Word(s.substr(1), lang);
    std::string r;
    size_t i = 0;
    while (i < s.size()) {
        const size_t b = s.find("{{", i);
        const size_t e = b == std::string::npos ? b : PhraseEnd(s, b);
        const std::string plain = s.substr(i, e == std::string::npos ? std::string::npos : b - i);
        r += bytes ? Readable(plain) : plain;
        if (e == std::string::npos)
            break;
        std::string id;
        Values v;
        if (ParsePhrase(s.substr(b + 2, e - b - 4), id, v))
            r += Say(id, v, lang);
        else
            r += bytes ? Readable(s.substr(b, e - b)) : s.substr(b, e - b);
        i = e;
    }
    return r;
}

std::string PhraseId(const std::string& s)
{
    if (s.rfind("{{", 0) != 0)
        return "";
    const size_t e = PhraseEnd(s, 0);
    std::string id;
    Values v;
    return e != std::string::npos && ParsePhrase(s.substr(2, e - 4), id, v) ? id : "";
}

std::vector<std::string> PhraseIds(const std::string& s)
{
    std::vector<std::string> ids;
    CollectIds(s, ids);
    return ids;
}

std::vector<std::string> Ids()
{
    std::vector<std::string> r;
    for (const char* id : catalogueIds)
        r.push_back(id);
    return r;
}

std::vector<std::string> Marks(const std::string& id, Lang lang)
{
    const auto e = Index().find(id);
    return e == Index().end() ? std::vector<std::string>{} : po::Marks(Template(e->second, lang));
}

std::string Template(const std::string& id, Lang lang)
{
    const auto e = Index().find(id);
    return e == Index().end() ? "" : Template(e->second, lang);
}

std::vector<std::string> Languages()
{
    return std::vector<std::string>(catalogueLanguages, catalogueLanguages + languageCount);
}

std::string Word(const std::string& id, Lang lang)
{
    return Say(id, {}, lang);
}

std::string Behaviour(const std::string& name, Lang lang)
{
    return Known("behaviour." + name) ? Word("behaviour." + name, lang) : name;
}

}  // namespace messages
