// The three outputs of a check: results.tsv for programs, index.html for people, and the short
// table on the terminal.

#include "record.h"
#include "results.h"

#include <langinfo.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace checkreport {

namespace {

const char* const levels[] = {"seen", "drawn"};

bool Listed(const Test& t)
{
    return t.result != "unselected";
}

// A test of the project's own sources or builds, which cannot run on a folder of programs:
// not counted as skipped, only listed.
bool OwnOnly(const Test& t)
{
    return t.result == "skipped" && t.message.rfind("needs the project", 0) == 0;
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

std::string Swatch(const std::string& colour, const std::string& words)
{
    std::string r;
    for (const std::string& w : Split(colour, ' ')) {
        const std::string css = Css(w);
        if (!css.empty())
            r += "<span class=\"sw\" style=\"background:" + css + "\"></span>";
    }
    return r + Html(words);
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

// A table's header from a "a|b|c" word.
std::string Head(const std::string& id, Lang lang)
{
    std::string r = "<tr>";
    for (const std::string& c : Split(Word(id, lang), '|'))
        r += "<th>" + Html(c) + "</th>";
    return r + "</tr>\n";
}

int Brightest(const std::string& colour)
{
    int c[3];
    return Colour(colour, c) ? std::max({c[0], c[1], c[2]}) : 255;
}

void ProbeFigures(std::ostream& h, const Test& t, Lang lang)
{
    std::vector<std::string> images;
    for (const Probe& p : t.probes)
        if (!p.passed && std::find(images.begin(), images.end(), p.image) == images.end())
            images.push_back(p.image);
    for (const std::string& im : images) {
        const Picture* pic = nullptr;
        for (const Picture& p : t.pictures)
            if (p.file == im)
                pic = &p;
        int failed = 0, all = 0, dark = 0;
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        for (const Probe& p : t.probes)
            if (p.image == im) {
                all++;
                if (!p.passed) {
                    failed++;
                    dark += Brightest(p.observed) < 48;
                    x0 = std::min(x0, p.x);
                    y0 = std::min(y0, p.y);
                    x1 = std::max(x1, p.x);
                    y1 = std::max(y1, p.y);
                }
            }
        h << "<div class=\"probe\"><p class=\"cap\">"
          << Html(Say(failed == 1 ? "page.point" : "page.points",
                      {{"frame", FrameInWords(im, lang)}, {"failed", std::to_string(failed)}, {"all", std::to_string(all)}}, lang))
          << "</p>\n";
        if (pic && pic->w > 0) {
            const std::string src = t.record + "/" + pic->file;
            // The frame, then, when it is dark where it was probed, the region of the failed
            // points enlarged with its contrast raised.
            const bool enlarge = dark * 2 > failed || failed > 20;
            const int pad = 24;
            const int cx = std::max(0, x0 - pad), cy = std::max(0, y0 - pad);
            const int cw = std::min(pic->w - cx, x1 - x0 + 2 * pad), ch = std::min(pic->h - cy, y1 - y0 + 2 * pad);
            const int views = enlarge && cw > 0 && ch > 0 ? 2 : 1;
            h << "<div class=\"views\">";
            for (int view = 0; view < views; view++) {
                const bool big = view == 1;
                const double scale = big ? std::min(4.0, 480.0 / std::max(cw, ch)) : 1;
                h << "<figure><svg class=\"frame" << (big ? " bright" : "") << "\" width=\""
                  << (big ? static_cast<int>(cw * scale) : pic->w) << "\" height=\""
                  << (big ? static_cast<int>(ch * scale) : pic->h) << "\" viewBox=\""
                  << (big ? cx : 0) << " " << (big ? cy : 0) << " " << (big ? cw : pic->w) << " "
                  << (big ? ch : pic->h) << "\">"
                  << "<image href=\"" << Html(src) << "\" x=\"0\" y=\"0\" width=\"" << pic->w << "\" height=\""
                  << pic->h << "\"" << (big ? " filter=\"url(#raise)\"" : "") << "/>\n";
                if (big)
                    h << "<filter id=\"raise\"><feComponentTransfer><feFuncR type=\"gamma\" amplitude=\"1\" exponent=\"0.35\"/>"
                         "<feFuncG type=\"gamma\" amplitude=\"1\" exponent=\"0.35\"/><feFuncB type=\"gamma\" amplitude=\"1\" exponent=\"0.35\"/>"
                         "</feComponentTransfer></filter>";
                int n = 0;
                const double k = big ? 1 / scale : 1;  // marks keep their size on screen
                for (const Probe& p : t.probes) {
                    if (p.image != im)
                        continue;
                    h << "<g><title>" << Html(messages::Text(p.what, lang)) << " (" << p.x << ", " << p.y << ")</title>";
                    if (p.passed) {
                        h << "<circle cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\"" << 1.5 * k
                          << "\" fill=\"#fff\" stroke=\"#000\" stroke-width=\"" << 0.6 * k << "\"/></g>\n";
                        continue;
                    }
                    n++;
                    // The lab's colour on the left, the program's on the right, above the point:
                    // only for the failed points, where they tell something.
                    const std::string e = Css(p.expected), o = Css(p.observed);
                    if (n <= 20) {
                        h << "<rect x=\"" << p.x - 7 * k << "\" y=\"" << p.y - 9 * k << "\" width=\"" << 7 * k
                          << "\" height=\"" << 7 * k << "\" fill=\"" << (e.empty() ? "none" : e)
                          << "\" stroke=\"#fff\" stroke-width=\"" << 0.8 * k << "\"/>";
                        if (p.expected.rfind("none of", 0) == 0)
                            h << "<line x1=\"" << p.x - 7 * k << "\" y1=\"" << p.y - 2 * k << "\" x2=\"" << p.x
                              << "\" y2=\"" << p.y - 9 * k << "\" stroke=\"#fff\" stroke-width=\"" << k << "\"/>";
                        h << "<rect x=\"" << p.x << "\" y=\"" << p.y - 9 * k << "\" width=\"" << 7 * k << "\" height=\""
                          << 7 * k << "\" fill=\"" << (o.empty() ? "none" : o) << "\" stroke=\"#fff\" stroke-width=\""
                          << 0.8 * k << "\"/>";
                        h << "<circle cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\"" << 12 * k
                          << "\" fill=\"none\" stroke=\"#ff2d2d\" stroke-width=\"" << 2.5 * k << "\"/>"
                          << "<text x=\"" << p.x + 13 * k << "\" y=\"" << p.y + 14 * k << "\" class=\"num\" style=\"font-size:"
                          << 13 * k << "px;stroke-width:" << 3 * k << "px\">" << n << "</text>";
                    } else {
                        h << "<circle cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\"" << 3 * k
                          << "\" fill=\"#ff2d2d\"/>";
                    }
                    h << "</g>\n";
                }
                h << "</svg>";
                if (big)
                    h << "<figcaption>" << Html(Word("page.enlarged", lang)) << "</figcaption>";
                h << "</figure>\n";
            }
            h << "</div>\n";
            if (enlarge)
                h << "<p>" << Html(Word("frame.dark", lang)) << "</p>\n";
        }
        h << "<table class=\"probes\">" << Head("page.point.head", lang);
        int n = 0;
        for (const Probe& p : t.probes) {
            if (p.image != im || p.passed)
                continue;
            if (++n > 20) {
                h << "<tr><td colspan=\"6\">" << Html(Say("page.more.rows", {{"n", std::to_string(failed - 20)}}, lang))
                  << "</td></tr>\n";
                break;
            }
            h << "<tr><td>" << n << "</td><td>" << Html(messages::Text(p.what, lang)) << "</td><td>(" << p.x << ", " << p.y << ")"
              << (p.radius > 0 ? " &plusmn;" + std::to_string(p.radius) : "") << "</td><td>"
              << Swatch(p.expected, Colours(p.expected, lang)) << "</td><td>" << Swatch(p.observed, Colours(p.observed, lang))
              << "</td><td>" << p.tolerance << "</td></tr>\n";
        }
        h << "</table></div>\n";
    }
}

void CallTables(std::ostream& h, const Test& t, Lang lang)
{
    for (const CallDiff& d : t.calls) {
        h << "<div class=\"calls\"><p class=\"cap\">"
          << Html(Say("page.calls.cap", {{"what", d.what}, {"first", std::to_string(d.first)},
                                          {"expected", std::to_string(d.expectedCount)},
                                          {"observed", std::to_string(d.observedCount)}}, lang))
          << "</p><table>" << Head("page.calls.head", lang);
        // The two windows aligned on their longest common run of calls, so that a call the
        // program added or left out shows as one row, not as every row after it differing.
        const auto& a = d.expected;
        const auto& b = d.observed;
        const std::vector<std::vector<int>> lcs = CommonRuns(d);
        const std::string none = "<i>" + Html(Word("page.calls.none", lang)) + "</i>";
        auto Row = [&](const char* cls, const std::string& n, const std::string& x, const std::string& y) {
            h << "<tr class=\"" << cls << "\"><td>" << n << "</td><td>" << x << "</td><td>" << y << "</td></tr>\n";
        };
        const std::string notAsked = "<i>" + Html(Word("page.calls.not-asked", lang)) + "</i>",
                          notCalled = "<i>" + Html(Word("page.calls.not-called", lang)) + "</i>";
        // A window that ends before its list does is cut there, not ended: the rows stop.
        const bool aCut = !a.empty() && a.back().first + 1 < d.expectedCount;
        const bool bCut = !b.empty() && b.back().first + 1 < d.observedCount;
        size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            if ((i == a.size() && aCut) || (j == b.size() && bCut))
                break;
            if (i < a.size() && j < b.size() && a[i].second == b[j].second) {
                Row("same", std::to_string(a[i].first), Html(CallInWords(a[i].second)), Html(CallInWords(b[j].second)));
                i++;
                j++;
            } else if (i < a.size() && j < b.size() && lcs[i + 1][j + 1] == lcs[i][j]) {
                Row(a[i].first == d.first ? "first" : "diff", std::to_string(a[i].first), Html(CallInWords(a[i].second)),
                    Html(CallInWords(b[j].second)));
                i++;
                j++;
            } else if (j < b.size() && (i == a.size() || lcs[i][j + 1] >= lcs[i + 1][j])) {
                Row("diff", "+", i == a.size() && !aCut ? none : notAsked, Html(CallInWords(b[j].second)));
                j++;
            } else {
                Row("diff", std::to_string(a[i].first), Html(CallInWords(a[i].second)), j == b.size() && !bCut ? none : notCalled);
                i++;
            }
        }
        h << "</table><p class=\"note\">" << Html(Word("page.calls.unlogged", lang)) << "</p></div>\n";
    }
}

// Two texts line by line, the lab's above the program's where they differ, the differing
// characters marked.
void TextDiff(std::ostream& h, const std::string& lab, const std::string& prog, Lang lang)
{
    const std::vector<std::string> a = Split(lab, '\n'), b = Split(prog, '\n');
    h << "<table class=\"textdiff\">";
    for (size_t i = 0; i < std::max(a.size(), b.size()); i++) {
        const bool ha = i < a.size(), hb = i < b.size();
        if (ha && hb && a[i] == b[i]) {
            if (!a[i].empty() || i + 1 < a.size())
                h << "<tr class=\"same\"><td class=\"n\">" << i + 1 << "</td><td></td><td><code>"
                  << Html(messages::Readable(a[i])) << "</code></td></tr>\n";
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
                return "<i>" + Html(Word("page.help.missing", lang)) + "</i>";
            return "<code>" + Html(messages::Readable(s.substr(0, pre))) + "<mark>" +
                   Html(messages::Readable(s.substr(pre, s.size() - pre - suf))) + "</mark>" +
                   Html(messages::Readable(s.substr(s.size() - suf))) + "</code>";
        };
        h << "<tr class=\"lab\"><td class=\"n\">" << i + 1 << "</td><th>" << Html(Word("page.help.lab", lang))
          << "</th><td>" << Marked(x, ha) << "</td></tr>\n"
          << "<tr class=\"prog\"><td></td><th>" << Html(Word("page.help.program", lang)) << "</th><td>"
          << Marked(y, hb) << "</td></tr>\n";
    }
    h << "</table>\n";
}

void Pictures(std::ostream& h, const Test& t, const Finding& f, Lang lang)
{
    const std::string e = f.Get("expected_image"), o = f.Get("observed_image");
    h << "<div class=\"pictures\">";
    if (!e.empty())
        h << "<figure><img src=\"" << Html(t.record + "/" + e) << "\" width=\"256\" height=\"256\" alt=\"\"><figcaption>"
          << Html(Say("page.picture.expected", {{"file", f.Get("file")}}, lang)) << "</figcaption></figure>";
    h << "<figure>";
    if (!o.empty())
        h << "<img src=\"" << Html(t.record + "/" + o) << "\" width=\"256\" height=\"256\" alt=\"\">";
    else
        h << "<div class=\"noimg\"></div>";
    h << "<figcaption>" << Html(Word(f.Get("observed_note") == "region" ? "page.picture.region" : "page.picture.observed", lang))
      << "</figcaption></figure></div>\n";
}

void Runs(std::ostream& h, const Test& t, Lang lang)
{
    if (t.runs.empty())
        return;
    h << "<p class=\"cap\">" << Html(Say("page.runs", {{"n", std::to_string(t.runs.size())}}, lang)) << "</p><table class=\"runs\">"
      << Head("page.run.head", lang);
    for (const Run& r : t.runs) {
        std::string how = r.ended == "exited" ? "exit status " + std::to_string(r.code)
                          : r.ended == "signal" ? "signal " + std::to_string(r.code)
                          : r.ended == "hung"   ? "hung, killed"
                                                : "stopped by the test";
        h << "<tr><td>" << Html(r.program) << "</td><td>" << Html(how) << "</td><td>"
          << (r.frames == "1" ? "yes" : r.frames == "0" ? "none" : "&ndash;") << "</td><td>" << r.seconds
          << "</td><td><pre>" << Html(messages::Readable(r.out)) << (r.outBytes > static_cast<long>(r.out.size()) ? "&hellip;" : "")
          << "</pre></td><td><pre>" << Html(messages::Readable(r.err))
          << (r.errBytes > static_cast<long>(r.err.size()) ? "&hellip;" : "") << "</pre></td></tr>\n";
    }
    h << "</table>\n";
}

// What a reader must see of a failed test: its sentences, then the pictures that show them;
// GoogleTest's own output folded for the suite's developers.
// Texts and pictures already shown for the exercise: shown once, then named.
std::set<std::string> shownOnPage;

void FailedTest(std::ostream& h, const Test& t, Lang lang, const std::vector<const Test*>& same = {})
{
    h << "<div class=\"test failed\">\n";
    const std::vector<std::string> said = t.Sentences(lang);
    for (size_t i = 0; i < said.size() && i < 8; i++)
        h << "<p class=\"say" << (i == 0 ? " first" : "") << "\">" << (i == 0 ? "&#x2717; " : "") << Html(said[i])
          << "</p>\n";
    if (!same.empty()) {
        std::string names;
        for (const Test* o : same)
            names += (names.empty() ? "" : ", ") + o->ctestName;
        h << "<details class=\"same\"><summary>"
          << Html(Say(same.size() == 1 ? "page.same.test" : "page.same.tests", {{"n", std::to_string(same.size())}}, lang))
          << "</summary><p class=\"names\">" << Html(names) << "</p></details>\n";
    }
    const std::vector<Finding> shown = t.Causes();
    std::set<std::string> texts;
    int pairs = 0;
    for (const Finding& f : shown) {
        if (!texts.insert(f.Get("lab_text") + '\0' + f.Get("prog_text") + '\0' + f.Get("expected_image")).second)
            continue;  // the same texts or pictures, from another check of the same test
        if ((f.id == "help" || f.id == "check.text") &&
            !shownOnPage.insert(t.exercise + '\0' + f.Get("lab_text") + '\0' + f.Get("prog_text")).second) {
            h << "<p class=\"note\">" << Html(Word("page.text.above", lang)) << "</p>\n";
            continue;
        }
        if (f.id == "picture" && ++pairs <= 3)  // the others say the same
            Pictures(h, t, f, lang);
        if ((f.id == "help" || f.id == "check.text") && !(f.Get("lab_text").empty() && f.Get("prog_text").empty()))
            TextDiff(h, f.Get("lab_text"), f.Get("prog_text"), lang);
    }
    // When the pictures are named and shown, the probed points only confirm it: folded.
    const bool pictured = std::any_of(shown.begin(), shown.end(), [](const Finding& f) { return f.id == "picture"; });
    if (pictured && std::any_of(t.probes.begin(), t.probes.end(), [](const Probe& p) { return !p.passed; })) {
        h << "<details class=\"points\"><summary>" << Html(Word("page.points.folded", lang)) << "</summary>\n";
        ProbeFigures(h, t, lang);
        h << "</details>\n";
    } else {
        ProbeFigures(h, t, lang);
    }
    CallTables(h, t, lang);
    h << "<details class=\"dev\"><summary>" << Html(Word("page.developers", lang)) << "</summary>\n<p class=\"name\">"
      << Html(t.ctestName) << "</p>\n";
    for (size_t i = 0; i < t.failures.size() && i < 8; i++)
        h << "<pre class=\"msg\">" << Html(WithoutTemporaryFolders(t.failures[i])) << "</pre>\n";
    if (t.failures.size() > 8)
        h << "<p>&hellip; " << t.failures.size() - 8 << "</p>\n";
    Runs(h, t, lang);
    h << "</details>\n</div>\n";
}

const char* const style = R"(
body { font: 15px/1.45 system-ui, sans-serif; margin: 24px 32px; color: #1d1d1f; max-width: 1100px; }
h1 { font-size: 24px; margin: 0 0 4px; }
h2 { font-size: 20px; margin: 28px 0 6px; padding-top: 10px; border-top: 2px solid #ddd; }
h3 { font-size: 16px; margin: 16px 0 4px; color: #333; }
h4 { font-size: 15px; margin: 10px 0 4px; font-weight: 600; }
.sub { color: #555; margin: 0 0 14px; }
table { border-collapse: collapse; margin: 6px 0; }
th, td { border: 1px solid #ccc; padding: 3px 8px; text-align: left; vertical-align: top; font-size: 14px; }
th { background: #f2f2f4; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
.ok { color: #17753a; } .bad { color: #c0141d; font-weight: 600; } .skip { color: #777; }
.test.failed { border-left: 4px solid #c0141d; padding: 2px 0 6px 12px; margin: 8px 0 14px; }
.name { font-family: ui-monospace, monospace; font-weight: 600; margin: 4px 0; }
.diag { background: #fff1e8; border: 1px solid #f0b48a; padding: 4px 8px; margin: 4px 0; }
pre { margin: 2px 0; white-space: pre-wrap; word-break: break-word; font: 13px/1.35 ui-monospace, monospace; }
pre.msg { background: #f7f7f9; border: 1px solid #e2e2e6; padding: 4px 8px; }
.cap { margin: 8px 0 2px; font-weight: 600; }
svg.frame { display: block; max-width: 100%; height: auto; border: 1px solid #888; background: #000; }
text.num { fill: #ff2d2d; font: bold 13px sans-serif; paint-order: stroke; stroke: #000; stroke-width: 3px; }
.sw { display: inline-block; width: 14px; height: 14px; border: 1px solid #555; vertical-align: -2px; margin-right: 5px; }
.calls tr.same td { color: #666; } .calls tr.first td, .calls tr.diff td { background: #ffe9e9; }
.calls td { font: 13px ui-monospace, monospace; }
details { margin: 4px 0; } summary { cursor: pointer; color: #333; }
details ul { margin: 4px 0; columns: 2; font: 13px ui-monospace, monospace; }
.runs pre { max-width: 380px; }
p.say { margin: 3px 0; } p.say.first { font-weight: 600; font-size: 16px; color: #8a0f15; }
.views, .pictures { display: flex; flex-wrap: wrap; gap: 16px; align-items: flex-start; }
figure { margin: 6px 0; } figcaption { font-size: 13px; color: #444; }
.pictures img { image-rendering: pixelated; border: 1px solid #888; width: 256px; height: 256px; }
.noimg { width: 256px; height: 256px; border: 1px dashed #888; background: repeating-linear-gradient(45deg, #eee 0 8px, #fff 8px 16px); }
.textdiff td, .textdiff th { font-size: 13px; border: none; padding: 1px 6px; }
.textdiff code { white-space: pre; } .textdiff tr.same td { color: #777; }
.textdiff tr.lab td, .textdiff tr.lab th { background: #eef6ee; } .textdiff tr.prog td, .textdiff tr.prog th { background: #fdeeee; }
mark { background: #ffd400; outline: 1px solid #c90; }
p.note { font-size: 13px; color: #555; margin: 2px 0 8px; }
details.dev { margin-top: 8px; } details.dev summary { color: #666; font-size: 13px; }
p.names { font: 12px ui-monospace, monospace; color: #555; }
.never { background: #fff1e8; border: 1px solid #f0b48a; padding: 6px 10px; }
)";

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
    return t.result == "skipped" && t.message.rfind(record::notStarted, 0) == 0;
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

void WriteHtml(const std::string& path, const Options& o, const std::vector<Test>& tests)
{
    const Lang lang = o.lang;
    std::ostringstream h;
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&now));
    // The header counts the tests of the exercises checked, no others.
    int passed = 0, failed = 0, skipped = 0;
    for (const Test& t : tests) {
        if (!Listed(t) || OwnOnly(t) || t.result == "missing" || !Present(o, t.exercise))
            continue;
        passed += t.result == "passed";
        failed += t.result == "failed";
        skipped += t.result == "skipped";
    }
    const std::string title = Say("page.title", {{"folder", o.programs}}, lang);
    h << "<!DOCTYPE html>\n<html lang=\"" << (lang == Lang::Fr ? "fr" : "en") << "\"><head><meta charset=\"utf-8\">"
      << "<title>" << Html(title) << "</title><style>" << style << "</style></head><body>\n"
      << "<h1>" << Html(title) << "</h1>\n<p class=\"sub\">" << when << " &middot; "
      << Html(Counted(passed, "page.passed", lang)) << ", " << Html(Counted(failed, "page.failed", lang));
    if (skipped)
        h << ", " << Html(Counted(skipped, "page.skipped", lang));
    std::string missing, unbuilt;
    for (const auto& m : o.missing)
        (Unbuilt(o, m) ? unbuilt : missing) += " " + m;
    if (!missing.empty())
        h << " &middot; " << Html(Word("page.missing", lang)) << ":" << Html(missing);
    if (!unbuilt.empty())
        h << " &middot; " << Html(Word("page.unbuilt", lang)) << ":" << Html(unbuilt);
    h << " &middot; <a href=\"results.tsv\">results.tsv</a> &middot; <a href=\"junit.xml\">junit.xml</a></p>\n";
    if (!o.sandboxed)
        h << "<p class=\"say first\">&#x26A0; " << Html(Say("page.unsandboxed", {}, lang)) << "</p>\n";

    const std::vector<std::string> exos = Exercises(o, tests);
    const std::string p = Html(Word("page.passed", lang)), f = Html(Word("page.failed", lang)),
                      k = Html(Word("page.skipped", lang));
    h << "<table><tr><th rowspan=\"2\">" << Html(Word("page.exercise", lang)) << "</th><th colspan=\"3\">"
      << Html(LevelTitle("seen", lang)) << "</th><th colspan=\"3\">" << Html(LevelTitle("drawn", lang))
      << "</th></tr>\n<tr>";
    for (int i = 0; i < 2; i++)
        h << "<th>" << p << "</th><th>" << f << "</th><th>" << k << "</th>";
    h << "</tr>\n";
    for (const std::string& e : exos) {
        h << "<tr><td><a href=\"#" << Html(e) << "\">" << Html(e) << "</a></td>";
        if (Missing(o, e)) {
            h << "<td colspan=\"6\" class=\"" << (Unbuilt(o, e) ? "bad" : "skip") << "\">"
              << Html(Say(Unbuilt(o, e) ? "page.unbuilt.row" : "page.missing.row", {{"exercise", e}}, lang))
              << "</td></tr>\n";
            continue;
        }
        for (const char* l : levels) {
            const Counts c = Count(tests, e, l);
            h << "<td class=\"n ok\">" << c.passed << "</td><td class=\"n" << (c.failed ? " bad" : "") << "\">"
              << c.failed << "</td><td class=\"n skip\">" << c.skipped << "</td>";
        }
        h << "</tr>\n";
    }
    const char* colon = lang == Lang::Fr ? " : " : ": ";
    h << "</table>\n<p class=\"sub\">" << Html(LevelTitle("seen", lang)) << colon << Html(Word("page.seen.about", lang))
      << " " << Html(LevelTitle("drawn", lang)) << colon << Html(Word("page.drawn.about", lang)) << "</p>\n";

    for (const std::string& e : exos) {
        h << "<h2 id=\"" << Html(e) << "\">" << Html(e) << "</h2>\n";
        if (Missing(o, e)) {
            if (Unbuilt(o, e))
                h << "<p class=\"say first\">&#x2717; " << Html(Say("page.unbuilt.text", {{"exercise", e}}, lang))
                  << " <a href=\"../build.html\">build.html</a></p>\n";
            else
                h << "<p class=\"skip\">" << Html(Say("page.missing.text", {{"exercise", e}}, lang)) << "</p>\n";
            continue;
        }
        const ExerciseCauses ec = CausesOf(tests, e, lang);
        const bool never = !ec.noStart.empty();
        if (never) {
            const std::vector<std::string> said = ec.noStart.front()->Sentences(lang);
            h << "<div class=\"never\"><p class=\"say first\">&#x2717; " << Html(ec.never) << "</p><p class=\"say\">"
              << Html(said.empty() ? "" : said.front()) << "</p>\n";
            std::string names;
            for (const Test* t : ec.noStart)
                names += (names.empty() ? "" : ", ") + t->ctestName;
            h << "<details class=\"dev\"><summary>" << Html(Word("page.developers", lang)) << "</summary><p class=\"names\">"
              << Html(names) << "</p>\n";
            Runs(h, *ec.noStart.front(), lang);
            h << "</details></div>\n";
        }
        if (!ec.variant.empty())
            h << "<div class=\"never\"><p class=\"say first\">&#x2717; " << Html(ec.variant) << "</p></div>\n";
        std::vector<std::string> lv = {"seen", "drawn"};
        for (const Test& t : tests)
            if (Listed(t) && t.exercise == e && std::find(lv.begin(), lv.end(), t.level) == lv.end())
                lv.push_back(t.level);
        for (const std::string& l : lv) {
            std::vector<const Test*> here;
            for (const Test& t : tests)
                if (Listed(t) && t.exercise == e && t.level == l)
                    here.push_back(&t);
            if (here.empty())
                continue;
            const Counts c = Count(tests, e, l);
            h << "<h3>" << Html(LevelTitle(l, lang)) << " &mdash; <span class=\"ok\">" << Html(Counted(c.passed, "page.passed", lang)) << "</span>"
              << (c.failed ? ", <span class=\"bad\">" + Html(Counted(c.failed, "page.failed", lang)) + "</span>" : "")
              << (c.skipped ? ", <span class=\"skip\">" + Html(Counted(c.skipped, "page.skipped", lang)) + "</span>" : "")
              << "</h3>\n";
            std::vector<std::string> behaviours;
            for (const Test* t : here)
                if (std::find(behaviours.begin(), behaviours.end(), t->behaviour) == behaviours.end())
                    behaviours.push_back(t->behaviour);
            std::sort(behaviours.begin(), behaviours.end());
            size_t levelNotRun = 0;
            for (const std::string& b : behaviours) {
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
                    levelNotRun += notRun.size();  // said once for the level, below
                    continue;
                }
                // A behaviour none of whose tests ran is marked neither way.
                h << "<h4>" << Html(messages::Behaviour(b, lang)) << " <span class=\""
                  << (!bad.empty() ? "bad\">&#x2717;" : !ok.empty() ? "ok\">&#x2713;" : "skip\">&ndash;") << "</span></h4>\n";
                // Tests that fail for one cause, said in the same first sentence, are shown once.
                std::vector<std::pair<const Test*, std::vector<const Test*>>> groups;
                int stopped = 0;
                for (const Test* t : bad) {
                    if (never && NoStart(*t)) {
                        stopped++;  // said once, above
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
                if (stopped)
                    h << "<p class=\"say stopped\">&#x2717; "
                      << Html(SayN("run.never.here", stopped, lang)) << "</p>\n";
                if (!notRun.empty())
                    h << "<p class=\"say stopped\">&#x2717; "
                      << Html(SayN("run.notstarted.here", notRun.size(), lang)) << "</p>\n";
                for (const auto& [t, same] : groups)
                    FailedTest(h, *t, lang, same);
                if (!skip.empty()) {
                    h << "<details><summary class=\"skip\">"
                      << Html(SayN("page.skipped.list", skip.size(), lang)) << "</summary><ul>";
                    for (const Test* t : skip)
                        h << "<li>" << Html(t->ctestName) << ": " << Html(t->Message(lang)) << "</li>";
                    h << "</ul></details>\n";
                }
                if (!own.empty()) {
                    h << "<details><summary class=\"skip\">"
                      << Html(SayN("page.own.list", own.size(), lang)) << "</summary><ul>";
                    for (const Test* t : own)
                        h << "<li>" << Html(t->ctestName) << "</li>";
                    h << "</ul></details>\n";
                }
                if (!ok.empty()) {
                    h << "<details><summary class=\"ok\">"
                      << Html(SayN("page.passed.list", ok.size(), lang)) << "</summary><ul>";
                    for (const Test* t : ok)
                        h << "<li>" << Html(t->ctestName) << "</li>";
                    h << "</ul></details>\n";
                }
            }
            if (levelNotRun)
                h << "<p class=\"say stopped\">&#x2717; "
                  << Html(SayN("run.notstarted.here", levelNotRun, lang)) << "</p>\n";
        }
    }
    h << "</body></html>\n";
    std::ofstream(path, std::ios::binary) << h.str();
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
            std::printf("%-10s  %s\n", e.c_str(), W(Unbuilt(o, e) ? "page.unbuilt" : "page.missing").c_str());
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
