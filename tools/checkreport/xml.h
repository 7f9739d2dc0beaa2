// A small reader for the XML files that ctest (--output-junit) and GoogleTest (--gtest_output)
// write: elements, attributes, text and CDATA, the five named entities and character references.
// Enough for those two producers; not a general XML parser (no DTD, no namespaces).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xml {

struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // the character data directly inside, CDATA included
    std::vector<std::unique_ptr<Element>> children;

    std::string Attribute(const std::string& key) const;
    std::vector<const Element*> Children(const std::string& name) const;
    const Element* Child(const std::string& name) const;  // the first, or null
    // Every element of that name at any depth below this one, in document order.
    void FindAll(const std::string& name, std::vector<const Element*>& found) const;
};

// Parses a whole document; returns null (and a reason in *error) when it is not well formed,
// e.g. a file cut short by a process that was killed while writing it.
std::unique_ptr<Element> Parse(const std::string& text, std::string* error);

}  // namespace xml
