// The three outputs of a check: results.tsv for programs, index.html for people, and the short
// table on the terminal.

#include "results.h"

#include <algorithm>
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

struct Counts {
    int passed = 0, failed = 0, skipped = 0, missing = 0;
};

Counts Count(const std::vector<Test>& tests, const std::string& exo, const std::string& level)
{
    Counts c;
    for (const Test& t : tests) {
        if (!Listed(t) || t.exercise != exo || (!level.empty() && t.level != level))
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

std::string Html(const std::string& s)
{
    std::string r;
    for (char c : ValidUtf8(s)) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        default: r += c;
        }
    }
    return r;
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

std::string Swatch(const std::string& colour)
{
    std::string r;
    for (const std::string& w : Split(colour, ' ')) {
        const std::string css = Css(w);
        if (!css.empty())
            r += "<span class=\"sw\" style=\"background:" + css + "\"></span>";
    }
    return r + Html(colour);
}

void ProbeFigures(std::ostream& h, const Test& t)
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
        int failed = 0, all = 0;
        for (const Probe& p : t.probes)
            if (p.image == im) {
                all++;
                failed += !p.passed;
            }
        h << "<div class=\"probe\"><p class=\"cap\">" << Html(im) << ": " << failed << " of " << all
          << " probed points failed";
        if (pic && !pic->uniform.empty())
            h << " &mdash; the whole frame is (" << Html(pic->uniform) << ")";
        h << "</p>\n";
        if (pic && pic->w > 0) {
            const std::string src = t.record + "/" + pic->file;
            h << "<svg class=\"frame\" width=\"" << pic->w << "\" height=\"" << pic->h
              << "\" viewBox=\"0 0 " << pic->w << " " << pic->h << "\">"
              << "<image href=\"" << Html(src) << "\" x=\"0\" y=\"0\" width=\"" << pic->w
              << "\" height=\"" << pic->h << "\"/>\n";
            int n = 0;
            for (const Probe& p : t.probes) {
                if (p.image != im)
                    continue;
                const std::string e = Css(p.expected), o = Css(p.observed);
                // Expected on the left, observed on the right, just above the point.
                h << "<g><title>" << Html(p.what) << " (" << p.x << ", " << p.y << "): expected "
                  << Html(p.expected) << ", observed " << Html(p.observed) << "</title>";
                h << "<rect x=\"" << p.x - 7 << "\" y=\"" << p.y - 9 << "\" width=\"7\" height=\"7\" fill=\""
                  << (e.empty() ? "none" : e) << "\" stroke=\"#fff\" stroke-width=\"0.8\"/>";
                if (p.expected.rfind("none of", 0) == 0)  // a colour the point must not show
                    h << "<line x1=\"" << p.x - 7 << "\" y1=\"" << p.y - 2 << "\" x2=\"" << p.x << "\" y2=\""
                      << p.y - 9 << "\" stroke=\"#fff\" stroke-width=\"1\"/>";
                h << "<rect x=\"" << p.x << "\" y=\"" << p.y - 9 << "\" width=\"7\" height=\"7\" fill=\""
                  << (o.empty() ? "none" : o) << "\" stroke=\"#fff\" stroke-width=\"0.8\"/>";
                h << "<circle cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\"1.5\" fill=\"#fff\" stroke=\"#000\" stroke-width=\"0.6\"/>";
                if (!p.passed) {
                    n++;
                    h << "<circle cx=\"" << p.x << "\" cy=\"" << p.y
                      << "\" r=\"12\" fill=\"none\" stroke=\"#ff2d2d\" stroke-width=\"2.5\"/>"
                      << "<text x=\"" << p.x + 13 << "\" y=\"" << p.y + 14
                      << "\" class=\"num\">" << n << "</text>";
                }
                h << "</g>\n";
            }
            h << "</svg>\n";
        }
        h << "<table class=\"probes\"><tr><th>#</th><th>point</th><th>at</th><th>expected</th>"
             "<th>observed</th><th>tolerance</th></tr>\n";
        int n = 0;
        for (const Probe& p : t.probes) {
            if (p.image != im || p.passed)
                continue;
            if (++n > 40) {
                h << "<tr><td colspan=\"6\">&hellip; " << failed - 40 << " more</td></tr>\n";
                break;
            }
            h << "<tr><td>" << n << "</td><td>" << Html(p.what) << "</td><td>(" << p.x << ", " << p.y << ")"
              << (p.radius > 0 ? " &plusmn;" + std::to_string(p.radius) : "") << "</td><td>" << Swatch(p.expected) << "</td><td>" << Swatch(p.observed) << "</td><td>"
              << p.tolerance << "</td></tr>\n";
        }
        h << "</table></div>\n";
    }
}

void CallTables(std::ostream& h, const Test& t)
{
    for (const CallDiff& d : t.calls) {
        h << "<div class=\"calls\"><p class=\"cap\">" << Html(d.what) << ": first difference at call "
          << d.first << " (" << d.expectedCount << " expected, " << d.observedCount << " observed)</p>"
          << "<table><tr><th>#</th><th>expected</th><th>observed</th></tr>\n";
        std::map<long, std::pair<std::string, std::string>> rows;
        std::set<long> e, o;
        for (const auto& [i, c] : d.expected) {
            rows[i].first = c;
            e.insert(i);
        }
        for (const auto& [i, c] : d.observed) {
            rows[i].second = c;
            o.insert(i);
        }
        for (const auto& [i, p] : rows) {
            const bool same = e.count(i) && o.count(i) && p.first == p.second;
            h << "<tr class=\"" << (same ? "same" : i == d.first ? "first" : "diff") << "\"><td>" << i
              << "</td><td>" << (e.count(i) ? Html(p.first) : "<i>(none)</i>") << "</td><td>"
              << (o.count(i) ? Html(p.second) : "<i>(none)</i>") << "</td></tr>\n";
        }
        h << "</table></div>\n";
    }
}

void Runs(std::ostream& h, const Test& t)
{
    bool any = false;
    for (const Run& r : t.runs)
        any = any || r.ended != "exited" || r.frames == "0" || r.outBytes || r.errBytes;
    if (!any)
        return;
    h << "<details class=\"runs\"><summary>Program runs (" << t.runs.size() << ")</summary><table>"
      << "<tr><th>program</th><th>ended</th><th>frames</th><th>seconds</th><th>standard output</th>"
         "<th>standard error</th></tr>\n";
    for (const Run& r : t.runs) {
        std::string how = r.ended == "exited" ? "exit status " + std::to_string(r.code)
                          : r.ended == "signal" ? "signal " + std::to_string(r.code)
                          : r.ended == "hung"   ? "hung, killed"
                                                : "stopped by the test";
        h << "<tr><td>" << Html(r.program) << "</td><td>" << Html(how) << "</td><td>"
          << (r.frames == "1" ? "yes" : r.frames == "0" ? "none" : "&ndash;") << "</td><td>" << r.seconds
          << "</td><td><pre>" << Html(r.out) << (r.outBytes > static_cast<long>(r.out.size()) ? "&hellip;" : "")
          << "</pre></td><td><pre>" << Html(r.err)
          << (r.errBytes > static_cast<long>(r.err.size()) ? "&hellip;" : "") << "</pre></td></tr>\n";
    }
    h << "</table></details>\n";
}

void FailedTest(std::ostream& h, const Test& t)
{
    h << "<div class=\"test failed\"><p class=\"name\">&#x2717; " << Html(t.ctestName) << "</p>\n";
    if (!t.diagnosis.empty())
        h << "<p class=\"diag\">" << Html(t.diagnosis) << "</p>\n";
    for (size_t i = 0; i < t.failures.size() && i < 8; i++)
        h << "<pre class=\"msg\">" << Html(WithoutTemporaryFolders(t.failures[i])) << "</pre>\n";
    if (t.failures.size() > 8)
        h << "<p>&hellip; and " << t.failures.size() - 8 << " more failed checks</p>\n";
    ProbeFigures(h, t);
    CallTables(h, t);
    Runs(h, t);
    h << "</div>\n";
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
)";

}  // namespace

void WriteTsv(const std::string& path, const std::vector<Test>& tests)
{
    std::ofstream f(path, std::ios::binary);
    f << "exercise\tlevel\tbehaviour\ttest\tresult\tmessage\n";
    for (const Test& t : tests)
        if (Listed(t))
            f << OneLine(t.exercise, 40) << '\t' << OneLine(t.level, 20) << '\t' << OneLine(t.behaviour, 80)
              << '\t' << OneLine(t.ctestName, 300) << '\t' << t.result << '\t' << OneLine(t.message) << '\n';
}

void WriteHtml(const std::string& path, const Options& o, const std::vector<Test>& tests)
{
    std::ostringstream h;
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&now));
    int passed = 0, failed = 0, skipped = 0;
    for (const Test& t : tests) {
        if (!Listed(t) || t.result == "missing")
            continue;
        passed += t.result == "passed";
        failed += t.result == "failed";
        skipped += t.result == "skipped";
    }
    h << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      << "<title>Check of " << Html(o.programs) << "</title><style>" << style << "</style></head><body>\n"
      << "<h1>Check of the exercises in " << Html(o.programs) << "</h1>\n<p class=\"sub\">" << when
      << " &middot; " << passed << " passed, " << failed << " failed, " << skipped << " skipped";
    if (!o.missing.empty()) {
        h << " &middot; missing:";
        for (const auto& m : o.missing)
            h << " " << Html(m);
    }
    h << " &middot; <a href=\"results.tsv\">results.tsv</a> &middot; <a href=\"junit.xml\">junit.xml</a></p>\n";

    const std::vector<std::string> exos = Exercises(o, tests);
    h << "<table><tr><th rowspan=\"2\">exercise</th><th colspan=\"3\">" << LevelTitle("seen")
      << "</th><th colspan=\"3\">" << LevelTitle("drawn") << "</th></tr>\n<tr>";
    for (int i = 0; i < 2; i++)
        h << "<th>passed</th><th>failed</th><th>skipped</th>";
    h << "</tr>\n";
    for (const std::string& e : exos) {
        h << "<tr><td><a href=\"#" << Html(e) << "\">" << Html(e) << "</a></td>";
        if (Missing(o, e)) {
            h << "<td colspan=\"6\" class=\"skip\">missing: no program " << Html(e) << " in the folder</td></tr>\n";
            continue;
        }
        for (const char* l : levels) {
            const Counts c = Count(tests, e, l);
            h << "<td class=\"n ok\">" << c.passed << "</td><td class=\"n" << (c.failed ? " bad" : "") << "\">"
              << c.failed << "</td><td class=\"n skip\">" << c.skipped << "</td>";
        }
        h << "</tr>\n";
    }
    h << "</table>\n<p class=\"sub\">" << LevelTitle("seen")
      << ": frames, keys, pointer, console, files, errors. " << LevelTitle("drawn")
      << ": the exact GL calls, their order, the number types, the display lists.</p>\n";

    for (const std::string& e : exos) {
        h << "<h2 id=\"" << Html(e) << "\">" << Html(e) << "</h2>\n";
        if (Missing(o, e)) {
            h << "<p class=\"skip\">Missing: the folder holds no program " << Html(e)
              << ", so none of its tests ran.</p>\n";
            continue;
        }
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
            h << "<h3>" << LevelTitle(l) << " &mdash; <span class=\"ok\">" << c.passed << " passed</span>"
              << (c.failed ? ", <span class=\"bad\">" + std::to_string(c.failed) + " failed</span>" : "")
              << (c.skipped ? ", <span class=\"skip\">" + std::to_string(c.skipped) + " skipped</span>" : "")
              << "</h3>\n";
            std::vector<std::string> behaviours;
            for (const Test* t : here)
                if (std::find(behaviours.begin(), behaviours.end(), t->behaviour) == behaviours.end())
                    behaviours.push_back(t->behaviour);
            std::sort(behaviours.begin(), behaviours.end());
            for (const std::string& b : behaviours) {
                std::vector<const Test*> ok, bad, skip;
                for (const Test* t : here)
                    if (t->behaviour == b)
                        (t->result == "passed" ? ok : t->result == "failed" ? bad : skip).push_back(t);
                h << "<h4>" << Html(b) << " <span class=\"" << (bad.empty() ? "ok" : "bad") << "\">"
                  << (bad.empty() ? "&#x2713;" : "&#x2717;") << "</span></h4>\n";
                for (const Test* t : bad)
                    FailedTest(h, *t);
                if (!skip.empty()) {
                    h << "<details><summary class=\"skip\">" << skip.size() << " skipped</summary><ul>";
                    for (const Test* t : skip)
                        h << "<li>" << Html(t->ctestName) << ": " << Html(t->message) << "</li>";
                    h << "</ul></details>\n";
                }
                if (!ok.empty()) {
                    h << "<details><summary class=\"ok\">" << ok.size() << " passed</summary><ul>";
                    for (const Test* t : ok)
                        h << "<li>" << Html(t->ctestName) << "</li>";
                    h << "</ul></details>\n";
                }
            }
        }
    }
    h << "</body></html>\n";
    std::ofstream(path, std::ios::binary) << h.str();
}

void PrintSummary(const Options& o, const std::vector<Test>& tests)
{
    const std::vector<std::string> exos = Exercises(o, tests);
    std::printf("%-10s  %-28s  %-28s\n", "", LevelTitle("seen").c_str(), LevelTitle("drawn").c_str());
    std::printf("%-10s  %8s %8s %8s    %8s %8s %8s\n", "exercise", "passed", "failed", "skipped",
                "passed", "failed", "skipped");
    for (const std::string& e : exos) {
        if (Missing(o, e)) {
            std::printf("%-10s  missing\n", e.c_str());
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
    int shown = 0, failed = 0;
    for (const Test& t : tests)
        failed += Listed(t) && t.result == "failed";
    if (failed) {
        std::printf("\n%d failed; the first %s:\n", failed, failed > o.shown ? std::to_string(o.shown).c_str() : "ones");
        for (const std::string& e : exos)
            for (const Test& t : tests)
                if (Listed(t) && t.exercise == e && t.result == "failed" && shown < o.shown) {
                    shown++;
                    std::printf("  %s %s, %s: %s\n    %s\n", t.exercise.c_str(), t.level.c_str(),
                                t.behaviour.c_str(), t.ctestName.c_str(), OneLine(t.message, 200).c_str());
                }
    }
}

}  // namespace checkreport
