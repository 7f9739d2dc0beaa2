/*
 * Turns the text table of planted faults into checked entries, and applies one entry to a source
 * text. ReadFaults goes through the table line by line: a "fault" line opens an entry, and the
 * lines after it go through Take into the entry opened last. Incomplete judges the entries once
 * the whole table is read, since their keys may come in any order. The first malformed line or
 * entry ends the reading and leaves no entries. Plant works on a text in memory and counts on
 * `original` being trimmed, as ReadFaults leaves it.
 */
#include "faults.h"

#include <algorithm>

#include <fstream>
#include <set>
#include <sstream>

#include "behaviours.h"
#include "text.h"

namespace mutants {

namespace {

using text::Trim;

std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> r;
    for (std::string w; in >> w;)
        r.push_back(w);
    return r;
}

}  // namespace

namespace {

// Takes a line "KEY VALUE" of a fault's entry; "" or why the table is malformed there.
std::string Take(Fault& f, const std::string& key, const std::string& value)
{
    // A key given twice replaces its first value, except "fails", which adds to a list, and
    // "reason", whose lines are joined by a space into one text.
    if (key == "exercises")
        f.exercises = Words(value);
    else if (key == "behaviour")
        f.behaviour = value;
    else if (key == "file")
        f.file = value;
    else if (key == "original")
        f.original = value;
    else if (key == "replacement")
        f.replacement = value;
    else if (key == "fails") {
        // "seen walking eye" parts at the first space, index 4, into "seen" and "walking eye".
        // With no space, the whole value is taken as the level and the behaviour stays empty.
        const size_t gap = value.find(' ');
        const Blame b{value.substr(0, gap), gap == std::string::npos ? "" : Trim(value.substr(gap + 1))};
        if (b.level != "seen" && b.level != "drawn")
            return "fails names a level, seen or drawn, then a behaviour";
        if (!behaviours::Known(b.behaviour))
            return "no behaviour '" + b.behaviour + "' in tests/harness/behaviours.h";
        if (std::find(f.fails.begin(), f.fails.end(), b) != f.fails.end())
            return "fault " + f.id + " names " + b.level + " " + b.behaviour + " twice";
        f.fails.push_back(b);
    } else if (key == "reason")
        f.reason += (f.reason.empty() ? "" : " ") + value;
    else
        return "unknown key '" + key + "'";
    return "";
}

// "" when a fault's entry is whole and makes sense, otherwise why not.
std::string Incomplete(const Fault& f)
{
    std::string missing;
    if (f.exercises.empty())
        missing = "exercises";
    else if (f.file.empty())
        missing = "file";
    else if (f.original.empty())
        missing = "original";
    else if (f.replacement.empty())
        missing = "replacement";
    else if (f.fails.empty() && f.reason.empty())
        missing = "reason (a fault that fails no check must say why it cannot be seen)";
    if (!missing.empty())
        return "fault " + f.id + " has no " + missing;
    // The length is tested first, so e[3] exists when it is read: "exo5" passes, "exo0" and
    // "exo10" do not.
    for (const std::string& e : f.exercises)
        if (e.size() != 4 || e.rfind("exo", 0) != 0 || e[3] < '1' || e[3] > '9')
            return "fault " + f.id + ": no exercise '" + e + "'";
    for (const Blame& b : f.fails)
        if (f.id.rfind("variant-", 0) == 0 && b.level == "seen")
            return "variant " + f.id + " is drawn another way and must pass every seen check, yet names seen " +
                   b.behaviour;
    if (Trim(f.original) == Trim(f.replacement))
        return "fault " + f.id + " replaces its line by itself";
    return "";
}

}  // namespace

std::vector<Fault> ReadFaults(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return {};
    }
    std::vector<Fault> faults;
    std::set<std::string> ids;
    std::string line;
    int number = 0;
    auto Bad = [&](const std::string& why) {
        *error = path + ":" + std::to_string(number) + ": " + why;
        faults.clear();
    };
    while (std::getline(in, line)) {
        number++;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The comment sign counts in the first column alone. Other lines must start with their
        // key: an indented one has its first space at index 0 and so an empty key, which is
        // refused.
        if (Trim(line).empty() || line[0] == '#')
            continue;
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : Trim(line.substr(space + 1));
        if (key == "fault") {
            // An empty id has no bad character to find, so it is tested on its own.
            // mutant_test.cpp builds a folder path and a test name from the id.
            if (value.empty() || value.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos) {
                Bad("a fault's id is made of lower-case letters, digits and hyphens");
                return {};
            }
            if (!ids.insert(value).second) {
                Bad("fault " + value + " twice");
                return {};
            }
            faults.push_back(Fault{});
            faults.back().id = value;
            faults.back().line = number;
            continue;
        }
        if (faults.empty()) {
            Bad("'" + key + "' before the first fault");
            return {};
        }
        if (const std::string why = Take(faults.back(), key, value); !why.empty()) {
            Bad(why);
            return {};
        }
    }
    for (const Fault& f : faults) {
        // Points the message at the line where the entry starts; `number` would otherwise still
        // hold the table's last line.
        number = f.line;
        if (const std::string why = Incomplete(f); !why.empty()) {
            Bad(why);
            return {};
        }
    }
    if (faults.empty() && error->empty())
        *error = path + ": no fault";
    return faults;
}

bool Plant(const Fault& fault, std::string& text, std::string* error)
{
    std::vector<std::string> lines;
    size_t b = 0;
    // <= and not <: a text that ends in a line break gets a last, empty line, so "a\n" becomes "a"
    // and "", which are joined below into "a\n" again.
    while (b <= text.size()) {
        const size_t e = text.find('\n', b);
        lines.push_back(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos)
            break;
        b = e + 1;
    }
    int found = 0;
    size_t at = 0;
    for (size_t i = 0; i < lines.size(); i++)
        if (Trim(lines[i]) == fault.original) {
            found++;
            at = i;
        }
    if (found != 1) {
        *error = "fault " + fault.id + ": the line \"" + fault.original + "\" is in " + fault.file + " " +
                 std::to_string(found) + " times, not once";
        return false;
    }
    // The line equals a non-empty `original` once trimmed, so there is a first non-blank character
    // to find. Blanks after the old line are dropped.
    const std::string indent = lines[at].substr(0, lines[at].find_first_not_of(" \t"));
    lines[at] = indent + fault.replacement;
    std::string r;
    for (size_t i = 0; i < lines.size(); i++)
        r += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    text = r;
    return true;
}

}  // namespace mutants
