// What the checker knows about one test after a run: gathered from ctest's JUnit file, the
// GoogleTest XML file of each test process and the records the test harness wrote.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace checkreport {

// One pixel probe as the harness recorded it: "expected" is a colour "r,g,b" or a short
// description of what was allowed ("not 0,0,0").
struct Probe {
    std::string image;  // file name inside the test's record folder
    int x = 0, y = 0;
    std::string expected, observed, what;
    int tolerance = 0;
    int radius = 0;  // 0: that pixel; r: some pixel within r of it
    bool passed = true;
};

struct Picture {
    std::string file;  // inside the test's record folder
    int w = 0, h = 0;
    std::string uniform;  // "r,g,b" when every pixel has that colour, else empty
};

// Expected and observed call lists around their first difference.
struct CallDiff {
    std::string what;
    long first = 0;  // index of the first difference
    long expectedCount = 0, observedCount = 0;
    std::vector<std::pair<long, std::string>> expected, observed;
};

// One run of a program during a test.
struct Run {
    std::string program;
    std::string ended;  // exited, signal, hung, stopped
    int code = 0;       // exit status or signal number
    std::string frames; // "1": drew a frame, "0": none, "-": not watched
    double seconds = 0;
    long outBytes = 0, errBytes = 0;
    std::string out, err;  // escaped heads
};

struct Test {
    std::string ctestName, gtestName;
    std::string exercise = "?", level = "?", behaviour = "?";
    std::string result;   // passed, failed, skipped, missing, unselected
    std::string message;  // one line
    std::vector<std::string> failures;  // full failure messages
    std::string diagnosis;              // what the program did, when it explains a failure
    double seconds = 0;
    std::string output;  // the test's console output, for failures without a GoogleTest file
    std::string record;  // record folder, relative to the report folder ("" if none)
    std::vector<Probe> probes;
    std::vector<Picture> pictures;
    std::vector<CallDiff> calls;
    std::vector<Run> runs;
};

struct Options {
    std::string report;    // the report folder
    std::string junit;     // ctest's JUnit file
    std::string gtestDir;  // GoogleTest XML files
    std::string programs;  // the folder checked, for the page's title
    std::vector<std::string> selected, missing;
    double testTimeout = 300;
    int shown = 5;  // failures listed on the terminal
};

std::vector<Test> Collect(const Options& o, std::vector<std::string>& warnings);
void WriteTsv(const std::string& path, const std::vector<Test>& tests);
void WriteHtml(const std::string& path, const Options& o, const std::vector<Test>& tests);
void PrintSummary(const Options& o, const std::vector<Test>& tests);

// Text made safe for one line of a TSV file or a terminal: no tabs or newlines, bytes that are
// not UTF-8 written as \xNN.
std::string OneLine(const std::string& s, size_t limit = 300);
std::string ValidUtf8(const std::string& s);
std::string ReadFile(const std::string& path);
std::vector<std::string> Split(const std::string& s, char sep);
std::string LevelTitle(const std::string& level);
// A message without the test's temporary folders: "frame-3.png" for "/tmp/gx42-test-.../frame-3.png".
std::string WithoutTemporaryFolders(const std::string& message);

}  // namespace checkreport
