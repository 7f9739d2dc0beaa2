// Gathers the results of one check: ctest's JUnit file says which tests ran and how their
// processes ended; each test's GoogleTest file gives its skip message, and its failure messages
// for the suite's developers only; the records of the harness give its classification, its
// failures as rows, the probed pixels, the call lists and the runs of the programs.

#include "results.h"

#include "glenums.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

namespace checkreport {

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

std::string LevelTitle(const std::string& level, messages::Lang lang)
{
    if (level == "seen")
        return messages::Word("page.seen", lang);
    if (level == "drawn")
        return messages::Word("page.drawn", lang);
    return messages::Word("page.other", lang);
}

std::string FrameOf(const std::string& file)
{
    // "frame-3.png", as copied into the record "1-frame-3.png"; a session's grab is named
    // after its request, "request-2.png".
    static const std::regex frame(R"(^([0-9]+-)?frame-([0-9]+)\.png$)"), request(R"(^([0-9]+-)?request-([0-9]+)\.png$)");
    std::smatch m;
    if (std::regex_search(file, m, frame))
        return m[2];
    if (std::regex_search(file, m, request))
        return "request " + std::string(m[2]);
    return file;
}

std::string FrameInWords(const std::string& file, messages::Lang lang)
{
    const std::string f = FrameOf(file);
    return f.rfind("request ", 0) == 0 ? messages::Say("frame.request", {{"n", f.substr(8)}}, lang) : f;
}

std::string Colours(const std::string& field, messages::Lang lang)
{
    if (field == "outside")
        return messages::Word("colour.outside", lang);
    std::string list;
    std::string kind = "colour.one";
    for (const std::string& w : Split(field, ' ')) {
        if (w == "one")
            kind = "colour.one-of";
        if (w == "none")
            kind = "colour.none-of";
        if (w.find(',') == std::string::npos)
            continue;
        std::string c = w;
        for (size_t i = 0; (i = c.find(',', i)) != std::string::npos; i += 2)
            c.replace(i, 1, ", ");
        list += (list.empty() ? "" : messages::Word("colour.or", lang)) + "(" + c + ")";
    }
    if (kind == "colour.one")
        return list.empty() ? field : list;
    return messages::Say(kind, {{"c", list}}, lang);
}

namespace {

// The names a report gives the enums of the calls, whatever the call and argument: the lab's
// words, one for each number (0x4000 is GL_LIGHT0 here, not GL_COLOR_BUFFER_BIT). Their numbers
// come from the registry (glenums.h, written from gl.xml).
const std::map<unsigned, const char*>& Enums()
{
    static const std::map<unsigned, const char*> names = [] {
        std::map<unsigned, const char*> m;
        for (const char* n : {
            "GL_LINES", "GL_TRIANGLES", "GL_QUADS", "GL_POLYGON", "GL_FRONT", "GL_BACK",
            "GL_FRONT_AND_BACK", "GL_CULL_FACE", "GL_LIGHTING", "GL_COLOR_MATERIAL", "GL_DEPTH_TEST",
            "GL_NORMALIZE", "GL_BLEND", "GL_PERSPECTIVE_CORRECTION_HINT", "GL_POINT_SMOOTH_HINT",
            "GL_LINE_SMOOTH_HINT", "GL_POLYGON_SMOOTH_HINT", "GL_FOG_HINT", "GL_TEXTURE_2D", "GL_DONT_CARE",
            "GL_FASTEST", "GL_NICEST", "GL_AMBIENT", "GL_DIFFUSE", "GL_SPECULAR", "GL_POSITION",
            "GL_COMPILE", "GL_COMPILE_AND_EXECUTE", "GL_UNSIGNED_BYTE", "GL_EMISSION",
            "GL_AMBIENT_AND_DIFFUSE", "GL_MODELVIEW", "GL_PROJECTION", "GL_TEXTURE", "GL_RGB", "GL_RGBA",
            "GL_FLAT", "GL_SMOOTH", "GL_NEAREST", "GL_LINEAR", "GL_TEXTURE_MAG_FILTER",
            "GL_TEXTURE_MIN_FILTER", "GL_TEXTURE_WRAP_S", "GL_TEXTURE_WRAP_T", "GL_CLAMP", "GL_REPEAT",
            "GL_LIGHT0", "GL_LIGHT1"})
            m[glenums::Value(n)] = n;
        return m;
    }();
    return names;
}

std::string Bits(unsigned v, const std::vector<std::pair<unsigned, const char*>>& bits, const char* zero)
{
    std::string r;
    for (const auto& [b, n] : bits)
        if (v & b) {
            r += (r.empty() ? "" : " | ") + std::string(n);
            v &= ~b;
        }
    if (v)
        r += (r.empty() ? "" : " | ") + std::to_string(v);
    return r.empty() ? zero : r;
}

// GL's bits of these names, with their values from the registry.
std::vector<std::pair<unsigned, const char*>> GlBits(std::initializer_list<const char*> names)
{
    std::vector<std::pair<unsigned, const char*>> bits;
    for (const char* n : names)
        bits.emplace_back(glenums::Value(n), n);
    return bits;
}

}  // namespace

// Whether the grabber logs a call's numbers as floats (9 digits): the calls of GL that take
// floats, named with an f ("glVertex3f", "glLightfv"), and glClearColor.
bool FloatArguments(const std::string& name)
{
    if (name == "glClearColor")
        return true;
    if (name.rfind("gl", 0) != 0 || name.rfind("glu", 0) == 0 || name.rfind("glut", 0) == 0)
        return false;
    const std::string tail = name.size() > 2 && name.compare(name.size() - 2, 2, "fv") == 0 ? "fv" : name.substr(name.size() - 1);
    return tail == "f" || tail == "fv";
}

std::string CallInWords(const std::string& call)
{
    std::vector<std::string> w = Split(call, ' ');
    if (w.empty())
        return call;
    const std::string& name = w[0];
    for (size_t i = 1; i < w.size(); i++) {
        const std::string& a = w[i];
        if (name == "glClear") {
            const unsigned v = std::strtoul(a.c_str(), nullptr, 0);
            w[i] = Bits(v, GlBits({"GL_COLOR_BUFFER_BIT", "GL_DEPTH_BUFFER_BIT", "GL_STENCIL_BUFFER_BIT", "GL_ACCUM_BUFFER_BIT"}), "0");
        } else if (name == "glutInitDisplayMode" && i == 1) {
            const unsigned v = std::strtoul(a.c_str(), nullptr, 0);
            w[i] = Bits(v, {{2, "GLUT_DOUBLE"}, {16, "GLUT_DEPTH"}, {32, "GLUT_STENCIL"}, {1, "GLUT_INDEX"}, {8, "GLUT_ALPHA"}}, "GLUT_RGB");
            if (w[i] != "GLUT_RGB" && !(v & 1))
                w[i] = "GLUT_RGB | " + w[i];
        } else if (!a.empty() && a.find_first_not_of("0123456789.-e+") == std::string::npos) {
            // Each value as the program passed it, in the shortest digits that give it back:
            // 0.05, not 0.050000000000000003; a float (logged with 9 digits) as a float, 0.9,
            // not 0.899999976.
            char* end = nullptr;
            const double v = std::strtod(a.c_str(), &end);
            if (end && *end == 0 && end != a.c_str())
                w[i] = FloatArguments(name) ? text::ShortestFloat(static_cast<float>(v)) : text::Shortest(v);
        } else if (a.rfind("0x", 0) == 0 && name.rfind("gl", 0) == 0) {
            const auto e = Enums().find(std::strtoul(a.c_str(), nullptr, 16));
            if (e != Enums().end())
                w[i] = e->second;
        }
    }
    std::string r;
    for (const std::string& x : w)
        r += (r.empty() ? "" : " ") + x;
    return r;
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
    // GoogleTest's place of an exception thrown in the test body.
    if (nl != std::string::npos && m.compare(0, nl, "unknown file") == 0)
        return m.substr(nl + 1);
    if (nl != std::string::npos && m.rfind(':', nl) != std::string::npos) {
        const std::string first = m.substr(0, nl);
        if (std::regex_match(first, std::regex(R"(.*:[0-9]+)")))
            return m.substr(nl + 1);
    }
    return m;
}

std::vector<std::vector<std::string>> Rows(const std::string& path)
{
    std::vector<std::vector<std::string>> r;
    for (const std::string& l : Split(ReadFile(path), '\n'))
        if (!l.empty())
            r.push_back(record::Fields(l));
    return r;
}

void ReadRecord(const Options& o, Test& t)
{
    const std::string rel = "records/" + RecordId(t.gtestName);
    const std::string dir = o.report + "/" + rel;
    if (!fs::is_directory(dir))
        return;
    t.record = rel;
    record::TestRow about;
    about.exercise = t.exercise;
    about.level = t.level;
    about.behaviour = t.behaviour;
    about.Read(ReadFile(dir + "/" + record::testFile));
    t.exercise = about.exercise;
    t.level = about.level;
    t.behaviour = about.behaviour;
    for (const auto& r : Rows(dir + "/" + record::probeFile))
        if (Probe p; Probe::Read(r, p))
            t.probes.push_back(p);
    for (const auto& r : Rows(dir + "/" + record::imageFile))
        if (Picture p; Picture::Read(r, p))
            t.pictures.push_back(p);
    for (const auto& r : Rows(dir + "/" + record::callFile)) {
        if (r[0] == "diff" && r.size() >= 5) {
            CallDiff d;
            d.what = record::Unescape(r[1]);
            d.first = record::Long(r[2]);
            d.expectedCount = record::Long(r[3]);
            d.observedCount = record::Long(r[4]);
            t.calls.push_back(d);
        } else if ((r[0] == "e" || r[0] == "o") && r.size() >= 3 && !t.calls.empty()) {
            auto& list = r[0] == "e" ? t.calls.back().expected : t.calls.back().observed;
            list.push_back({record::Long(r[1]), record::Unescape(r[2])});
        }
    }
    for (const auto& r : Rows(dir + "/" + record::runFile))
        if (Run run; Run::Read(r, run))
            t.runs.push_back(run);
    for (const auto& r : Rows(dir + "/" + record::findingFile))
        if (Finding f; Finding::Read(r, f))
            (f.id == record::checkId ? t.checks : t.findings).push_back(f);
    for (const auto& r : Rows(dir + "/" + record::skipFile))
        if (Skip s; Skip::Read(r, s))
            t.skip = s;
}

struct GtestCase {
    std::string result;  // completed, skipped
    std::vector<std::string> failures;
    std::string skipped;
    std::map<std::string, std::string> properties;
};

std::string Text(const pugi::xml_node& n)
{
    std::string t = n.text().get();
    return t.empty() ? n.attribute("message").value() : t;
}

void ReadGtestFiles(const std::string& dir, std::map<std::string, GtestCase>& cases,
                    std::vector<std::string>& warnings)
{
    std::error_code e;
    if (!fs::is_directory(dir, e))
        return;
    for (const auto& f : fs::recursive_directory_iterator(dir, e)) {
        if (!f.is_regular_file() || f.path().extension() != ".xml")
            continue;
        pugi::xml_document doc;
        const pugi::xml_parse_result ok = doc.load_file(f.path().c_str());
        if (!ok) {
            warnings.push_back("unreadable GoogleTest file " + f.path().string() + ": " + ok.description());
            continue;
        }
        for (const pugi::xml_node suite : doc.child("testsuites").children("testsuite"))
            for (const pugi::xml_node c : suite.children("testcase")) {
                GtestCase g;
                g.result = c.attribute("result").value();
                for (const pugi::xml_node x : c.children("failure"))
                    g.failures.push_back(WithoutPlace(Text(x)));
                if (const pugi::xml_node s = c.child("skipped"))
                    g.skipped = WithoutPlace(Text(s));
                for (const pugi::xml_node p : c.child("properties").children("property"))
                    g.properties[p.attribute("name").value()] = p.attribute("value").value();
                for (const pugi::xml_attribute a : c.attributes()) {
                    const std::string k = a.name();
                    if (k != "name" && k != "status" && k != "result" && k != "time" && k != "timestamp" &&
                        k != "classname" && k != "file" && k != "line")
                        g.properties[k] = a.value();  // older GoogleTest writes properties as attributes
                }
                cases[std::string(suite.attribute("name").value()) + "." + c.attribute("name").value()] = g;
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

// Whether a failed check is about the frames or the window, by its own words: its note, its
// places and the expression it checked.
bool AboutFrames(const Finding& f)
{
    std::string all = f.Get("note") + '\n' + f.Get("expression");
    for (const std::string& w : f.where)
        all += '\n' + w;
    return all.find("frame") != std::string::npos || all.find("window") != std::string::npos ||
           all.find(".png") != std::string::npos;
}

std::string Head(const std::string& s, size_t n)
{
    std::string r = s.substr(0, n);
    for (char& c : r)
        if (c == '\n')
            c = ' ';
    while (!r.empty() && r.back() == ' ')
        r.pop_back();
    return r + (s.size() > n ? "..." : "");
}

// What a run printed, as values of the "printed" sentences.
Finding Printed(const Run& r)
{
    if (r.outBytes == 0 && r.errBytes == 0)
        return {"printed.nothing", {}};
    if (r.outBytes == 0)
        return {"printed.err", {{"n", std::to_string(r.errBytes)}, {"text_bytes", Head(r.err, 120)}}};
    Finding f{"printed.out", {{"n", std::to_string(r.outBytes)}, {"text_bytes", Head(r.out, 120)}}};
    if (r.errBytes)
        f.values.insert(f.values.end(), {{"err", "1"}, {"errn", std::to_string(r.errBytes)}, {"err_bytes", Head(r.err, 120)}});
    return f;
}

// What the programs of a failed test did that explains the failure better than the check's
// own message: a crash, a hang, no window, a blank frame. The sentence's values hold the
// run's printed output as a nested sentence, "printed_said".
Finding Diagnose(const Test& t)
{
    auto With = [](Finding f, const Run& r) {
        const Finding p = Printed(r);
        f.values.push_back({"printed_id", p.id});
        for (const auto& v : p.values)
            f.values.push_back({"p_" + v.first, v.second});
        return f;
    };
    for (const Run& r : t.runs) {
        if (r.ended == "signal" && r.code != 9 && r.code != 15)
            return With({"run.crash", {{"program", r.program}, {"signal", SignalName(r.code)}, {"before", r.frames == "0" ? "1" : ""}}}, r);
        if (r.ended == "hung")
            return With({r.frames == "0" ? "run.hang.nowindow" : "run.hang",
                         {{"program", r.program}, {"seconds", std::to_string(static_cast<int>(r.seconds + 0.5))}}},
                        r);
    }
    // A session whose program ended by itself, with a status of its own, before a frame the
    // test asked for: the harness says so in a phrase of the table (session.ended).
    bool ended = false;
    for (const Finding& f : t.checks)
        for (const std::string& id : messages::PhraseIds(f.Get("note")))
            ended = ended || id == "session.ended";
    for (const Run& r : t.runs)
        if (ended && r.ended == "exited" && r.frames == "1" && r.code != 0)
            return With({"run.ended", {{"program", r.program}, {"code", std::to_string(r.code)}}}, r);
    bool frameless = false;
    for (const Finding& f : t.checks)
        frameless = frameless || f.subject == "probe" || AboutFrames(f);
    // The exercises end with status 0 only when told to, after a frame; with another status
    // before a frame only on a bad picture or with no display, which the check's own message
    // explains better unless it is about the frames.
    for (const Run& r : t.runs)
        if (r.frames == "0" && r.ended == "exited" && (r.code == 0 || frameless))
            return With({"run.nowindow", {{"program", r.program}, {"code", std::to_string(r.code)}}}, r);
    for (const Picture& p : t.pictures)
        for (const Probe& pr : t.probes)
            if (!pr.passed && pr.image == p.file && !p.uniform.empty()) {
                std::string c = p.uniform;
                for (size_t i = 0; (i = c.find(',', i)) != std::string::npos; i += 2)
                    c.replace(i, 1, ", ");
                return {"frame.blank", {{"program", t.runs.empty() ? std::string("@program.any") : t.runs.front().program},
                                        {"frame", FrameOf(p.file)},
                                        {"colour", c}}};
            }
    return {};
}

// A failed check, from its row: where (its places), the program's value and the lab's, and
// the test's own note.
Finding FromCheck(const Test& t, const Finding& c)
{
    std::string where;
    for (const std::string& w : c.where)
        where += (where.empty() ? "" : ", ") + w;
    std::string prog = c.Get("prog"), lab = c.Get("lab"), note = c.Get("note"), relation = c.Get("relation");
    std::string name = c.Get("name");
    if (!name.empty() && name[0] != '@')
        name = "`" + name + "`";
    const bool stopped = c.Get("stopped") == "1";  // by an exception: what happened, no values compared
    const bool texts = c.Get("text") == "1";
    if (relation == "near")  // said by the test's note
        prog = lab = relation = name = "";
    note = WithoutTemporaryFolders(note);
    Finding f;
    f.values = {{"behaviour", c.behaviour.empty() ? t.behaviour : c.behaviour}, {"where", where}};
    const std::string a = prog, b = lab;
    if (texts && (a.find('\n') != std::string::npos || b.find('\n') != std::string::npos)) {
        // Two texts: the first line that differs, and both texts for the report to show.
        size_t line = 1, start = 0, i = 0;
        for (; i < a.size() && i < b.size() && a[i] == b[i]; i++)
            if (a[i] == '\n') {
                line++;
                start = i + 1;
            }
        auto LineAt = [start](const std::string& s) {
            const size_t e = s.find('\n', start);
            return start >= s.size() ? std::string() : s.substr(start, e == std::string::npos ? std::string::npos : e - start);
        };
        f.id = "check.text";
        f.values.insert(f.values.end(), {{"line", std::to_string(line)}, {"lab_bytes", LineAt(b)}, {"prog_bytes", LineAt(a)},
                                         {"lab_text", b}, {"prog_text", a}});
        // What the lab asks of that text, in the table's words: which stream it is, say.
        note = WithoutTemporaryFolders(note);
        if (note.find("{{") != std::string::npos)
            f.values.push_back({"note_bytes", note});
        return f;
    }
    if (texts) {
        prog = "\"" + a + "\"";
        lab = "\"" + b + "\"";
    }
    if (stopped) {
        f.id = note.empty() ? "check.plain" : "check.note";
        if (!note.empty())
            f.values.push_back({"note_bytes", note.size() > 2000 ? Head(note, 300) : note});
    } else if (!prog.empty() && prog.size() + lab.size() < 400) {
        f.id = "check.values";
        f.values.push_back({"relation", relation});
        f.values.insert(f.values.end(), {{"name", name}, {"prog_bytes", Head(prog, 160)}, {"lab_bytes", Head(lab, 160)}, {"note", note}, {"note_bytes", note}});
    } else if (!note.empty()) {
        // A test's note in words of the table says what the lab asks; any other is shown as
        // it is.
        f.id = note.find("{{") != std::string::npos ? "check.asks" : "check.note";
        f.values.push_back({"note_bytes", note.size() > 2000 ? Head(note, 300) : note});
    } else {
        f.id = "check.plain";
    }
    return f;
}

// A probe that failed, as a sentence.
Finding FromProbe(const Probe& p)
{
    return {p.radius > 0 ? "probe.near" : "probe",
            {{"what", p.what}, {"x", std::to_string(p.x)}, {"y", std::to_string(p.y)},
             {"frame", FrameOf(p.image)}, {"expected_colour", p.expected}, {"observed_colour", p.observed}}};
}

// The first difference of two call lists, as a sentence: calls the program added, calls it
// left out, or a call made otherwise (aligned on the longest common run of the two windows).
Finding FromCalls(const CallDiff& d)
{
    const auto& a = d.expected;
    const auto& b = d.observed;
    const std::vector<std::vector<int>> lcs = CommonRuns(d);
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size() && a[i].second == b[j].second) {
        i++;
        j++;
    }
    const std::string e = i < a.size() ? a[i].second : "", o = j < b.size() ? b[j].second : "";
    const std::string index = std::to_string(i < a.size() ? a[i].first : d.first);
    const std::string en = e.substr(0, e.find(' ')), on = o.substr(0, o.find(' '));
    if (!e.empty() && !o.empty() && en != on && en.size() == on.size() &&
        en.substr(0, en.size() - 1) == on.substr(0, on.size() - 1))  // glRotatef for glRotated
        return {"calls.variant", {{"what", d.what}, {"expected", en}, {"observed", on}}};
    // Calls only the program made, before the lab's list goes on.
    std::string added;
    size_t k = j;
    while (k < b.size() && i < a.size() && lcs[i][k + 1] == lcs[i][j] && lcs[i][j] > 0 && b[k].second != a[i].second) {
        added += (added.empty() ? "" : ", ") + CallInWords(b[k].second);
        k++;
    }
    if (!added.empty() && k < b.size() && b[k].second == a[i].second)
        return {"calls.added", {{"what", d.what}, {"index", index}, {"expected", CallInWords(e)}, {"observed", added}}};
    // Calls of the lab's list the program left out.
    std::string missing;
    k = i;
    while (k < a.size() && j < b.size() && lcs[k + 1][j] == lcs[i][j] && lcs[i][j] > 0 && a[k].second != b[j].second) {
        missing += (missing.empty() ? "" : ", ") + CallInWords(a[k].second);
        k++;
    }
    if (!missing.empty() && k < a.size() && a[k].second == b[j].second)
        return {"calls.missing", {{"what", d.what}, {"index", index}, {"expected", missing}}};
    Finding f{"calls", {{"what", d.what}, {"index", index}, {"expected", CallInWords(e)}, {"observed", CallInWords(o)}}};
    if (o.empty())
        f.id = "calls.end";
    else if (e.empty())
        f.id = "calls.extra";
    return f;
}

}  // namespace

std::vector<Finding> Test::Causes() const
{
    // Which findings say the test's failures: those the test said in words, else the ones
    // that the records and GoogleTest's messages give.
    std::vector<Finding> all;
    const Finding d = Diagnose(*this);
    const bool said = !findings.empty();
    if (!d.id.empty() && (!said || d.id != "run.nowindow"))
        all.push_back(d);
    // A frame without the viewpoint's calls makes every value read from it wrong: the
    // values are not said beside it.
    const bool noView = std::any_of(findings.begin(), findings.end(), [](const Finding& f) { return f.id == "frame.noview"; });
    for (const Finding& f : findings)
        if (!noView || f.id.rfind("key.", 0) != 0)
            all.push_back(f);
    if (!said && d.id.empty()) {
        for (const CallDiff& c : calls)
            all.push_back(FromCalls(c));
        for (const Probe& p : probes)
            if (!p.passed)
                all.push_back(FromProbe(p));
        // The failed checks that are not a probe or a call list, which their rows say.
        for (const Finding& c : checks)
            if (c.subject.empty())
                all.push_back(FromCheck(*this, c));
        if (all.empty() && !checks.empty())
            all.push_back(FromCheck(*this, checks.front()));
    }
    return all;
}

namespace {

// A finding in words: its nested sentences (a diagnosis, what was printed) and colours in
// the reader's language.
std::string Render(const Finding& f, messages::Lang lang)
{
    messages::Values v = f.values;
    messages::Values nested;
    std::string nestedId;
    for (auto& [k, x] : v) {
        if (k == "expected_colour" || k == "observed_colour")
            x = Colours(x, lang);
        if (k == "behaviour" && messages::Known("behaviour." + x))
            x = "@behaviour." + x;  // a word, which {Behaviour} begins a sentence with
        // Two numbers GoogleTest compared, in the reader's way of writing them.
        if (f.id == "check.values" && (k == "prog_bytes" || k == "lab_bytes"))
            x = messages::Number(x, lang);
        if (k == "frame" && x.rfind("request ", 0) == 0)  // a session's grab, by its number
            x = messages::Say("frame.request", {{"n", x.substr(8)}}, lang);
        if (k == "printed_id" || k == "diagnosis_id")
            nestedId = x;
        if (k.rfind("p_", 0) == 0 || k.rfind("d_", 0) == 0)
            nested.push_back({k.substr(2), x});
    }
    messages::Values more;
    for (const auto& [k, x] : v) {
        if (k == "expected_colour")
            more.push_back({"expected", x});
        if (k == "observed_colour")
            more.push_back({"observed", x});
    }
    v.insert(v.end(), more.begin(), more.end());
    if (f.id == "help.writes") {
        v.push_back({"noprog", f.Get("prog").empty() ? "1" : ""});
        v.push_back({"nolab", f.Get("lab").empty() ? "1" : ""});
    }
    if (f.id == "help" || f.id == "check.text") {
        v.push_back({"nolab", f.Get("lab_bytes").empty() ? "1" : ""});
        v.push_back({"noprog", f.Get("prog_bytes").empty() ? "1" : ""});
    }
    if (!nestedId.empty()) {
        // Said once, in the reader's language, and put in as it is: what a program printed is
        // never read for the table's words.
        const std::string said = messages::Say(nestedId, nested, lang);
        const std::string key = f.id == "picture" ? "diagnosis_said" : "printed_said";
        bool set = false;
        for (auto& [k, x] : v)
            if (k == key) {
                x = said;
                set = true;
            }
        if (!set)
            v.push_back({key, said});
    }
    return messages::Say(f.id, v, lang);
}

}  // namespace

std::string Test::Headline(messages::Lang lang) const
{
    const std::vector<Finding> all = Causes();
    return all.empty() ? "" : Render(all.front(), lang);
}

std::vector<std::string> Test::Sentences(messages::Lang lang) const
{
    const std::vector<Finding> all = Causes();
    // One cause, one sentence: findings of the same message and the same "what" are merged,
    // the first kept with its values.
    std::vector<std::string> out;
    std::vector<std::pair<std::string, int>> kinds;  // kind, count
    std::vector<size_t> first;
    for (const Finding& f : all) {
        // A key's checks that fail because of a call of the wrong name are one cause.
        const std::string variant = f.Get("variant");
        std::string kind = f.id + "|" + f.Get("what") + "|" + f.Get("cube") + "|" + (variant.empty() ? f.Get("key") : variant) +
                           "|" + f.Get("file") + "|" + f.Get("behaviour") + "|" + f.Get("note") + "|" + f.Get("name");
        if (f.id == "probe" || f.id == "probe.near") {
            // The points a test names with one phrase are one cause, wherever they lie.
            const std::string phrase = messages::PhraseId(f.Get("what"));
            kind = "probe|" + (phrase.empty() ? f.Get("what").substr(0, f.Get("what").find(' ')) : phrase);
        }
        if (f.id == "picture")  // several faces with one mistake: one cause
            kind = "picture|" + f.Get("diagnosis_id") + "|" + f.Get("d_other");
        auto k = std::find_if(kinds.begin(), kinds.end(), [&](const auto& x) { return x.first == kind; });
        if (k != kinds.end()) {
            k->second++;
            continue;
        }
        kinds.push_back({kind, 1});
        out.push_back(Render(f, lang));
    }
    for (size_t i = 0; i < kinds.size(); i++)
        if (kinds[i].second > 1) {
            const bool point = kinds[i].first.rfind("probe|", 0) == 0;
            const int n = kinds[i].second - 1;
            out[i] += " " + messages::Say(point ? (n == 1 ? "more.point" : "more.points") : "more", {{"n", std::to_string(n)}}, lang);
        }
    return out;
}

std::string Test::Message(messages::Lang lang) const
{
    if (result == "failed")
        return OneLine(Headline(lang));
    if (result == "passed")
        return "";
    return OneLine(messages::Say(skip.id, skip.values, lang));
}

std::vector<Test> Collect(const Options& o, std::vector<std::string>& warnings)
{
    std::vector<Test> tests;
    pugi::xml_document junit;
    const pugi::xml_parse_result ok = junit.load_file(o.junit.c_str());
    if (!ok) {
        warnings.push_back("cannot read " + o.junit + ": " + ok.description());
        return tests;
    }
    std::map<std::string, GtestCase> gtest;
    ReadGtestFiles(o.gtestDir, gtest, warnings);

    const std::regex filter(R"(Note: Google Test filter = ([^\n]*))");
    const std::regex exo("exo[1-9][0-9]*");
    for (const pugi::xpath_node& x : junit.select_nodes("//testcase")) {
        const pugi::xml_node c = x.node();
        Test t;
        t.ctestName = c.attribute("name").value();
        t.seconds = c.attribute("time").as_double();
        t.output = c.child("system-out").text().get();
        std::smatch m;
        t.gtestName = std::regex_search(t.output, m, filter) ? std::string(m[1]) : t.ctestName;
        ReadRecord(o, t);

        const std::string status = c.attribute("status").value();
        auto g = gtest.find(t.gtestName);
        std::string gtestSkip;  // GoogleTest's message of a skip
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
                gtestSkip = g->second.skipped;
        } else if (status == "notrun") {
            gtestSkip = SkipFromOutput(t.output);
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
                t.findings.push_back(late ? Finding{"test.timeout", {{"seconds", std::to_string(static_cast<int>(o.testTimeout))}}}
                                          : Finding{"test.abnormal", {}});
                t.failures.push_back(late ? "the test did not finish within " +
                                                std::to_string(static_cast<int>(o.testTimeout)) + " s and was stopped"
                                          : "the test process ended abnormally; its last output:\n" + tail);
            } else if (t.failures.empty()) {
                t.findings.push_back({"test.after", {}});
                t.failures.push_back("the test process failed after its checks passed");
            }
            t.cause = Diagnose(t).id;
            t.message = OneLine(t.Headline(messages::Lang::En));
            const std::vector<Finding> causes = t.Causes();
            t.messageId = causes.empty() ? "" : causes.front().id;
        } else if (status == "notrun" || (g != gtest.end() && g->second.result == "skipped")) {
            // No skip row: the test process ended before its first statement, or the tree
            // writes no records. GoogleTest's message is then said as it is, never read.
            if (t.skip.id.empty())
                t.skip = gtestSkip.empty() ? Skip{"skip.not-run", {}} : Skip{"skip.text", {{"text", OneLine(gtestSkip)}}};
            t.result = t.skip.id == record::unselectedId ? "unselected" : t.skip.id == record::missingId ? "missing" : "skipped";
            t.message = t.Message(messages::Lang::En);
            t.messageId = t.skip.id;
        } else {
            t.result = "passed";
        }
        tests.push_back(std::move(t));
    }
    return tests;
}

std::vector<std::vector<int>> CommonRuns(const CallDiff& d)
{
    const auto& a = d.expected;
    const auto& b = d.observed;
    std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            lcs[i][j] = a[i].second == b[j].second ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    return lcs;
}

}  // namespace checkreport
