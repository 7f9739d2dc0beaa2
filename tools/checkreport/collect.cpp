// Gathers the results of one check: ctest's JUnit file says which tests ran and how their
// processes ended; each test's GoogleTest file gives its failure and skip messages; the records
// of the harness give its classification, the probed pixels, the call lists and the runs of
// the programs.

#include "results.h"
#include "xml.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace checkreport {

std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> r;
    size_t b = 0;
    for (;;) {
        const size_t e = s.find(sep, b);
        r.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos)
            return r;
        b = e + 1;
    }
}

std::string ValidUtf8(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; k++)
            ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (ok && (c >= 0x20 || c == '\n' || c == '\t')) {
            r.append(s, i, n);
            i += n;
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
            i++;
        }
    }
    return r;
}

std::string OneLine(const std::string& s, size_t limit)
{
    std::string r;
    bool space = false;
    for (char c : ValidUtf8(s)) {
        if (c == '\n' || c == '\t' || c == '\r' || c == ' ') {
            space = !r.empty();
            continue;
        }
        if (space)
            r += ' ';
        space = false;
        r += c;
    }
    if (r.size() > limit) {
        size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(r[cut]) >> 6) == 2)
            cut--;
        r = r.substr(0, cut) + "...";
    }
    return r;
}

std::string WithoutTemporaryFolders(const std::string& message)
{
    static const std::regex temporary(R"(/tmp/gx42-test-[^ /]+/(dir-[^ /]+/)?)");
    return std::regex_replace(message, temporary, "");
}

std::string LevelTitle(const std::string& level)
{
    if (level == "seen")
        return "What a user sees and does";
    if (level == "drawn")
        return "How it is drawn";
    return "Not classified";
}

namespace {

std::string RecordId(const std::string& gtestName)
{
    std::string r = gtestName;
    std::replace(r.begin(), r.end(), '/', '-');
    return r;
}

// "file:line\nmessage": GoogleTest puts the place of a failure on the first line.
std::string WithoutPlace(const std::string& m)
{
    const size_t nl = m.find('\n');
    if (nl != std::string::npos && m.rfind(':', nl) != std::string::npos) {
        const std::string first = m.substr(0, nl);
        if (std::regex_match(first, std::regex(R"(.*:[0-9]+)")))
            return m.substr(nl + 1);
    }
    return m;
}

std::map<std::string, std::string> KeyValues(const std::string& path)
{
    std::map<std::string, std::string> r;
    for (const std::string& l : Split(ReadFile(path), '\n')) {
        const size_t t = l.find('\t');
        if (t != std::string::npos)
            r[l.substr(0, t)] = l.substr(t + 1);
    }
    return r;
}

std::vector<std::vector<std::string>> Rows(const std::string& path)
{
    std::vector<std::vector<std::string>> r;
    for (const std::string& l : Split(ReadFile(path), '\n'))
        if (!l.empty())
            r.push_back(Split(l, '\t'));
    return r;
}

// The harness escapes what a program printed as C does: \n, \t, \\, \xNN.
std::string Unescape(const std::string& s)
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

void ReadRecord(const Options& o, Test& t)
{
    const std::string rel = "records/" + RecordId(t.gtestName);
    const std::string dir = o.report + "/" + rel;
    if (!fs::is_directory(dir))
        return;
    t.record = rel;
    const auto kv = KeyValues(dir + "/test.tsv");
    if (kv.count("exercise"))
        t.exercise = kv.at("exercise");
    if (kv.count("level"))
        t.level = kv.at("level");
    if (kv.count("behaviour"))
        t.behaviour = kv.at("behaviour");
    for (const auto& r : Rows(dir + "/probes.tsv")) {
        if (r.size() < 8)
            continue;
        Probe p;
        p.image = r[0];
        p.x = std::atoi(r[1].c_str());
        p.y = std::atoi(r[2].c_str());
        p.expected = r[3];
        p.observed = r[4];
        p.tolerance = std::atoi(r[5].c_str());
        p.what = r[6];
        p.passed = r[7] == "1";
        p.radius = r.size() > 8 ? std::atoi(r[8].c_str()) : 0;
        t.probes.push_back(p);
    }
    for (const auto& r : Rows(dir + "/images.tsv")) {
        if (r.size() < 4)
            continue;
        Picture p;
        p.file = r[0];
        p.w = std::atoi(r[1].c_str());
        p.h = std::atoi(r[2].c_str());
        p.uniform = r[3] == "-" ? "" : r[3];
        t.pictures.push_back(p);
    }
    for (const auto& r : Rows(dir + "/calls.tsv")) {
        if (r[0] == "diff" && r.size() >= 5) {
            CallDiff d;
            d.what = r[1];
            d.first = std::atol(r[2].c_str());
            d.expectedCount = std::atol(r[3].c_str());
            d.observedCount = std::atol(r[4].c_str());
            t.calls.push_back(d);
        } else if ((r[0] == "e" || r[0] == "o") && r.size() >= 3 && !t.calls.empty()) {
            auto& list = r[0] == "e" ? t.calls.back().expected : t.calls.back().observed;
            list.push_back({std::atol(r[1].c_str()), r[2]});
        }
    }
    for (const auto& r : Rows(dir + "/runs.tsv")) {
        if (r.size() < 9)
            continue;
        Run run;
        run.program = r[0];
        run.ended = r[1];
        run.code = std::atoi(r[2].c_str());
        run.frames = r[3];
        run.seconds = std::atof(r[4].c_str());
        run.outBytes = std::atol(r[5].c_str());
        run.errBytes = std::atol(r[6].c_str());
        run.out = Unescape(r[7]);
        run.err = Unescape(r[8]);
        t.runs.push_back(run);
    }
}

struct GtestCase {
    std::string result;  // completed, skipped
    std::vector<std::string> failures;
    std::string skipped;
    std::map<std::string, std::string> properties;
};

void ReadGtestFiles(const std::string& dir, std::map<std::string, GtestCase>& cases,
                    std::vector<std::string>& warnings)
{
    std::error_code e;
    if (!fs::is_directory(dir, e))
        return;
    for (const auto& f : fs::recursive_directory_iterator(dir, e)) {
        if (!f.is_regular_file() || f.path().extension() != ".xml")
            continue;
        std::string why;
        auto root = xml::Parse(ReadFile(f.path().string()), &why);
        if (!root) {
            warnings.push_back("unreadable GoogleTest file " + f.path().string() + ": " + why);
            continue;
        }
        for (const xml::Element* suite : root->Children("testsuite"))
            for (const xml::Element* c : suite->Children("testcase")) {
                GtestCase g;
                g.result = c->Attribute("result");
                for (const xml::Element* x : c->Children("failure"))
                    g.failures.push_back(WithoutPlace(x->text.empty() ? x->Attribute("message") : x->text));
                if (const xml::Element* s = c->Child("skipped"))
                    g.skipped = WithoutPlace(s->text.empty() ? s->Attribute("message") : s->text);
                if (const xml::Element* ps = c->Child("properties"))
                    for (const xml::Element* p : ps->Children("property"))
                        g.properties[p->Attribute("name")] = p->Attribute("value");
                for (const auto& [k, v] : c->attributes)
                    if (k != "name" && k != "status" && k != "result" && k != "time" &&
                        k != "timestamp" && k != "classname" && k != "file" && k != "line")
                        g.properties[k] = v;  // older GoogleTest writes properties as attributes
                cases[suite->Attribute("name") + "." + c->Attribute("name")] = g;
            }
    }
}

// The skip message in a test's console output: the lines after "file:line: Skipped".
std::string SkipFromOutput(const std::string& out)
{
    const size_t s = out.find(": Skipped\n");
    if (s == std::string::npos)
        return "";
    const size_t b = s + 10;
    const size_t e = out.find("[  SKIPPED ]", b);
    return out.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

std::string SignalName(int s)
{
    switch (s) {
    case 4: return "SIGILL";
    case 5: return "SIGTRAP";
    case 6: return "SIGABRT";
    case 7: return "SIGBUS";
    case 8: return "SIGFPE";
    case 9: return "SIGKILL";
    case 11: return "SIGSEGV";
    case 13: return "SIGPIPE";
    case 15: return "SIGTERM";
    default: return "signal " + std::to_string(s);
    }
}

std::string Printed(const Run& r)
{
    std::string p;
    if (r.outBytes == 0 && r.errBytes == 0)
        return "it printed nothing";
    if (r.outBytes)
        p += "standard output (" + std::to_string(r.outBytes) + " bytes): \"" + OneLine(r.out, 120) + "\"";
    if (r.errBytes)
        p += std::string(p.empty() ? "" : "; ") + "standard error (" + std::to_string(r.errBytes) +
             " bytes): \"" + OneLine(r.err, 120) + "\"";
    return "it printed on " + p;
}

// What the programs of a failed test did that explains the failure better than the check's
// own message: a crash, a hang, no window, a blank frame.
std::string Diagnose(const Test& t)
{
    for (const Run& r : t.runs) {
        if (r.ended == "signal" && r.code != 9 && r.code != 15)
            return r.program + " crashed (" + SignalName(r.code) + ")" +
                   (r.frames == "0" ? " before its first frame" : "") + "; " + Printed(r);
        if (r.ended == "hung")
            return r.program + " hung: " +
                   (r.frames == "0" ? "no window and no frame" : "it did not end") + " within " +
                   std::to_string(static_cast<int>(r.seconds + 0.5)) + " s, so it was killed; " +
                   Printed(r);
    }
    bool frameless = false;
    for (const std::string& f : t.failures)
        frameless = frameless || f.find("frame") != std::string::npos ||
                    f.find("window") != std::string::npos || f.find(".png") != std::string::npos;
    // The exercises end with status 0 only when told to, after a frame; with another status
    // before a frame only on a bad picture or with no display, which the check's own message
    // explains better unless it is about the frames.
    for (const Run& r : t.runs)
        if (r.frames == "0" && r.ended == "exited" && (r.code == 0 || frameless))
            return r.program + " ended with status " + std::to_string(r.code) +
                   " without opening its window; " + Printed(r);
    for (const Picture& p : t.pictures)
        for (const Probe& pr : t.probes)
            if (!pr.passed && pr.image == p.file && !p.uniform.empty())
                return (t.runs.empty() ? std::string("the program") : t.runs.front().program) +
                       " drew nothing: every pixel of its frame " + p.file + " is (" + p.uniform + ")";
    return "";
}

// The first failure, shortened for one line: a probe's or a call list's own message rather
// than GoogleTest's frame around it, and frames named without their temporary folder.
std::string FirstFailure(const Test& t)
{
    if (t.failures.empty())
        return "";
    std::string s = t.failures.front();
    static const std::regex assertion(R"(^Value of: [^\n]*\n *Actual: false \(([\s\S]*?)\)\nExpected: true)");
    std::smatch m;
    if (std::regex_search(s, m, assertion))
        s = m[1];
    return WithoutTemporaryFolders(s);
}

}  // namespace

std::vector<Test> Collect(const Options& o, std::vector<std::string>& warnings)
{
    std::vector<Test> tests;
    std::string why;
    auto junit = xml::Parse(ReadFile(o.junit), &why);
    if (!junit) {
        warnings.push_back("cannot read " + o.junit + ": " + why);
        return tests;
    }
    std::map<std::string, GtestCase> gtest;
    ReadGtestFiles(o.gtestDir, gtest, warnings);

    std::vector<const xml::Element*> cases;
    if (junit->name == "testcase")
        cases.push_back(junit.get());
    junit->FindAll("testcase", cases);
    const std::regex filter(R"(Note: Google Test filter = ([^\n]*))");
    const std::regex exo("exo[1-9]");
    for (const xml::Element* c : cases) {
        Test t;
        t.ctestName = c->Attribute("name");
        t.seconds = std::atof(c->Attribute("time").c_str());
        if (const xml::Element* out = c->Child("system-out"))
            t.output = out->text;
        std::smatch m;
        t.gtestName = std::regex_search(t.output, m, filter) ? std::string(m[1]) : t.ctestName;
        ReadRecord(o, t);

        const std::string status = c->Attribute("status");
        auto g = gtest.find(t.gtestName);
        std::string skip;
        if (g != gtest.end()) {
            const auto& p = g->second.properties;
            if (t.exercise == "?" && p.count("exercise"))
                t.exercise = p.at("exercise");
            if (t.level == "?" && p.count("level"))
                t.level = p.at("level");
            if (t.behaviour == "?" && p.count("behaviour"))
                t.behaviour = p.at("behaviour");
            t.failures = g->second.failures;
            if (g->second.result == "skipped")
                skip = g->second.skipped;
        } else if (status == "notrun") {
            skip = SkipFromOutput(t.output);
        }
        if (t.exercise == "?" && std::regex_search(t.ctestName, m, exo))
            t.exercise = m[0];

        if (status == "fail") {
            t.result = "failed";
            if (g == gtest.end()) {
                // No GoogleTest file: the test process itself did not end normally.
                const bool late = t.seconds >= 0.97 * o.testTimeout;
                std::string tail = t.output;
                if (tail.size() > 2000)
                    tail = tail.substr(tail.size() - 2000);
                t.failures.push_back(
                    late ? "the test did not finish within " +
                               std::to_string(static_cast<int>(o.testTimeout)) + " s and was stopped"
                         : "the test process ended abnormally; its last output:\n" + tail);
            } else if (t.failures.empty()) {
                t.failures.push_back("the test process failed after its checks passed");
            }
            t.diagnosis = Diagnose(t);
            const std::string first = FirstFailure(t);
            t.message = OneLine(t.diagnosis.empty() ? first : t.diagnosis);
        } else if (status == "notrun" || (g != gtest.end() && g->second.result == "skipped")) {
            const std::string s = OneLine(skip);
            if (s.rfind("not selected", 0) == 0)
                t.result = "unselected";
            else if (s.rfind("missing program", 0) == 0)
                t.result = "missing";
            else
                t.result = "skipped";
            t.message = s.empty() ? "not run" : s;
        } else {
            t.result = "passed";
        }
        tests.push_back(std::move(t));
    }
    // A selected program that is not in the folder has no test that ran, only skipped ones;
    // an exercise with no test at all still gets its row.
    return tests;
}

}  // namespace checkreport
