// The record a test leaves for scripts/check's report: one folder per test, one TSV file per
// kind of row. The harness writes these rows and checkreport reads them, both through the
// structs and functions below, so that a column is named once and kept in one order.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace record {

// Files inside a test's record folder.
inline constexpr const char* testFile = "test.tsv";          // key TAB value
inline constexpr const char* probeFile = "probes.tsv";       // ProbeRow
inline constexpr const char* imageFile = "images.tsv";       // ImageRow
inline constexpr const char* callFile = "calls.tsv";         // CallDiffRow, then its CallRow
inline constexpr const char* runFile = "runs.tsv";           // RunRow
inline constexpr const char* findingFile = "findings.tsv";   // FindingRow
inline constexpr const char* phaseFile = "phases.tsv";       // PhaseRow
inline constexpr const char* skipFile = "skip.tsv";          // SkipRow
// A test not run because its program never showed a frame skips with this message (SkipRow);
// the test of the behaviour below runs anyway, and fails, saying why. `notStarted` is the
// start of its English, which classreport also knows it by in results.tsv.
inline constexpr const char* notStartedId = "skip.notstarted";
inline constexpr const char* notStarted = "did not start: ";
inline constexpr const char* startBehaviour = "runs and closes";

// A field on one line of a TSV file: \n, \t, \\ and \xNN for other bytes that are not
// printable ASCII, so that any bytes a program printed survive unchanged.
inline std::string Escape(const std::string& s, size_t limit = std::string::npos)
{
    std::string r;
    char b[8];
    for (size_t i = 0; i < s.size() && i < limit; i++) {
        const unsigned char c = s[i];
        if (c == '\n')
            r += "\\n";
        else if (c == '\t')
            r += "\\t";
        else if (c == '\\')
            r += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        } else
            r += static_cast<char>(c);
    }
    return r;
}

inline std::string Unescape(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            r += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'n')
            r += '\n';
        else if (c == 't')
            r += '\t';
        else if (c == 'x' && i + 2 < s.size()) {
            r += static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else
            r += c;
    }
    return r;
}

inline std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> r;
    size_t b = 0;
    for (;;) {
        const size_t e = line.find('\t', b);
        r.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos)
            return r;
        b = e + 1;
    }
}

inline std::string Join(const std::vector<std::string>& fields)
{
    std::string r;
    for (size_t i = 0; i < fields.size(); i++)
        r += (i ? "\t" : "") + Escape(fields[i]);
    return r + "\n";
}

inline int Int(const std::string& s) { return std::atoi(s.c_str()); }
inline long Long(const std::string& s) { return std::atol(s.c_str()); }

// What a test checks, one "key TAB value" line each; written as the test starts, so that a
// test stopped by its time limit is still known (scripts/check reads `exercise` too, for its
// progress).
struct TestRow {
    std::string exercise, level, behaviour;
    std::string programs;  // the programs it runs, separated by spaces
    bool own = false;      // it tests the project's own sources or builds

    std::string Write() const
    {
        return "exercise\t" + Escape(exercise) + "\nlevel\t" + Escape(level) + "\nbehaviour\t" + Escape(behaviour) +
               "\nprograms\t" + Escape(programs) + "\nown\t" + (own ? "1" : "0") + "\n";
    }
    // Reads the lines of a test file; keys it does not hold keep their value.
    void Read(const std::string& text)
    {
        size_t b = 0;
        while (b < text.size()) {
            size_t e = text.find('\n', b);
            if (e == std::string::npos)
                e = text.size();
            const std::vector<std::string> f = Fields(text.substr(b, e - b));
            b = e + 1;
            if (f.size() < 2)
                continue;
            const std::string v = Unescape(f[1]);
            if (f[0] == "exercise")
                exercise = v;
            else if (f[0] == "level")
                level = v;
            else if (f[0] == "behaviour")
                behaviour = v;
            else if (f[0] == "programs")
                programs = v;
            else if (f[0] == "own")
                own = v == "1";
        }
    }
};

// One pixel probe: `expected` is a colour "r,g,b", or "one of C C", or "none of C C".
struct ProbeRow {
    std::string image;  // file name inside the record folder (or of the frame, when not copied)
    int x = 0, y = 0;
    std::string expected, observed;  // observed: "r,g,b" or "outside"
    int tolerance = 0;
    std::string what;
    bool passed = true;
    int radius = 0;  // 0: that pixel; r: some pixel within r of it

    std::string Write() const
    {
        return Join({image, std::to_string(x), std::to_string(y), expected, observed, std::to_string(tolerance),
                     what, passed ? "1" : "0", std::to_string(radius)});
    }
    static bool Read(const std::vector<std::string>& f, ProbeRow& p)
    {
        if (f.size() < 9)
            return false;
        p.image = Unescape(f[0]);
        p.x = Int(f[1]);
        p.y = Int(f[2]);
        p.expected = Unescape(f[3]);
        p.observed = Unescape(f[4]);
        p.tolerance = Int(f[5]);
        p.what = Unescape(f[6]);
        p.passed = f[7] == "1";
        p.radius = Int(f[8]);
        return true;
    }
};

// A frame or picture copied into the record folder.
struct ImageRow {
    std::string file;  // inside the record folder
    int w = 0, h = 0;
    std::string uniform;  // "r,g,b" when every pixel has that colour, else ""
    std::string source;   // where it was taken from

    std::string Write() const
    {
        return Join({file, std::to_string(w), std::to_string(h), uniform.empty() ? "-" : uniform, source});
    }
    static bool Read(const std::vector<std::string>& f, ImageRow& p)
    {
        if (f.size() < 4)
            return false;
        p.file = Unescape(f[0]);
        p.w = Int(f[1]);
        p.h = Int(f[2]);
        p.uniform = f[3] == "-" ? "" : Unescape(f[3]);
        p.source = f.size() > 4 ? Unescape(f[4]) : "";
        return true;
    }
};

// Two call lists around their first difference: a "diff" row, then "e" (expected) and "o"
// (observed) rows with their index in the list.
struct CallDiffRow {
    std::string what;
    long first = 0, expectedCount = 0, observedCount = 0;

    std::string Write() const
    {
        return Join({"diff", what, std::to_string(first), std::to_string(expectedCount), std::to_string(observedCount)});
    }
};
struct CallRow {
    bool expected = true;
    long index = 0;
    std::string call;

    std::string Write() const { return Join({expected ? "e" : "o", std::to_string(index), call}); }
};

// One run of a program during a test.
struct RunRow {
    std::string program;
    std::string ended;   // exited, signal, hung (killed by the harness), stopped (by the test)
    int code = 0;        // exit status or signal number
    std::string frames;  // "1": drew a frame, "0": none, "-": not watched
    double seconds = 0;
    long outBytes = 0, errBytes = 0;
    std::string out, err;  // the heads of what it printed

    std::string Write() const
    {
        char s[32];
        std::snprintf(s, sizeof s, "%.1f", seconds);
        return Join({program, ended, std::to_string(code), frames, s, std::to_string(outBytes),
                     std::to_string(errBytes), out, err});
    }
    static bool Read(const std::vector<std::string>& f, RunRow& r)
    {
        if (f.size() < 9)
            return false;
        r.program = Unescape(f[0]);
        r.ended = f[1];
        r.code = Int(f[2]);
        r.frames = f[3];
        r.seconds = std::atof(f[4].c_str());
        r.outBytes = Long(f[5]);
        r.errBytes = Long(f[6]);
        r.out = Unescape(f[7]);
        r.err = Unescape(f[8]);
        return true;
    }
};

// One failure of a test, written by the harness as it happens. `id` is a message of the table
// (messages.h) with its values, or "check": a check of the program's value against the lab's,
// whose values the report words (prog, lab, relation, name, note; text: both are texts). A
// value may be a phrase of the table (messages::Phrase), said in the reader's language.
inline constexpr const char* checkId = "check";
struct FindingRow {
    std::string id;
    std::vector<std::pair<std::string, std::string>> values;
    std::string level{}, behaviour{};  // of the test, as it classified itself
    std::vector<std::string> where{};  // the scoped places, innermost first
    std::string subject{};             // "probe", "calls": said by that record's own rows
    std::string dev{};                 // GoogleTest's message, for the suite's developers only

    std::string Get(const std::string& key) const
    {
        for (const auto& [k, v] : values)
            if (k == key)
                return v;
        return "";
    }
    // id, level, behaviour, subject, dev, the number of places, the places, then name value ...
    std::string Write() const
    {
        std::vector<std::string> f{id, level, behaviour, subject, dev, std::to_string(where.size())};
        f.insert(f.end(), where.begin(), where.end());
        for (const auto& [k, v] : values) {
            f.push_back(k);
            f.push_back(v);
        }
        return Join(f);
    }
    static bool Read(const std::vector<std::string>& f, FindingRow& r)
    {
        if (f.size() < 6 || f[0].empty())
            return false;
        r.id = Unescape(f[0]);
        r.level = Unescape(f[1]);
        r.behaviour = Unescape(f[2]);
        r.subject = Unescape(f[3]);
        r.dev = Unescape(f[4]);
        const size_t n = static_cast<size_t>(Long(f[5]));
        size_t i = 6;
        for (; i < f.size() && r.where.size() < n; i++)
            r.where.push_back(Unescape(f[i]));
        for (; i + 1 < f.size(); i += 2)
            r.values.push_back({Unescape(f[i]), Unescape(f[i + 1])});
        return true;
    }
};

// Why a test did not run, written by the harness before it skips: a message of the table
// (messages.h) with its values. The report takes the test's result from the id alone:
// "skip.unselected" (an exercise not asked for), "skip.missing" (its program is not in the
// folder checked), any other a skip; GoogleTest's message of the skip is for developers only.
inline constexpr const char* unselectedId = "skip.unselected";
inline constexpr const char* missingId = "skip.missing";
struct SkipRow {
    std::string id;
    std::vector<std::pair<std::string, std::string>> values;

    // id, then name value ...
    std::string Write() const
    {
        std::vector<std::string> f{id};
        for (const auto& [k, v] : values) {
            f.push_back(k);
            f.push_back(v);
        }
        return Join(f);
    }
    static bool Read(const std::vector<std::string>& f, SkipRow& r)
    {
        if (f.empty() || f[0].empty())
            return false;
        r.id = Unescape(f[0]);
        r.values.clear();
        for (size_t i = 1; i + 1 < f.size(); i += 2)
            r.values.push_back({Unescape(f[i]), Unescape(f[i + 1])});
        return true;
    }
};

// Where a test's wall time went, one row per phase: the spans of a phase hold no time of
// another (a frame decoded while a session's frame is waited for is "png", not "frame-wait"),
// so the phases of a test add up to its process's time. The harness's names, in its order
// (internal.h's Phase); scripts/phase-times reads them.
inline constexpr const char* phases[] = {
    "process",        // the test process's start (its fork) to its first statement
    "x-server",       // an X server taken (a shared one made fresh, or its own started) and the connection to it
    "start-check",    // whether a program starts at all: the answer kept, or waited for from another test
    "run-kept",       // a run with no input that another test of the check made: waited for and copied
    "program-start",  // a program's start until its first frame (a session's: its window)
    "program-run",    // a program after its first frame until it ends (an unwatched run: all of it)
    "frame-wait",     // a session's frame asked for and waited for
    "input",          // key, pointer and window events sent and synced
    "png",            // frames and pictures read and decoded
    "trace",          // the grabber's call log read and parsed
    "program-end",    // a session's program closed or stopped, until it ends
    "record",         // the test's record written
    "x-server-stop",  // its own X server's end, after the process's last test (a shared one runs on)
    "rest",           // the remainder: the test's own checks, GoogleTest, the harness's set-up
};
inline constexpr size_t phaseCount = sizeof phases / sizeof *phases;

struct PhaseRow {
    std::string phase;
    long count = 0;  // its spans
    double seconds = 0;

    std::string Write() const
    {
        char s[32];
        std::snprintf(s, sizeof s, "%.6f", seconds);
        return Join({phase, std::to_string(count), s});
    }
    static bool Read(const std::vector<std::string>& f, PhaseRow& r)
    {
        if (f.size() < 3)
            return false;
        r.phase = Unescape(f[0]);
        r.count = Long(f[1]);
        r.seconds = std::atof(f[2].c_str());
        return true;
    }
};

}  // namespace record
