// The feedback a teacher hands back to one student: a page that opens from disk with nothing
// else (its pictures inside it) and its plain-text twin, for a course site's comment box. Both
// say the student's name, the mark and each part's, and what did not work in the lab's words.
#pragma once

#include "messages.h"

#include <string>
#include <vector>

namespace feedback {

// The student a submission's folder names. A course site's "download all" names each folder
// "Full Name_123456_assignsubmission_file_": the name, and the participant's id; any other
// folder name is the name, with no id.
struct Student {
    std::string name, id;
};
Student FromFolder(const std::string& folder);

struct PartLine {
    std::string exercise, level, state;  // state: as class.tsv says it
    int passed = 0, all = 0;             // tests
    double mark = 0, weight = 0;
};

struct Failure {
    std::string exercise, level, behaviour;  // behaviour: "" for a whole exercise
    std::string message;                     // in the page's language, one line
    int tests = 1;
    std::vector<std::string> pictures;       // PNG files' bytes
};

struct Page {
    Student student;
    double total = 0, max = 0;
    std::vector<PartLine> parts;
    std::vector<Failure> failures;
    int picturesLeftOut = 0;  // over the size limit: in the full report only
};

std::string Html(const Page& p, messages::Lang lang);
std::string Text(const Page& p, messages::Lang lang);
// A mark as the language writes it: "17.50", "17,50".
std::string Mark(double v, messages::Lang lang);

}  // namespace feedback
