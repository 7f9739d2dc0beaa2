// The three outputs of a check: results.tsv for programs, index.html for people, and the short
// table on the terminal. The page's markup is in templates/: what is here gathers its data.

#include "record.h"
#include "results.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "render.h"

namespace checkreport {

// The templates of templates/, built into the program.
const std::map<std::string, std::string>& TemplateSources();

namespace {

std::string Render(const std::string& name, const mstch::node& data)
{
    return templates::Render(TemplateSources(), name, data);
}

const char* const levels[] = {"seen", "drawn"};

bool Listed(const Test& t)
{
    return t.result != "unselected";
}

// A test of the project's own sources or builds, which cannot run on a folder of programs:
// not counted as skipped, only listed.
bool OwnOnly(const Test& t)
{
    return t.result == "skipped" && (t.messageId == "skip.own-sources" || t.messageId == "skip.own-build");
}

// The exercises in their order, then any others the tests named ("?" for unclassified ones).
std::vector<std::string> Exercises(const Options& o, const std::vector<Test>& tests)
{
    std::vector<std::string> r = o.selected;
    for (const Test& t : tests)
        if (Listed(t) && std::find(r.begin(), r.end(), t.exercise) == r.end())
            r.push_back(t.exercise);
    return r;
}

bool Missing(const Options& o, const std::string& exo)
{
    return std::find(o.missing.begin(), o.missing.end(), exo) != o.missing.end();
}

// Handed in, but its build gave no program: said as such, never as missing.
bool Unbuilt(const Options& o, const std::string& exo)
{
    return std::find(o.unbuilt.begin(), o.unbuilt.end(), exo) != o.unbuilt.end();
}

// Handed in as a link out of the folder, which the sandbox does not show: not run, said as such.
bool Linked(const Options& o, const std::string& exo)
{
    return std::find(o.linked.begin(), o.linked.end(), exo) != o.linked.end();
}

// The words of a missing exercise, by how it is missing ("page.missing", ".row", ".text").
std::string MissingWords(const Options& o, const std::string& exo, const char* part = "")
{
    return std::string(Unbuilt(o, exo) ? "page.unbuilt" : Linked(o, exo) ? "page.linked" : "page.missing") + part;
}

struct Counts {
    int passed = 0, failed = 0, skipped = 0, missing = 0;
};

Counts Count(const std::vector<Test>& tests, const std::string& exo, const std::string& level)
{
    Counts c;
    for (const Test& t : tests) {
        if (!Listed(t) || OwnOnly(t) || t.exercise != exo || (!level.empty() && t.level != level))
            continue;
        if (t.result == "passed")
            c.passed++;
        else if (t.result == "failed")
            c.failed++;
        else if (t.result == "missing")
            c.missing++;
        else
            c.skipped++;
    }
    return c;
}

// The first colour "r,g,b" of a probe's field ("255,0,0", "one of 255,0,0 0,255,0",
// "none of 0,0,0") as three numbers.
bool Colour(const std::string& s, int rgb[3])
{
    std::string d;
    for (const std::string& w : Split(s, ' '))
        if (w.find(',') != std::string::npos) {
            d = w;
            break;
        }
    const auto p = Split(d, ',');
    if (p.size() != 3)
        return false;
    for (int i = 0; i < 3; i++) {
        if (p[i].empty() || p[i].find_first_not_of("0123456789") != std::string::npos)
            return false;
        rgb[i] = std::min(255, std::atoi(p[i].c_str()));
    }
    return true;
}

std::string Css(const std::string& s)
{
    int c[3];
    if (!Colour(s, c))
        return "";
    char b[16];
    std::snprintf(b, sizeof b, "#%02x%02x%02x", c[0], c[1], c[2]);
    return b;
}

using messages::Lang;
using messages::Say;
using messages::Word;

// A count and its words: the message `id`, or `id`.one when there is one, in the singular.
std::string SayN(const std::string& id, size_t n, Lang lang)
{
    return n == 1 && messages::Known(id + ".one") ? Word(id + ".one", lang) : Say(id, {{"n", std::to_string(n)}}, lang);
}

// "3 failed", "1 failed": a number and a word of the page, singular where the language has one.
std::string Counted(size_t n, const std::string& id, Lang lang)
{
    return std::to_string(n) + " " + Word(n == 1 && messages::Known(id + ".one") ? id + ".one" : id, lang);
}

int Brightest(const std::string& colour)
{
    int c[3];
    return Colour(colour, c) ? std::max({c[0], c[1], c[2]}) : 255;
}

// A number as a stream writes it ("93", "1.5", "0.333333"): the marks' sizes and places.
std::string Num(double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string Num(int v)
{
    return std::to_string(v);
}

// A table's header cells from a "a|b|c" word, for the template head.
mstch::array Cells(const std::string& id, Lang lang)
{
    mstch::array r;
    for (const std::string& c : Split(Word(id, lang), '|'))
        r.push_back(c);
    return r;
}

// A probe's colour field: its swatches' CSS colours and the field in words.
mstch::map SwatchData(const std::string& colour, const std::string& words)
{
    mstch::array css;
    for (const std::string& w : Split(colour, ' ')) {
        const std::string c = Css(w);
        if (!c.empty())
            css.push_back(c);
    }
    return {{"colours", css}, {"words", words}};
}

// The frames of a test with a failed probe, in the order of its probes.
std::vector<std::string> FailedFrames(const Test& t)
{
    std::vector<std::string> images;
    for (const Probe& p : t.probes)
        if (!p.passed && std::find(images.begin(), images.end(), p.image) == images.end())
            images.push_back(p.image);
    return images;
}

// A frame's probes counted: all of them, the failed ones, those failed where the program drew
// dark, and the box around the failed points.
struct FailedPoints {
    int failed = 0, all = 0, dark = 0;
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
};

FailedPoints CountPoints(const Test& t, const std::string& im)
{
    FailedPoints c;
    for (const Probe& p : t.probes)
        if (p.image == im) {
            c.all++;
            if (!p.passed) {
                c.failed++;
                c.dark += Brightest(p.observed) < 48;
                c.x0 = std::min(c.x0, p.x);
                c.y0 = std::min(c.y0, p.y);
                c.x1 = std::max(c.x1, p.x);
                c.y1 = std::max(c.y1, p.y);
            }
        }
    return c;
}

// A probe's mark on a view drawn at 1/k of its size; `n` counts the failed points marked so far.
mstch::map MarkData(const Probe& p, double k, int& n, Lang lang)
{
    mstch::map m{{"what", messages::Text(p.what, lang)}, {"x", Num(p.x)}, {"y", Num(p.y)},
                 {"passed", p.passed}, {"numbered", false}, {"dot", false}};
    if (p.passed) {
        m["r"] = Num(1.5 * k);
        m["line"] = Num(0.6 * k);
    } else if (++n <= 20) {
        // The lab's colour on the left, the program's on the right, above the
        // point: only for the failed points, where they tell something.
        const std::string e = Css(p.expected), o = Css(p.observed);
        m["numbered"] = true;
        m["n"] = Num(n);
        m["k"] = Num(k);
        m["left"] = Num(p.x - 7 * k);
        m["top"] = Num(p.y - 9 * k);
        m["bottom"] = Num(p.y - 2 * k);
        m["side"] = Num(7 * k);
        m["line"] = Num(0.8 * k);
        m["expected"] = e.empty() ? "none" : e;
        m["observed"] = o.empty() ? "none" : o;
        m["struck"] = p.expected.rfind("none of", 0) == 0;
        m["r"] = Num(12 * k);
        m["ring"] = Num(2.5 * k);
        m["tx"] = Num(p.x + 13 * k);
        m["ty"] = Num(p.y + 14 * k);
        m["font"] = Num(13 * k);
        m["halo"] = Num(3 * k);
    } else {
        m["dot"] = true;
        m["r"] = Num(3 * k);
    }
    return m;
}

// The views of a pictured frame, its probes marked: the frame, then, when it is dark where it
// was probed, the region of the failed points enlarged with its contrast raised.
mstch::array ViewsData(const Test& t, const std::string& im, const Picture& pic, const FailedPoints& c, bool enlarge,
                       Lang lang)
{
    const std::string src = t.record + "/" + pic.file;
    const int pad = 24;
    const int cx = std::max(0, c.x0 - pad), cy = std::max(0, c.y0 - pad);
    const int cw = std::min(pic.w - cx, c.x1 - c.x0 + 2 * pad), ch = std::min(pic.h - cy, c.y1 - c.y0 + 2 * pad);
    const int views = enlarge && cw > 0 && ch > 0 ? 2 : 1;
    mstch::array viewData;
    for (int view = 0; view < views; view++) {
        const bool big = view == 1;
        const double scale = big ? std::min(4.0, 480.0 / std::max(cw, ch)) : 1;
        const double k = big ? 1 / scale : 1;  // marks keep their size on screen
        mstch::array marks;
        int n = 0;
        for (const Probe& p : t.probes)
            if (p.image == im)
                marks.push_back(MarkData(p, k, n, lang));
        viewData.push_back(mstch::map{
            {"big", big},
            {"width", Num(big ? static_cast<int>(cw * scale) : pic.w)},
            {"height", Num(big ? static_cast<int>(ch * scale) : pic.h)},
            {"box", Num(big ? cx : 0) + " " + Num(big ? cy : 0) + " " + Num(big ? cw : pic.w) + " " +
                        Num(big ? ch : pic.h)},
            {"src", src}, {"w", Num(pic.w)}, {"h", Num(pic.h)}, {"marks", marks},
            {"enlarged", Word("page.enlarged", lang)}});
    }
    return viewData;
}

// The rows of a frame's table, its first 20 failed points; `more` tells of the others.
mstch::array PointRows(const Test& t, const std::string& im, int failed, std::string& more, Lang lang)
{
    mstch::array rows;
    int n = 0;
    for (const Probe& p : t.probes) {
        if (p.image != im || p.passed)
            continue;
        if (++n > 20) {
            more = Say("page.more.rows", {{"n", std::to_string(failed - 20)}}, lang);
            break;
        }
        rows.push_back(mstch::map{{"n", Num(n)}, {"what", messages::Text(p.what, lang)}, {"x", Num(p.x)},
                                  {"y", Num(p.y)}, {"radius", p.radius > 0 ? Num(p.radius) : std::string()},
                                  {"expected", SwatchData(p.expected, Colours(p.expected, lang))},
                                  {"observed", SwatchData(p.observed, Colours(p.observed, lang))},
                                  {"tolerance", Num(p.tolerance)}});
    }
    return rows;
}

// A frame with a failed point: its caption, its views and marks (the geometry computed here),
// then the rows of its table.
mstch::map FrameData(const Test& t, const std::string& im, Lang lang)
{
    const Picture* pic = nullptr;
    for (const Picture& p : t.pictures)
        if (p.file == im)
            pic = &p;
    const FailedPoints c = CountPoints(t, im);
    mstch::map image{{"cap", Say(c.failed == 1 ? "page.point" : "page.points",
                                 {{"frame", FrameInWords(im, lang)}, {"failed", std::to_string(c.failed)},
                                  {"all", std::to_string(c.all)}}, lang)},
                     {"pictured", pic && pic->w > 0}, {"cells", Cells("page.point.head", lang)}};
    if (pic && pic->w > 0) {
        const bool enlarge = c.dark * 2 > c.failed || c.failed > 20;
        image["views"] = ViewsData(t, im, *pic, c, enlarge, lang);
        image["dark"] = enlarge ? Word("frame.dark", lang) : std::string();
    }
    std::string more;
    image["rows"] = PointRows(t, im, c.failed, more, lang);
    image["more"] = more;
    return image;
}

// The failed probes of a test, for the template probes: each frame with a failed point.
mstch::array ProbeData(const Test& t, Lang lang)
{
    mstch::array result;
    for (const std::string& im : FailedFrames(t))
        result.push_back(FrameData(t, im, lang));
    return result;
}

// A cell of a call table: the call, or in italics why there is none.
mstch::map CallCell(const std::string& call, const std::string& gap)
{
    return {{"call", call}, {"gap", gap}};
}

// The call differences of a test, for the template calls.
mstch::array CallData(const Test& t, Lang lang)
{
    mstch::array result;
    for (const CallDiff& d : t.calls) {
        // The two windows aligned on their longest common run of calls, so that a call the
        // program added or left out shows as one row, not as every row after it differing.
        const auto& a = d.expected;
        const auto& b = d.observed;
        const std::vector<std::vector<int>> lcs = CommonRuns(d);
        const std::string none = Word("page.calls.none", lang), notAsked = Word("page.calls.not-asked", lang),
                          notCalled = Word("page.calls.not-called", lang);
        mstch::array rows;
        auto Row = [&](const char* cls, const std::string& n, const mstch::map& x, const mstch::map& y) {
            rows.push_back(mstch::map{{"cls", std::string(cls)}, {"n", n}, {"expected", x}, {"observed", y}});
        };
        // A window that ends before its list does is cut there, not ended: the rows stop.
        const bool aCut = !a.empty() && a.back().first + 1 < d.expectedCount;
        const bool bCut = !b.empty() && b.back().first + 1 < d.observedCount;
        size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            if ((i == a.size() && aCut) || (j == b.size() && bCut))
                break;
            if (i < a.size() && j < b.size() && a[i].second == b[j].second) {
                Row("same", std::to_string(a[i].first), CallCell(CallInWords(a[i].second), ""),
                    CallCell(CallInWords(b[j].second), ""));
                i++;
                j++;
            } else if (i < a.size() && j < b.size() && lcs[i + 1][j + 1] == lcs[i][j]) {
                Row(a[i].first == d.first ? "first" : "diff", std::to_string(a[i].first),
                    CallCell(CallInWords(a[i].second), ""), CallCell(CallInWords(b[j].second), ""));
                i++;
                j++;
            } else if (j < b.size() && (i == a.size() || lcs[i][j + 1] >= lcs[i + 1][j])) {
                Row("diff", "+", CallCell("", i == a.size() && !aCut ? none : notAsked), CallCell(CallInWords(b[j].second), ""));
                j++;
            } else {
                Row("diff", std::to_string(a[i].first), CallCell(CallInWords(a[i].second), ""),
                    CallCell("", j == b.size() && !bCut ? none : notCalled));
                i++;
            }
        }
        result.push_back(mstch::map{
            {"cap", Say("page.calls.cap", {{"what", d.what}, {"first", std::to_string(d.first)},
                                           {"expected", std::to_string(d.expectedCount)},
                                           {"observed", std::to_string(d.observedCount)}}, lang)},
            {"cells", Cells("page.calls.head", lang)}, {"rows", rows}, {"unlogged", Word("page.calls.unlogged", lang)}});
    }
    return result;
}

// Two texts line by line, for the template textdiff: the lines alike, and for those that
// differ the lab's and the program's, each cut where the differing characters begin and end.
mstch::map TextDiffData(const std::string& lab, const std::string& prog, Lang lang)
{
    const std::vector<std::string> a = Split(lab, '\n'), b = Split(prog, '\n');
    mstch::array lines;
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++) {
        const bool ha = i < a.size(), hb = i < b.size();
        if (ha && hb && a[i] == b[i]) {
            if (!a[i].empty() || i + 1 < a.size())
                lines.push_back(mstch::map{{"same", true}, {"differ", false}, {"n", std::to_string(i + 1)},
                                           {"text", messages::Readable(a[i])}});
            continue;
        }
        const std::string x = ha ? a[i] : "", y = hb ? b[i] : "";
        size_t pre = 0;
        while (pre < x.size() && pre < y.size() && x[pre] == y[pre])
            pre++;
        size_t suf = 0;
        while (suf < x.size() - pre && suf < y.size() - pre && x[x.size() - 1 - suf] == y[y.size() - 1 - suf])
            suf++;
        auto Marked = [&](const std::string& s, bool present) {
            if (!present)
                return mstch::map{{"present", false}};
            return mstch::map{{"present", true}, {"before", messages::Readable(s.substr(0, pre))},
                              {"marked", messages::Readable(s.substr(pre, s.size() - pre - suf))},
                              {"after", messages::Readable(s.substr(s.size() - suf))}};
        };
        lines.push_back(mstch::map{{"same", false}, {"differ", true}, {"n", std::to_string(i + 1)},
                                   {"lab", Marked(x, ha)}, {"prog", Marked(y, hb)}});
    }
    return {{"lines", lines}, {"labWord", Word("page.help.lab", lang)}, {"progWord", Word("page.help.program", lang)},
            {"missingWord", Word("page.help.missing", lang)}};
}

// The lab's picture and the program's, for the template pictures.
mstch::map PictureData(const Test& t, const Finding& f, Lang lang)
{
    const std::string e = f.Get("expected_image"), o = f.Get("observed_image");
    mstch::node expected = false;
    if (!e.empty())
        expected = mstch::map{{"src", t.record + "/" + e},
                              {"caption", Say("page.picture.expected", {{"file", f.Get("file")}}, lang)}};
    return {{"expected", expected}, {"observed", o.empty() ? std::string() : t.record + "/" + o},
            {"caption", Word(f.Get("observed_note") == "region" ? "page.picture.region" : "page.picture.observed", lang)}};
}

// How each run of the test's program ended, for the template runs; false when none was watched.
mstch::node RunData(const Test& t, Lang lang)
{
    if (t.runs.empty())
        return false;
    mstch::array rows;
    for (const Run& r : t.runs) {
        std::string how = r.ended == "exited" ? "exit status " + std::to_string(r.code)
                          : r.ended == "signal" ? "signal " + std::to_string(r.code)
                          : r.ended == "hung"   ? "hung, killed"
                                                : "stopped by the test";
        rows.push_back(mstch::map{{"program", r.program}, {"how", how},
                                  {"frames", std::string(r.frames == "1" ? "yes" : r.frames == "0" ? "none" : "")},
                                  {"seconds", Num(r.seconds)}, {"out", messages::Readable(r.out)},
                                  {"outCut", r.outBytes > static_cast<long>(r.out.size())},
                                  {"err", messages::Readable(r.err)},
                                  {"errCut", r.errBytes > static_cast<long>(r.err.size())}});
    }
    return mstch::map{{"cap", Say("page.runs", {{"n", std::to_string(t.runs.size())}}, lang)},
                      {"cells", Cells("page.run.head", lang)}, {"rows", rows}};
}

// Texts and pictures already shown for the exercise: shown once, then named.
std::set<std::string> shownOnPage;

// What a reader must see of a failed test, for the template failed: its sentences, then the
// pictures that show them; GoogleTest's own output folded for the suite's developers.
mstch::map FailedData(const Test& t, Lang lang, const std::vector<const Test*>& same = {})
{
    mstch::array said;
    const std::vector<std::string> sentences = t.Sentences(lang);
    for (size_t i = 0; i < sentences.size() && i < 8; i++)
        said.push_back(mstch::map{{"first", i == 0}, {"text", sentences[i]}});
    mstch::node sameData = false;
    if (!same.empty()) {
        std::string names;
        for (const Test* o : same)
            names += (names.empty() ? "" : ", ") + o->ctestName;
        sameData = mstch::map{
            {"summary", Say(same.size() == 1 ? "page.same.test" : "page.same.tests", {{"n", std::to_string(same.size())}}, lang)},
            {"names", names}};
    }
    const std::vector<Finding> causes = t.Causes();
    mstch::array shown;
    std::set<std::string> texts;
    int pairs = 0;
    for (const Finding& f : causes) {
        if (!texts.insert(f.Get("lab_text") + '\0' + f.Get("prog_text") + '\0' + f.Get("expected_image")).second)
            continue;  // the same texts or pictures, from another check of the same test
        mstch::map item{{"above", std::string()}, {"pictures", false}, {"textdiff", false}};
        if ((f.id == "help" || f.id == "check.text") &&
            !shownOnPage.insert(t.exercise + '\0' + f.Get("lab_text") + '\0' + f.Get("prog_text")).second) {
            item["above"] = Word("page.text.above", lang);
            shown.push_back(item);
            continue;
        }
        if (f.id == "picture" && ++pairs <= 3)  // the others say the same
            item["pictures"] = PictureData(t, f, lang);
        if ((f.id == "help" || f.id == "check.text") && !(f.Get("lab_text").empty() && f.Get("prog_text").empty()))
            item["textdiff"] = TextDiffData(f.Get("lab_text"), f.Get("prog_text"), lang);
        shown.push_back(item);
    }
    // When the pictures are named and shown, the probed points only confirm it: folded.
    const bool pictured = std::any_of(causes.begin(), causes.end(), [](const Finding& f) { return f.id == "picture"; });
    const bool folded = pictured && std::any_of(t.probes.begin(), t.probes.end(), [](const Probe& p) { return !p.passed; });
    mstch::array failures;
    for (size_t i = 0; i < t.failures.size() && i < 8; i++)
        failures.push_back(WithoutTemporaryFolders(t.failures[i]));
    return {{"said", said}, {"same", sameData}, {"shown", shown},
            {"folded", folded ? Word("page.points.folded", lang) : std::string()},
            {"images", ProbeData(t, lang)}, {"calls", CallData(t, lang)}, {"name", t.ctestName},
            {"failures", failures},
            {"moreFailures", t.failures.size() > 8 ? std::to_string(t.failures.size() - 8) : std::string()},
            {"runs", RunData(t, lang)}};
}

}  // namespace

void WriteTsv(const std::string& path, const std::vector<Test>& tests, Lang lang)
{
    // The message in the report's language, for the people who read the file; its id in the
    // table of messages, the same in every language, for the programs that read it.
    std::ofstream f(path, std::ios::binary);
    f << "exercise\tlevel\tbehaviour\ttest\tresult\tmessage\tmessage_id\n";
    for (const Test& t : tests)
        if (Listed(t))
            f << OneLine(t.exercise, 40) << '\t' << OneLine(t.level, 20) << '\t' << OneLine(t.behaviour, 80)
              << '\t' << OneLine(t.ctestName, 300) << '\t' << t.result << '\t' << OneLine(t.Message(lang)) << '\t'
              << OneLine(t.messageId, 80) << '\n';
}

namespace {

bool Present(const Options& o, const std::string& exo)
{
    return !Missing(o, exo) && (o.selected.empty() ||
                                std::find(o.selected.begin(), o.selected.end(), exo) != o.selected.end());
}

// What tells one cause of a failed test from another: its first sentence, or, for a text that
// differs, the line that differs and its two versions, which two tests of one behaviour say in
// two sentences (the help text's own, and that of any text that differs).
std::string CauseKey(const Test& t, Lang lang)
{
    const std::vector<Finding> fs = t.Causes();
    if (!fs.empty() && (fs.front().id == "help" || fs.front().id == "check.text"))
        return "text\0" + t.behaviour + '\0' + fs.front().Get("line") + '\0' + fs.front().Get("lab_bytes") + '\0' +
               fs.front().Get("prog_bytes");
    return t.Headline(lang);
}

// A failure that only says the program never showed its window.
bool NoStart(const Test& t)
{
    // A program that ends with the wrong status where the lab asks it to end at once (after
    // a picture it cannot use) opens no window as it should: its status is the fault.
    if (std::any_of(t.findings.begin(), t.findings.end(), [](const Finding& f) { return f.id == "exit"; }))
        return false;
    return t.cause == "run.nowindow" || t.cause == "run.hang.nowindow" ||
           (t.cause == "run.crash" && !t.runs.empty() && t.runs.front().frames == "0");
}

// A test not run because its program never showed a frame, which another test says.
bool NotRun(const Test& t)
{
    return t.result == "skipped" && t.messageId == record::notStartedId;
}

// The causes said once for a whole exercise: a program that never shows its window (the
// tests that fail for that alone), a call of another name than the lab's (glRotatef for
// glRotated), which makes checks fail only because what they read from a frame is misplaced.
struct ExerciseCauses {
    std::vector<const Test*> noStart;  // empty unless said once
    std::string never, variant;        // the sentences, "" when not
};

ExerciseCauses CausesOf(const std::vector<Test>& tests, const std::string& e, Lang lang)
{
    ExerciseCauses c;
    std::vector<const Test*> failed, noStart;
    for (const Test& t : tests)
        if (Listed(t) && t.exercise == e && t.result == "failed") {
            failed.push_back(&t);
            if (NoStart(t))
                noStart.push_back(&t);
        }
    int notRun = 0;
    for (const Test& t : tests)
        notRun += Listed(t) && t.exercise == e && NotRun(t);
    const std::string program = noStart.empty() || noStart.front()->runs.empty() ? e : noStart.front()->runs.front().program;
    if (notRun > 0 && !noStart.empty()) {
        // The tests found it once and did not run the others (the harness's start check).
        c.noStart = noStart;
        c.never = Say("run.notstarted", {{"program", program}, {"n", std::to_string(notRun)}}, lang);
    } else if (noStart.size() >= 2 && noStart.size() * 4 >= failed.size() * 3) {
        c.noStart = noStart;
        c.never = Say("run.never", {{"program", program}, {"n", std::to_string(noStart.size())}}, lang);
    }
    static const std::map<std::string, std::string> lab = {
        {"glRotatef", "glRotated"}, {"glTranslatef", "glTranslated"}, {"glVertex3d", "glVertex3f"}, {"glColor3f", "glColor3d"}};
    std::set<std::string> variants, asked;
    int byVariant = 0;
    for (const Test* t : failed) {
        bool here = false;
        for (const Finding& f : t->Causes()) {
            if (f.id == "calls.variant") {
                variants.insert(f.Get("observed"));
                asked.insert(f.Get("expected"));
                here = true;
            } else if (!f.Get("variant").empty()) {
                // "glRotatef, glTranslatef": each with the lab's call of that name.
                std::string v = f.Get("variant");
                while (!v.empty()) {
                    const size_t a = v.find(", ");
                    const std::string one = v.substr(0, a);
                    v = a == std::string::npos ? "" : v.substr(a + 2);
                    variants.insert(one);
                    if (lab.count(one))
                        asked.insert(lab.at(one));
                }
                here = true;
            }
        }
        byVariant += here;
    }
    auto Join = [](const std::set<std::string>& v) {
        std::string r;
        for (const std::string& x : v)
            r += (r.empty() ? "" : ", ") + x;
        return r;
    };
    if (!variants.empty())
        c.variant = Say("run.variant", {{"program", e}, {"variant", Join(variants)}, {"expected", Join(asked)},
                                        {"n", std::to_string(byVariant)}}, lang);
    return c;
}

}  // namespace

// The exercises missing or not built, listed after their word; false when none.
mstch::node Listing(const char* word, const std::string& list, Lang lang)
{
    if (list.empty())
        return false;
    return mstch::map{{"word", Word(word, lang)}, {"list", list}};
}

// The page's head: its title, time, the counts of the tests of the exercises checked (no
// others), what is missing, and the words the templates use at any depth; the rest is said
// where it is used.
mstch::map PageHead(const Options& o, const std::vector<Test>& tests)
{
    const Lang lang = o.lang;
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&now));
    int passed = 0, failed = 0, skipped = 0;
    for (const Test& t : tests) {
        if (!Listed(t) || OwnOnly(t) || t.result == "missing" || !Present(o, t.exercise))
            continue;
        passed += t.result == "passed";
        failed += t.result == "failed";
        skipped += t.result == "skipped";
    }
    std::string missing, unbuilt, linked;
    for (const auto& m : o.missing)
        (Unbuilt(o, m) ? unbuilt : Linked(o, m) ? linked : missing) += " " + m;
    const mstch::map levelWords{{"passedWord", Word("page.passed", lang)}, {"failedWord", Word("page.failed", lang)},
                                {"skippedWord", Word("page.skipped", lang)}};
    return mstch::map{
        {"lang", std::string(lang == Lang::Fr ? "fr" : "en")},
        {"title", Say("page.title", {{"folder", o.programs}}, lang)},
        {"when", std::string(when)},
        {"passed", Counted(passed, "page.passed", lang)},
        {"failed", Counted(failed, "page.failed", lang)},
        {"skipped", skipped ? Counted(skipped, "page.skipped", lang) : std::string()},
        {"missing", Listing("page.missing", missing, lang)},
        {"unbuilt", Listing("page.unbuilt", unbuilt, lang)},
        {"linked", Listing("page.linked", linked, lang)},
        {"unsandboxed", o.sandboxed ? std::string() : Say("page.unsandboxed", {}, lang)},
        {"exerciseWord", Word("page.exercise", lang)},
        {"seenTitle", LevelTitle("seen", lang)},
        {"drawnTitle", LevelTitle("drawn", lang)},
        {"levels", mstch::array{levelWords, levelWords}},
        {"colon", std::string(lang == Lang::Fr ? " : " : ": ")},
        {"seenAbout", Word("page.seen.about", lang)},
        {"drawnAbout", Word("page.drawn.about", lang)},
        {"devWord", Word("page.developers", lang)}};
}

// A behaviour's failed tests, grouped: tests that fail for one cause, said in the same first
// sentence, are shown once. Those that did not start when none of the exercise's did are
// counted in `stopped`, said once above.
mstch::array CauseGroups(const std::vector<const Test*>& bad, bool never, int& stopped, Lang lang)
{
    std::vector<std::pair<const Test*, std::vector<const Test*>>> groups;
    for (const Test* t : bad) {
        if (never && NoStart(*t)) {
            stopped++;
            continue;
        }
        const std::string first = CauseKey(*t, lang);
        auto g = std::find_if(groups.begin(), groups.end(),
                              [&](const auto& x) { return !first.empty() && CauseKey(*x.first, lang) == first; });
        if (g != groups.end())
            g->second.push_back(t);
        else
            groups.push_back({t, {}});
    }
    mstch::array groupData;
    for (const auto& [t, same] : groups)
        groupData.push_back(FailedData(*t, lang, same));
    return groupData;
}

// Tests listed folded: with their messages, or by name; false when none.
mstch::node Folded(const char* id, const std::vector<const Test*>& list, bool withMessage, Lang lang)
{
    if (list.empty())
        return false;
    mstch::array items;
    for (const Test* t : list)
        items.push_back(mstch::map{{"name", t->ctestName}, {"message", withMessage ? t->Message(lang) : std::string()}});
    return mstch::map{{"summary", SayN(id, list.size(), lang)}, {"items", items}};
}

// The tests of a level's behaviour `b`, sorted by how they ended, for the template; none when
// none of them but those not run (counted in `levelNotRun`, said once for the level). A
// behaviour none of whose tests ran is marked neither way.
std::optional<mstch::map> BehaviourData(const std::vector<const Test*>& here, const std::string& b, bool never, size_t& levelNotRun,
                          Lang lang)
{
    std::vector<const Test*> ok, bad, skip, own, notRun;
    for (const Test* t : here)
        if (t->behaviour == b)
            (t->result == "passed"   ? ok
             : t->result == "failed" ? bad
             : OwnOnly(*t)           ? own
             : never && NotRun(*t)   ? notRun
                                     : skip)
                .push_back(t);
    if (ok.empty() && bad.empty() && skip.empty() && own.empty()) {
        levelNotRun += notRun.size();
        return std::nullopt;
    }
    int stopped = 0;
    const mstch::array groupData = CauseGroups(bad, never, stopped, lang);
    return mstch::map{
        {"name", messages::Behaviour(b, lang)},
        {"markClass", std::string(!bad.empty() ? "bad" : !ok.empty() ? "ok" : "skip")},
        {"badMark", !bad.empty()}, {"okMark", bad.empty() && !ok.empty()}, {"skipMark", bad.empty() && ok.empty()},
        {"stopped", stopped ? SayN("run.never.here", stopped, lang) : std::string()},
        {"notRun", notRun.empty() ? std::string() : SayN("run.notstarted.here", notRun.size(), lang)},
        {"groups", groupData},
        {"skip", Folded("page.skipped.list", skip, true, lang)},
        {"own", Folded("page.own.list", own, false, lang)},
        {"ok", Folded("page.passed.list", ok, false, lang)}};
}

// A level's section of an exercise: its counts and its behaviours, by name; none when it has
// no test listed.
std::optional<mstch::map> SectionData(const std::vector<Test>& tests, const std::string& e, const std::string& l, bool never, Lang lang)
{
    std::vector<const Test*> here;
    for (const Test& t : tests)
        if (Listed(t) && t.exercise == e && t.level == l)
            here.push_back(&t);
    if (here.empty())
        return std::nullopt;
    const Counts c = Count(tests, e, l);
    std::vector<std::string> behaviours;
    for (const Test* t : here)
        if (std::find(behaviours.begin(), behaviours.end(), t->behaviour) == behaviours.end())
            behaviours.push_back(t->behaviour);
    std::sort(behaviours.begin(), behaviours.end());
    size_t levelNotRun = 0;
    mstch::array behaviourData;
    for (const std::string& b : behaviours)
        if (const auto d = BehaviourData(here, b, never, levelNotRun, lang))
            behaviourData.push_back(*d);
    return mstch::map{
        {"title", LevelTitle(l, lang)},
        {"passed", Counted(c.passed, "page.passed", lang)},
        {"failed", c.failed ? Counted(c.failed, "page.failed", lang) : std::string()},
        {"skipped", c.skipped ? Counted(c.skipped, "page.skipped", lang) : std::string()},
        {"behaviours", behaviourData},
        {"levelNotRun", levelNotRun ? SayN("run.notstarted.here", levelNotRun, lang) : std::string()}};
}

// An exercise's part of the page: missing or not built, or its counts at each level, what
// stopped all its tests, and its sections (seen, drawn, then any other level its tests have).
mstch::map ExerciseData(const Options& o, const std::vector<Test>& tests, const std::string& e)
{
    const Lang lang = o.lang;
    mstch::map x{{"name", e}, {"absent", false}, {"counts", mstch::array{}}, {"unbuiltSay", std::string()},
                 {"absentSay", std::string()}, {"never", false}, {"variant", std::string()},
                 {"sections", mstch::array{}}};
    if (Missing(o, e)) {
        x["absent"] = mstch::map{
            {"cls", std::string(Unbuilt(o, e) || Linked(o, e) ? "bad" : "skip")},
            {"text", Say(MissingWords(o, e, ".row"), {{"exercise", e}}, lang)}};
        x[Unbuilt(o, e) ? "unbuiltSay" : "absentSay"] = Say(MissingWords(o, e, ".text"), {{"exercise", e}}, lang);
        return x;
    }
    mstch::array counts;
    for (const char* l : levels) {
        const Counts c = Count(tests, e, l);
        counts.push_back(mstch::map{{"passed", std::to_string(c.passed)}, {"failed", std::to_string(c.failed)},
                                    {"bad", c.failed != 0}, {"skipped", std::to_string(c.skipped)}});
    }
    x["counts"] = counts;
    const ExerciseCauses ec = CausesOf(tests, e, lang);
    const bool never = !ec.noStart.empty();
    if (never) {
        const std::vector<std::string> said = ec.noStart.front()->Sentences(lang);
        std::string names;
        for (const Test* t : ec.noStart)
            names += (names.empty() ? "" : ", ") + t->ctestName;
        x["never"] = mstch::map{{"first", ec.never}, {"said", said.empty() ? "" : said.front()}, {"names", names},
                                {"runs", RunData(*ec.noStart.front(), lang)}};
    }
    x["variant"] = ec.variant;
    std::vector<std::string> lv = {"seen", "drawn"};
    for (const Test& t : tests)
        if (Listed(t) && t.exercise == e && std::find(lv.begin(), lv.end(), t.level) == lv.end())
            lv.push_back(t.level);
    mstch::array sections;
    for (const std::string& l : lv)
        if (const auto s = SectionData(tests, e, l, never, lang))
            sections.push_back(*s);
    x["sections"] = sections;
    return x;
}

void WriteHtml(const std::string& path, const Options& o, const std::vector<Test>& tests)
{
    mstch::map page = PageHead(o, tests);
    mstch::array exercises;
    for (const std::string& e : Exercises(o, tests))
        exercises.push_back(ExerciseData(o, tests, e));
    page["exercises"] = exercises;
    std::ofstream(path, std::ios::binary) << Render("page", page);
}

// Text for the terminal: UTF-8, or Latin-1 where the locale's character set is not UTF-8.
std::string ForTerminal(const std::string& utf8)
{
    const char* cs = nl_langinfo(CODESET);
    // Latin-1 only where the locale says so; a C locale's terminal is most often UTF-8.
    if (cs == nullptr || std::strncmp(cs, "ISO-8859-1", 10) != 0 || std::strcmp(cs, "ISO-8859-1") != 0)
        return utf8;
    std::string r;
    for (size_t i = 0; i < utf8.size(); i++) {
        const unsigned char c = utf8[i];
        if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            r += static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F));
        } else if (c >= 0x80) {
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) >> 6) == 2)
                i++;
            r += '?';
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

// The terminal's table: each exercise's tests passed, failed and skipped at each level.
void PrintCounts(const Options& o, const std::vector<Test>& tests, const std::vector<std::string>& exos)
{
    const Lang lang = o.lang;
    auto W = [&](const char* id) { return ForTerminal(Word(id, lang)); };
    std::printf("%-10s  %-28s  %-28s\n", "", ForTerminal(LevelTitle("seen", lang)).c_str(),
                ForTerminal(LevelTitle("drawn", lang)).c_str());
    std::printf("%-10s  %8s %8s %8s    %8s %8s %8s\n", W("page.exercise").c_str(), W("page.passed").c_str(),
                W("page.failed").c_str(), W("page.skipped").c_str(), W("page.passed").c_str(),
                W("page.failed").c_str(), W("page.skipped").c_str());
    for (const std::string& e : exos) {
        if (Missing(o, e)) {
            std::printf("%-10s  %s\n", e.c_str(), W(MissingWords(o, e).c_str()).c_str());
            continue;
        }
        const Counts s = Count(tests, e, "seen"), d = Count(tests, e, "drawn");
        std::printf("%-10s  %8d %8d %8d    %8d %8d %8d", e.c_str(), s.passed, s.failed, s.skipped, d.passed,
                    d.failed, d.skipped);
        const Counts all = Count(tests, e, "");
        const int other = all.passed + all.failed + all.skipped - s.passed - s.failed - s.skipped - d.passed -
                          d.failed - d.skipped;
        if (other)
            std::printf("   (+%d not classified)", other);
        std::printf("\n");
    }
}

void PrintSummary(const Options& o, const std::vector<Test>& tests)
{
    const Lang lang = o.lang;
    const std::vector<std::string> exos = Exercises(o, tests);
    PrintCounts(o, tests, exos);
    // The failures, one cause once: a sentence already printed is not printed again.
    int failed = 0;
    for (const Test& t : tests)
        failed += Listed(t) && t.result == "failed";
    if (!failed)
        return;
    struct Cause {
        std::string exercise, line;
        int tests;
        std::string key;
    };
    std::vector<Cause> causes;
    // The exercise before its sentence, unless the sentence begins with it.
    const char* colon = lang == Lang::Fr ? " : " : ": ";
    auto Line = [&](const std::string& e, const std::string& said) {
        const std::string one = OneLine(said, 500);
        return one.rfind(e + " ", 0) == 0 ? one : e + colon + one;
    };
    for (const std::string& e : exos) {
        const ExerciseCauses ec = CausesOf(tests, e, lang);
        if (!ec.never.empty())
            causes.push_back({e, Line(e, ec.never + " " + ec.noStart.front()->Headline(lang)), 1, ec.never});
        if (!ec.variant.empty())
            causes.push_back({e, Line(e, ec.variant), 1, ec.variant});
        for (const Test& t : tests)
            if (Listed(t) && t.exercise == e && t.result == "failed" &&
                std::find(ec.noStart.begin(), ec.noStart.end(), &t) == ec.noStart.end()) {
                const std::string key = CauseKey(t, lang);
                auto c = std::find_if(causes.begin(), causes.end(), [&](const Cause& x) { return x.exercise == e && x.key == key; });
                if (c != causes.end())
                    c->tests++;
                else
                    causes.push_back({e, Line(e, t.Headline(lang)), 1, key});
            }
    }
    // The first causes, and at least the first of every exercise that failed.
    std::vector<bool> show(causes.size(), false);
    std::set<std::string> exercisesShown;
    size_t shown = 0;
    for (size_t i = 0; i < causes.size(); i++)
        if (static_cast<int>(i) < o.shown || exercisesShown.insert(causes[i].exercise).second) {
            show[i] = true;
            exercisesShown.insert(causes[i].exercise);
            shown++;
        }
    // One test, or one cause, is said in the singular.
    const char* said = failed == 1            ? "term.failed.one"
                       : causes.size() == 1     ? "term.failed.onecause"
                       : shown == causes.size() ? "term.failed.all"
                                                : "term.failed";
    std::printf("\n%s\n", ForTerminal(Say(said, {{"n", std::to_string(failed)}, {"causes", std::to_string(causes.size())},
                                                          {"shown", std::to_string(shown)}}, lang)).c_str());
    for (size_t i = 0; i < causes.size(); i++) {
        if (!show[i])
            continue;
        std::printf("  %s\n", ForTerminal(causes[i].line).c_str());
        if (causes[i].tests > 1)
            std::printf("    %s\n", ForTerminal(Say(causes[i].tests == 2 ? "page.same.test" : "page.same.tests", {{"n", std::to_string(causes[i].tests - 1)}}, lang)).c_str());
    }
}

}  // namespace checkreport
