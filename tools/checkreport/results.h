// What the checker knows about one test after a run: gathered from ctest's JUnit file, the
// GoogleTest XML file of each test process and the records the test harness wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "messages.h"
#include "record.h"
#include "text.h"

namespace checkreport {

using Probe = record::ProbeRow;
using Picture = record::ImageRow;
using Run = record::RunRow;
using Finding = record::FindingRow;
using Skip = record::SkipRow;

// Expected and observed call lists around their first difference.
struct CallDiff {
    std::string what;
    long first = 0;  // index of the first difference
    long expectedCount = 0, observedCount = 0;
    std::vector<std::pair<long, std::string>> expected, observed;
};

// The lengths of the longest common runs of a difference's two call windows: [i][j] for the
// expected calls from i and the observed ones from j, on which both the sentence and the
// page's table align the two lists.
std::vector<std::vector<int>> CommonRuns(const CallDiff& d);

struct Test {
    std::string ctestName, gtestName;
    std::string exercise = "?", level = "?", behaviour = "?";
    std::string result;   // passed, failed, skipped, missing, unselected
    std::string message;  // one line, in English: the first sentence of a failure, a skip's reason
    std::string messageId;  // the id of that sentence in the table of messages, for programs
    std::vector<std::string> failures;  // GoogleTest's failure messages, for the suite's developers only
    std::vector<Finding> findings;      // the failures in the lab's words, in order
    std::vector<Finding> checks;        // the failed checks, their values for the report to word (record::checkId)
    std::string cause;  // what the program did, when it explains a failure: run.crash, run.nowindow...
    double seconds = 0;
    std::string output;  // the test's console output, for failures without a GoogleTest file
    std::string record;  // record folder, relative to the report folder ("" if none)
    std::vector<Probe> probes;
    std::vector<Picture> pictures;
    std::vector<CallDiff> calls;
    std::vector<Run> runs;
    // Why it did not run: the skip row of its record; when it has none, "skip.text" with
    // GoogleTest's message as its text, or "skip.not-run".
    Skip skip;
    // The sentences that say why the test failed, in the report's language, merged: the
    // first of each kind with "and N more like it".
    std::vector<std::string> Sentences(messages::Lang lang) const;
    // The first of them, without "and N more like it": what tests failing for one cause share.
    std::string Headline(messages::Lang lang) const;
    // The failures as findings: those the test said, else those its records give.
    std::vector<Finding> Causes() const;
    // The message in the reader's language, on one line: the first sentence of a failure, the
    // reason of a skip.
    std::string Message(messages::Lang lang) const;
};

struct Options {
    std::string report;    // the report folder
    std::string junit;     // ctest's JUnit file
    std::string gtestDir;  // GoogleTest XML files
    std::string programs;  // the folder checked, for the page's title
    std::vector<std::string> selected, missing;
    std::vector<std::string> unbuilt;  // of the missing, those handed in whose build gave no program
    std::vector<std::string> linked;   // of the missing, links out of the folder, not run
    bool sandboxed = true;  // false: someone else's programs ran without the sandbox
    double testTimeout = 300;
    int shown = 5;  // failures listed on the terminal
    messages::Lang lang = messages::Lang::En;
};

std::vector<Test> Collect(const Options& o, std::vector<std::string>& warnings);
void WriteTsv(const std::string& path, const std::vector<Test>& tests, messages::Lang lang);
void WriteHtml(const std::string& path, const Options& o, const std::vector<Test>& tests);
// Text for the terminal: UTF-8, or Latin-1 where the locale's character set is not UTF-8.
std::string ForTerminal(const std::string& utf8);
void PrintSummary(const Options& o, const std::vector<Test>& tests);

// Text made safe for one line of a TSV file or a terminal: no tabs or newlines, bytes that are
// not UTF-8 written as \xNN.
std::string OneLine(const std::string& s, size_t limit = 300);
using text::Html;
using text::ReadFile;
using text::Split;
using text::ValidUtf8;
std::string LevelTitle(const std::string& level, messages::Lang lang);
// A frame's number from its file name ("3" for "1-frame-3.png"), or the name itself.
std::string FrameOf(const std::string& file);
// The same in the reader's words: "3", or "2 of the session" for a session's second grab.
std::string FrameInWords(const std::string& file, messages::Lang lang);
// A probe's colour field in words: "(255, 0, 0)", "one of (..) or (..)", "anything but (..)".
std::string Colours(const std::string& field, messages::Lang lang);
// A GL call as a reader knows it: enums by name ("glMatrixMode GL_PROJECTION").
std::string CallInWords(const std::string& call);
// A message without the test's temporary folders: "frame-3.png" for "/tmp/gx42-test-.../frame-3.png".
std::string WithoutTemporaryFolders(const std::string& message);

}  // namespace checkreport
