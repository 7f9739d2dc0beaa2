/*
 * Parses an XML text held in memory into a tree of Elements by recursive descent. One Reader
 * carries the text and a position, which its methods move forward as they consume input. Parse
 * skips what precedes the root, then ElementAt reads the root and calls itself for each nested
 * element. A syntax error at any depth throws through Fail, and Parse turns it into a null result
 * with a message. The Element methods then search the finished tree by exact name.
 */
#include "xml.h"

#include <cstdlib>
#include <stdexcept>

namespace xml {

// A missing attribute and an empty one give the same result.
std::string Element::Attribute(const std::string& key) const
{
    auto i = attributes.find(key);
    return i == attributes.end() ? std::string() : i->second;
}

// Looks at direct children only, in document order. The pointers are borrowed: the tree keeps
// ownership, so they must not outlive it.
std::vector<const Element*> Element::Children(const std::string& n) const
{
    std::vector<const Element*> r;
    for (const auto& c : children)
        if (c->name == n)
            r.push_back(c.get());
    return r;
}

const Element* Element::Child(const std::string& n) const
{
    for (const auto& c : children)
        if (c->name == n)
            return c.get();
    return nullptr;
}

// Appends to what `found` already holds, each match before its own descendants. The element it is
// called on is not tested itself.
void Element::FindAll(const std::string& n, std::vector<const Element*>& found) const
{
    for (const auto& c : children) {
        if (c->name == n)
            found.push_back(c.get());
        c->FindAll(n, found);
    }
}

namespace {

// Holds a reference to the text, which must outlive the reader. The position i stays between 0 and
// the text's size.
struct Reader {
    const std::string& s;
    size_t i = 0;

    [[noreturn]] void Fail(const std::string& why) const
    {
        throw std::runtime_error(why + " at byte " + std::to_string(i));
    }

    // Only peeks. At the end of the text compare sees an empty rest and the answer is false; a
    // position beyond the end would make it throw.
    bool Starts(const char* p) const { return s.compare(i, std::char_traits<char>::length(p), p) == 0; }

    void Skip(const char* end)
    {
        const size_t j = s.find(end, i);
        if (j == std::string::npos)
            Fail(std::string("missing ") + end);
        i = j + std::char_traits<char>::length(end);
    }

    void Spaces()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            i++;
    }

    // Appends the code point c as one to four bytes: 233 (0xE9) becomes 0xC3 0xA9, its top bits in
    // the lead byte and six bits in each that follows.
    static void Utf8(std::string& out, unsigned long c)
    {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    // Character data up to `stop`, with references replaced.
    std::string Text(char stop)
    {
        std::string r;
        // Leaves i on `stop`, not past it. Running out of input is no error here, so the callers
        // check for it.
        while (i < s.size() && s[i] != stop) {
            if (s[i] != '&') {
                r += s[i++];
                continue;
            }
            const size_t end = s.find(';', i);
            // The limit keeps a bare & from pairing with a semicolon far along in the text;
            // "&#x1F600;" has a distance of 8.
            if (end == std::string::npos || end - i > 12)
                Fail("bad reference");
            const std::string ref = s.substr(i + 1, end - i - 1);
            i = end + 1;
            if (ref == "amp")
                r += '&';
            else if (ref == "lt")
                r += '<';
            else if (ref == "gt")
                r += '>';
            else if (ref == "quot")
                r += '"';
            else if (ref == "apos")
                r += '\'';
            else if (ref.size() > 1 && ref[0] == '#')
                Utf8(r, ref[1] == 'x' ? std::strtoul(ref.c_str() + 2, nullptr, 16)
                                      : std::strtoul(ref.c_str() + 1, nullptr, 10));
            else
                Fail("unknown entity " + ref);
        }
        return r;
    }

    std::string Name()
    {
        const size_t b = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\n' && s[i] != '\r' &&
               s[i] != '>' && s[i] != '/' && s[i] != '=')
            i++;
        // Refusing an empty name also stops the attribute loop on a stray character.
        if (i == b)
            Fail("expected a name");
        return s.substr(b, i - b);
    }

    // Comments, processing instructions and doctype between elements.
    void Misc()
    {
        for (;;) {
            Spaces();
            if (Starts("<?"))
                Skip("?>");
            else if (Starts("<!--"))
                Skip("-->");
            else if (Starts("<!DOCTYPE"))
                Skip(">");
            else
                return;
        }
    }

    // Expects i on the opening '<' and leaves it just past the element's end, whether that is "/>"
    // or the closing tag.
    std::unique_ptr<Element> ElementAt()
    {
        if (i >= s.size() || s[i] != '<')
            Fail("expected an element");
        i++;
        auto e = std::make_unique<Element>();
        e->name = Name();
        for (;;) {
            Spaces();
            if (i >= s.size())
                Fail("unterminated tag");
            if (Starts("/>")) {
                i += 2;
                return e;
            }
            if (s[i] == '>') {
                i++;
                break;
            }
            const std::string key = Name();
            Spaces();
            if (i >= s.size() || s[i] != '=')
                Fail("expected =");
            i++;
            Spaces();
            if (i >= s.size() || (s[i] != '"' && s[i] != '\''))
                Fail("expected a quoted value");
            // Remembering which quote opened the value lets the other kind stand inside it, as in
            // 'say "hi"'.
            const char q = s[i++];
            e->attributes[key] = Text(q);
            if (i >= s.size())
                Fail("unterminated value");
            i++;
        }
        for (;;) {
            if (i >= s.size())
                Fail("unterminated element " + e->name);
            // The end tag, CDATA and comments also begin with '<', so they must be tested before
            // the branch that takes '<' for a child.
            if (Starts("</")) {
                i += 2;
                if (Name() != e->name)
                    Fail("mismatched end tag for " + e->name);
                Spaces();
                if (i >= s.size() || s[i] != '>')
                    Fail("expected >");
                i++;
                return e;
            }
            if (Starts("<![CDATA[")) {
                i += 9;
                const size_t end = s.find("]]>", i);
                if (end == std::string::npos)
                    Fail("unterminated CDATA");
                // Copied as it stands: "&amp;" inside CDATA keeps its five characters, since Text
                // is not involved.
                e->text += s.substr(i, end - i);
                i = end + 3;
            } else if (Starts("<!--") || Starts("<?")) {
                Misc();
            } else if (s[i] == '<') {
                e->children.push_back(ElementAt());
            } else {
                // Stretches of text between children are joined into one string, so their places
                // among the children are not kept.
                e->text += Text('<');
            }
        }
    }
};

}  // namespace

// On failure the partly built tree is freed as the exception unwinds. `error` may be null, and is
// left untouched on success. Reading stops at the root's end, so whatever follows it is not
// examined.
std::unique_ptr<Element> Parse(const std::string& text, std::string* error)
{
    Reader r{text};
    try {
        r.Misc();
        auto root = r.ElementAt();
        return root;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
}

}  // namespace xml
