// English words that no French sentence of the checker holds, for the tests that read a French
// report: outside double quotes (what a program printed, the lab's own texts), a name of GL or
// of a file (GL_LIGHT0, texture.jpg) counting as one word.
#pragma once

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace harness {

inline std::vector<std::string> EnglishWords(const std::string& utf8)
{
    static const std::set<std::string> english = {
        "the", "of", "and", "must", "should", "is", "are", "with", "at", "to", "not", "no", "its", "it", "from",
        "after", "before", "where", "asks", "shows", "program", "frame", "frames", "key", "light", "called", "calls",
        "call", "only", "each", "every", "one", "two", "than", "more", "which", "this", "that", "turns", "turned",
        "left", "right", "up", "down", "stays", "black", "white", "red", "green", "blue", "yellow", "by", "or", "as",
        "be", "has", "have", "was", "were", "did", "does", "nothing", "none", "any", "window", "picture", "file",
        "printed", "ended", "status", "check", "failed", "passed", "skipped", "missing", "needs"};
    std::vector<std::string> found;
    std::string word;
    bool quoted = false;
    for (size_t i = 0; i <= utf8.size(); i++) {
        const char c = i < utf8.size() ? utf8[i] : ' ';
        if (c == '"')
            quoted = !quoted;
        if (!quoted && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            continue;
        }
        while (!word.empty() && word.back() == '.')
            word.pop_back();
        if (english.count(word))
            found.push_back(word);
        word.clear();
    }
    return found;
}

}  // namespace harness
