// What changed for each submission since the class's last summary (kept in previous/ by
// scripts/check-class), and the table of twins: the parts of classreport that compare runs
// and submissions.
#pragma once

#include "messages.h"
#include "render.h"

#include <map>
#include <string>
#include <vector>

namespace changes {

// A submission's summary as a run left it: its mark, each part's state ("exo1 seen" ->
// "passed"), and its first part that did not pass ("exo1 seen" and its state), "" for none.
struct State {
    std::string total;
    std::map<std::string, std::string> parts;
    std::string first, firstState;
    // Notes part `key` in `state`, in the order of the parts.
    void Note(const std::string& key, const std::string& state);
};
using States = std::map<std::string, State>;

// The states of a summary from its class.tsv and marks.tsv.
States Read(const std::string& classTsv, const std::string& marksTsv);

struct Change {
    std::string kind;                 // new, changed, unchanged
    std::string was;                  // the mark before, when it changed
    std::vector<std::string> en, shown;  // each change, in English and in the pages' language
};
// From `before` (null: a new submission) to `now`; `exercises`, the parts' order.
Change Compare(const State* before, const State& now, const std::vector<std::string>& exercises, messages::Lang lang);

// The section of index.html for twins.tsv, for its template: the pairs and the words.
mstch::map TwinsData(const std::string& twinsTsv, messages::Lang lang);

}  // namespace changes
