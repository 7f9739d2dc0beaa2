// See changes.h.
#include "changes.h"

#include "text.h"

#include <sstream>

namespace changes {

namespace {

// "passed" and "not checked" are no failures, and neither is a state this list does not hold.
bool Failure(const std::string& state)
{
    return state == "failed" || state == "does not build" || state == "does not start" || state == "missing";
}

// "exo1 seen" in the pages' language.
std::string PartName(const std::string& key, messages::Lang lang)
{
    // The key is cut at its first space: "exo1 seen" gives "exo1" and the message "class.seen". A
    // key with no space comes back as it is.
    const size_t at = key.find(' ');
    if (at == std::string::npos)
        return key;
    return key.substr(0, at) + " " + messages::Say("class." + key.substr(at + 1), {}, lang);
}

std::string StateName(const std::string& state, messages::Lang lang)
{
    // The state may come from a file of an earlier run, so one that has no message is shown as it
    // was read.
    return messages::Known("class.state." + state) ? messages::Say("class.state." + state, {}, lang) : state;
}

std::string FirstName(const State& s, messages::Lang lang)
{
    if (s.first.empty())
        return messages::Say("class.change.nofailure", {}, lang);
    return PartName(s.first, lang) + " (" + StateName(s.firstState, lang) + ")";
}

}  // namespace

void State::Note(const std::string& key, const std::string& state)
{
    parts[key] = state;
    // Only the first failing part noted is kept, so the order of the calls decides it: noting
    // "exo1 seen" passed, "exo1 drawn" failed, then "exo2 seen" missing leaves "exo1 drawn" and
    // "failed".
    if (first.empty() && Failure(state)) {
        first = key;
        firstState = state;
    }
}

States Read(const std::string& classTsv, const std::string& marksTsv)
{
    States r;
    bool header = true;
    for (const std::string& l : text::Split(classTsv, '\n')) {
        const auto f = text::Split(l, '\t');
        // Besides the header, this drops lines with too few fields, such as the empty piece after
        // a final line break, before f[3] is read.
        if (header || f.size() < 4) {
            header = false;
            continue;
        }
        // Rows are noted in the file's order, which therefore decides the submission's first
        // failure.
        r[f[0]].Note(f[1] + " " + f[2], f[3]);
    }
    header = true;
    for (const std::string& l : text::Split(marksTsv, '\n')) {
        const auto f = text::Split(l, '\t');
        if (header || f.size() < 2) {
            header = false;
            continue;
        }
        r[f[0]].total = f[1];
    }
    return r;
}

Change Compare(const State* before, const State& now, const std::vector<std::string>& exercises, messages::Lang lang)
{
    Change c;
    if (!before) {
        c.kind = "new";
        return c;
    }
    // Both lists grow together, so the same index is the same change in each; SayChange in
    // classreport.cpp walks them with one index.
    const auto add = [&](const std::string& id, const messages::Values& en, const messages::Values& shown) {
        c.en.push_back(messages::Say(id, en, messages::Lang::En));
        c.shown.push_back(messages::Say(id, shown, lang));
    };
    // Marks are compared as text, so both runs must write them alike. This change has to be added
    // first: when `was` is set, SayChange leaves entry 0 out of the terminal line's list, having
    // said the old mark already.
    if (before->total != now.total) {
        c.was = before->total;
        add("class.change.mark", {{"now", now.total}, {"was", before->total}}, {{"now", now.total}, {"was", before->total}});
    }
    for (const std::string& e : exercises)
        for (const char* lv : {"seen", "drawn"}) {
            const std::string key = e + " " + lv;
            const auto b = before->parts.find(key), n = now.parts.find(key);
            // A part absent from one run counts as "not checked", so an exercise added since and
            // not yet checked is no change.
            const std::string was = b == before->parts.end() ? "not checked" : b->second;
            const std::string is = n == now.parts.end() ? "not checked" : n->second;
            if (was != is)
                add("class.change.part",
                    {{"part", key}, {"now", is}, {"was", was}},
                    {{"part", PartName(key, lang)}, {"now", StateName(is, lang)}, {"was", StateName(was, lang)}});
        }
    // The state counts too: if "exo1 seen" stays first but goes from "failed" to "does not build",
    // this is said as well as the part's own change.
    if (before->first != now.first || before->firstState != now.firstState)
        add("class.change.first", {{"now", FirstName(now, messages::Lang::En)}, {"was", FirstName(*before, messages::Lang::En)}},
            {{"now", FirstName(now, lang)}, {"was", FirstName(*before, lang)}});
    c.kind = c.en.empty() ? "unchanged" : "changed";
    return c;
}

mstch::map TwinsData(const std::string& twinsTsv, messages::Lang lang)
{
    const auto W = [&](const std::string& id, const messages::Values& v = {}) { return messages::Say(id, v, lang); };
    mstch::array rows;
    bool header = true;
    for (const std::string& l : text::Split(twinsTsv, '\n')) {
        const auto f = text::Split(l, '\t');
        if (header || f.size() < 5) {
            header = false;
            continue;
        }
        // Only "alike" uses the fifth field, its share; a word with no message is shown as it
        // stands.
        const std::string how = f[3] == "alike" ? W("class.twins.alike", {{"share", f[4]}})
                                : messages::Known("class.twins." + f[3]) ? W("class.twins." + f[3])
                                                                          : f[3];
        rows.push_back(mstch::map{{"submission", f[0]}, {"twin", f[1]}, {"exercise", f[2]}, {"how", how}});
    }
    const std::string intro = W("class.twins.intro", {{"tsv", "%%tsv%%"}});
    // The sentence is cut around the mark, 7 characters long, so that the template can put its
    // link there. With no mark, substr(0, npos) leaves the whole sentence in "before".
    const size_t at = intro.find("%%tsv%%");
    return {{"title", W("class.twins")},
            {"before", intro.substr(0, at)},
            {"link", at != std::string::npos},
            {"after", at == std::string::npos ? std::string() : intro.substr(at + 7)},
            {"none", rows.empty() ? W("class.twins.none") : std::string()},
            {"table", rows.empty() ? mstch::node(false)
                                   : mstch::map{{"submissionWord", W("class.submission")}, {"twinWord", W("class.twins.twin")},
                                                {"exerciseWord", W("class.twins.exercise")}, {"howWord", W("class.twins.how")},
                                                {"rows", rows}}}};
}

}  // namespace changes
