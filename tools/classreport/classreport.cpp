// classreport: the summary of scripts/check --class. Reads the folder of each submission in a
// class report, submissions/NAME/ (what its build left: build.tsv, set-aside.tsv; what its
// check found: report/results.tsv) and writes:
//   index.html   one row per submission; per exercise its two levels, each linking to the
//                submission's report (or its build page)
//   class.tsv    one row per submission, exercise and level
//   marks.csv    one row per submission: the total and each part, by the marking scheme
//   submissions/NAME/junit.xml, submissions/NAME/build.html
// and prints one line per submission. Exit status: 0 when every submission passed all it was
// checked for, 1 otherwise, 2 on a usage error. Below the report folder no link is followed,
// only regular files are read (each at most a few MB) or written: what a submission's folder
// holds was written from what the submission did.
//
//   classreport --report DIR --marks FILE

#include "messages.h"
#include "record.h"
#include "text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exercises in order, as the build lists them.
const std::vector<std::string> exercises = [] {
    std::vector<std::string> r;
    std::istringstream in(GX42_EXERCISES);
    for (std::string e; in >> e;)
        r.push_back(e);
    return r;
}();
const char* const levels[] = {"seen", "drawn"};
// The language of the pages and the terminal; class.tsv, marks.csv and the JUnit files, which
// programs read, keep the English names of the states.
messages::Lang lang = messages::Lang::En;

std::string W(const std::string& id, const messages::Values& v = {})
{
    return messages::Say(id, v, lang);
}

// The report folder, which every path below is relative to.
int reportFd = -1;

// File `rel` below the report folder, each folder on the way opened with O_NOFOLLOW (a link
// anywhere fails), the file itself only when it is not a link, with `flags`: -1 otherwise.
int OpenBelow(const fs::path& rel, int flags)
{
    int fd = dup(reportFd);
    const std::vector<fs::path> parts(rel.begin(), rel.end());
    for (size_t i = 0; fd >= 0 && i < parts.size(); i++) {
        const std::string part = parts[i].string();
        const bool last = i + 1 == parts.size();
        int next = -1;
        if (part != ".." && part != "." && !part.empty())
            next = openat(fd, part.c_str(), (last ? flags : O_RDONLY | O_DIRECTORY) | O_NOFOLLOW | O_CLOEXEC, 0644);
        close(fd);
        fd = next;
    }
    return fd;
}

// At most `limit` bytes of regular file `rel` (never a link, FIFO or device): "" otherwise.
std::string ReadFile(const fs::path& rel, size_t limit = 1 << 20)
{
    // O_NONBLOCK: opening a FIFO does not wait for a writer; fstat then refuses it.
    const int fd = OpenBelow(rel, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return "";
    std::string r;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char b[65536];
        for (ssize_t n; r.size() < limit && (n = read(fd, b, std::min(sizeof b, limit - r.size()))) > 0;)
            r.append(b, n);
    }
    close(fd);
    return r;
}

// True when `rel` is a regular file (not a link).
bool IsFile(const fs::path& rel)
{
    struct stat st;
    const int fd = OpenBelow(rel.parent_path(), O_RDONLY | O_DIRECTORY);
    const bool r = fd >= 0 && fstatat(fd, rel.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    if (fd >= 0)
        close(fd);
    return r;
}

// Writes `content` to file `rel`, never through a link; says so on standard error when it
// cannot.
bool WriteFile(const fs::path& rel, const std::string& content)
{
    // What is there already must be a file: a device is not even opened.
    struct stat there;
    const int dir = OpenBelow(rel.parent_path(), O_RDONLY | O_DIRECTORY);
    const bool other = dir >= 0 && fstatat(dir, rel.filename().c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                       !S_ISREG(there.st_mode);
    if (dir >= 0)
        close(dir);
    const int fd = other ? -1 : OpenBelow(rel, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK);
    struct stat st;
    bool ok = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    for (size_t at = 0; ok && at < content.size();) {
        const ssize_t n = write(fd, content.data() + at, content.size() - at);
        ok = n > 0;
        at += ok ? n : 0;
    }
    if (fd >= 0)
        ok = close(fd) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "classreport: cannot write %s\n", rel.c_str());
    return ok;
}

using text::Html;
using text::Split;

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A path inside the report, as a link: each byte that is not plainly safe percent-encoded.
std::string Href(const std::string& s)
{
    std::string r;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_')
            r += static_cast<char>(c);
        else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            r += b;
        }
    }
    return r;
}

// A text as one field of a line: valid UTF-8, every control character (tab, line breaks,
// escapes) a space.
std::string OneLine(const std::string& s)
{
    std::string r;
    for (char c : text::ValidUtf8(s))
        r += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    return Trim(r);
}

// A field of marks.csv: quoted as RFC 4180 asks when it holds a quote, a comma or a line
// break; and when it starts as a formula does for a spreadsheet (=, +, -, @, tab, CR), quoted
// with a ' put first, which spreadsheets take for text. The marks themselves are written
// plain, not through this.
std::string Csv(const std::string& s)
{
    const bool formula = !s.empty() && s[0] != '\0' && std::strchr("=+-@\t\r", s[0]) != nullptr;
    if (!formula && s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string r = formula ? "\"'" : "\"";
    for (char c : s)
        r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

std::string Number(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// The \n escapes of build.tsv's first errors, back to lines.
std::string Unescape(const std::string& s)
{
    std::string r;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'n' || s[i + 1] == '\\')) {
            r += s[i + 1] == 'n' ? '\n' : '\\';
            i++;
        } else
            r += s[i];
    }
    return r;
}

// ---- The marking scheme --------------------------------------------------------------------

struct Scheme {
    double total = 0;  // 0: the sum of the weights
    std::map<std::string, double> part;       // "exo1 seen" -> weight
    std::vector<std::string> order;           // the parts in the file's order
    std::map<std::string, double> behaviour;  // "exo1 seen|help text" -> weight inside its part
};

bool ReadScheme(const std::string& path, Scheme& s, std::string& why)
{
    std::ifstream f(path);
    if (!f) {
        why = "cannot read " + path;
        return false;
    }
    int n = 0;
    for (std::string line; std::getline(f, line);) {
        n++;
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        std::istringstream in(line);
        std::string first;
        in >> first;
        const auto bad = [&](const std::string& what) {
            why = path + ":" + std::to_string(n) + ": " + what;
            return false;
        };
        char* end = nullptr;
        if (first == "total") {
            std::string v;
            in >> v;
            s.total = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || s.total <= 0)
                return bad("'total' needs a positive number");
            continue;
        }
        const double w = std::strtod(first.c_str(), &end);
        if (first.empty() || *end || w < 0)
            return bad("a line starts with a weight (a number), or with 'total'");
        std::string exo, level;
        in >> exo >> level;
        if (std::find(std::begin(exercises), std::end(exercises), exo) == std::end(exercises))
            return bad("no exercise '" + exo + "' (" + exercises.front() + " to " + exercises.back() + ")");
        if (level != "seen" && level != "drawn")
            return bad("no level '" + level + "' (seen or drawn)");
        std::string behaviour;
        std::getline(in, behaviour);
        behaviour = Trim(behaviour);
        const std::string key = exo + " " + level;
        if (behaviour.empty()) {
            if (!s.part.count(key))
                s.order.push_back(key);
            s.part[key] = w;
        } else
            s.behaviour[key + "|" + behaviour] = w;
    }
    return true;
}

// ---- One submission ------------------------------------------------------------------------

struct Row {
    std::string exercise, level, behaviour, test, result, message, id;  // id: the message's in the table
};

struct Part {
    std::string state;  // passed, failed, missing, does not build, does not start, not checked
    int passed = 0, failed = 0, skipped = 0;
    std::string message;
    double fraction = 0;  // of its tests passed, weighed by behaviour
};

struct Submission {
    std::string name, kind;
    std::vector<std::string> selected;
    std::map<std::string, std::string> build;   // exercise -> built, missing, unbuilt
    std::map<std::string, std::string> errors;  // exercise -> the compiler's first errors
    std::map<std::string, std::string> stopped;  // exercise -> why its build was stopped, if it was
    // What check-class set aside, from set-aside.tsv: removed (before the build) or refused
    // (never opened), why, and the path ("more": how many more, in the path's place).
    std::vector<std::vector<std::string>> aside;
    // What check-class found (found.tsv) and, when nothing stands for a submission, why
    // (intake: "empty", "file NAME", "archive NAME WHY").
    std::vector<std::vector<std::string>> found;
    std::vector<std::string> intake;
    std::vector<Row> rows;
    bool checked = false;  // results.tsv was there
    std::map<std::string, Part> parts;
    double total = 0;
    bool ok = true;
};

bool Selected(const Submission& s, const std::string& e)
{
    return std::find(s.selected.begin(), s.selected.end(), e) != s.selected.end();
}

// Why exercise e's program never showed a frame, in the report's language, when its tests say
// so, or "".
std::string NotStarted(const Submission& s, const std::string& e)
{
    for (const Row& r : s.rows)
        if (r.exercise == e && r.result == "skipped" &&
            (r.id == "skip.notstarted" || r.message.rfind(record::notStarted, 0) == 0))
            return r.message;
    return "";
}

void ReadIntake(const fs::path& dir, Submission& s)
{
    for (const std::string& l : Split(ReadFile(dir / "found.tsv"), '\n'))
        if (const auto f = Split(l, '\t'); f.size() >= 2)
            s.found.push_back(f);
    if (const std::string i = Trim(ReadFile(dir / "intake")); !i.empty())
        s.intake = Split(i, '\t');
}

// Why a submission is none, in the pages' language ("nothing handed in", "not a submission:
// FILE", "the archive FILE was refused: WHY"), or "".
std::string NoSubmission(const Submission& s)
{
    const auto& i = s.intake;
    if (i.empty())
        return "";
    if (i[0] == "file" && i.size() >= 2)
        return W("class.intake.file", {{"file", text::ValidUtf8(i[1])}});
    if (i[0] == "archive" && i.size() >= 3)
        return W("class.intake.archive", {{"file", text::ValidUtf8(i[1])}, {"why", text::ValidUtf8(i[2])}});
    return W("class.intake.empty");
}

// The build page's account of what was found: the archive unpacked, the folder gone down
// into, the kind and why, each exercise's file and why, and the files.
std::string FoundHtml(const Submission& s)
{
    std::string h, files, taken;
    const std::string reason = NoSubmission(s);
    if (!reason.empty())
        h += "<p><b>" + Html(reason) + "</b></p>\n";
    for (const auto& f : s.found) {
        if (f[0] == "archive")
            h += "<p>" + Html(W("class.found.archive", {{"file", text::ValidUtf8(f[1])}})) + "</p>\n";
        else if (f[0] == "descended")
            h += "<p>" + Html(W("class.found.descended", {{"folder", text::ValidUtf8(f[1])}})) + "</p>\n";
        else if (f[0] == "kind" && f.size() >= 3 && f[1] != "none")
            h += "<p>" + Html(W("class.found.kind", {{"kind", f[1]},
                                                      {"why", W(messages::Known("class.found.why." + f[2])
                                                                    ? "class.found.why." + f[2]
                                                                    : "class.found.why.none")}})) +
                 "</p>\n";
        else if (f[0] == "taken" && f.size() >= 4)
            taken += "<li>" +
                     Html(W("class.found.taken",
                            {{"exercise", f[1]},
                             {"file", text::ValidUtf8(f[2])},
                             {"why", W(messages::Known("class.found.taken." + f[3]) ? "class.found.taken." + f[3]
                                                                                    : "class.found.taken.named",
                                       {{"exercise", f[1]}})}})) +
                     "</li>\n";
        else if (f[0] == "file")
            files += "<li><code>" + Html(text::ValidUtf8(f[1])) + "</code></li>\n";
        else if (f[0] == "more")
            files += "<li>" + Html(W("class.found.more", {{"n", f[1]}})) + "</li>\n";
    }
    if (!taken.empty())
        h += "<ul>\n" + taken + "</ul>\n";
    if (files.empty())
        h += "<p>" + Html(W("class.found.none")) + "</p>\n";
    else
        h += "<p>" + Html(W("class.found.files")) + "</p>\n<ul>\n" + files + "</ul>\n";
    return h;
}

Submission Read(const fs::path& dir, const Scheme& scheme)
{
    Submission s;
    s.name = Trim(ReadFile(dir / "submission"));
    s.kind = Trim(ReadFile(dir / "kind"));
    for (const std::string& l : Split(ReadFile(dir / "set-aside.tsv"), '\n'))
        if (const auto f = Split(l, '\t'); f.size() == 3)
            s.aside.push_back(f);
    // By path, each kind's count of more last.
    std::stable_sort(s.aside.begin(), s.aside.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a[1] == "more", a[2]) < std::make_pair(b[1] == "more", b[2]);
    });
    ReadIntake(dir, s);
    for (const std::string& e : Split(Trim(ReadFile(dir / "selected")), ','))
        if (!e.empty())
            s.selected.push_back(e);
    for (const std::string& l : Split(ReadFile(dir / "build.tsv"), '\n')) {
        const auto f = Split(l, '\t');
        if (f.size() >= 2) {
            s.build[f[0]] = f[1];
            s.errors[f[0]] = f.size() > 2 ? Unescape(f[2]) : "";
            s.stopped[f[0]] = f.size() > 3 ? f[3] : "";
        }
    }
    const std::string tsv = ReadFile(dir / "report" / "results.tsv", 16 << 20);
    s.checked = !tsv.empty();
    bool header = true;
    for (const std::string& l : Split(tsv, '\n')) {
        if (header || l.empty()) {
            header = false;
            continue;
        }
        const auto f = Split(l, '\t');
        if (f.size() >= 5)
            s.rows.push_back({f[0], f[1], f[2], f[3], f[4], f.size() > 5 ? f[5] : "", f.size() > 6 ? f[6] : ""});
    }
    const bool whole = s.selected.size() == exercises.size();
    for (const std::string& e : exercises)
        for (const char* lv : levels) {
            const std::string key = std::string(e) + " " + lv;
            Part p;
            const std::string b = s.build.count(e) ? s.build.at(e) : "missing";
            if (!Selected(s, e)) {
                p.state = "not checked";
            } else if (b == "unbuilt") {
                p.state = "does not build";
                p.message = Split(s.errors[e], '\n').front();
                for (const std::string& l : Split(s.errors[e], '\n'))
                    if (l.find("error") != std::string::npos || l.find("stopped by the sandbox") != std::string::npos) {
                        p.message = l;
                        break;
                    }
                if (!s.stopped[e].empty())
                    p.message = s.stopped[e];
                s.ok = false;
            } else if (b == "missing") {
                p.state = "missing";
                if (whole)
                    s.ok = false;
            } else if (const std::string why = NotStarted(s, e); !why.empty()) {
                // Its other tests were not run, which must not leave the level unmarked.
                p.state = "does not start";
                p.message = why;
                for (const Row& r : s.rows)
                    if (r.exercise == e && r.level == lv)
                        (r.result == "passed" ? p.passed : r.result == "failed" ? p.failed : p.skipped)++;
                s.ok = false;
            } else {
                std::map<std::string, std::pair<int, int>> byBehaviour;  // passed, ran
                for (const Row& r : s.rows) {
                    if (r.exercise != e || r.level != lv)
                        continue;
                    if (r.result == "passed") {
                        p.passed++;
                        byBehaviour[r.behaviour].first++;
                        byBehaviour[r.behaviour].second++;
                    } else if (r.result == "failed") {
                        p.failed++;
                        byBehaviour[r.behaviour].second++;
                        if (p.message.empty())
                            p.message = r.test + ": " + r.message;
                    } else
                        p.skipped++;
                }
                if (!s.checked) {
                    p.state = "failed";
                    p.message = "the check did not run: see check.log";
                } else
                    p.state = p.failed ? "failed" : p.passed ? "passed" : "not checked";
                if (p.state == "failed")
                    s.ok = false;
                double sum = 0, weights = 0;
                for (const auto& [behaviour, counts] : byBehaviour) {
                    const auto w = scheme.behaviour.find(key + "|" + behaviour);
                    const double weight = w == scheme.behaviour.end() ? 1 : w->second;
                    sum += weight * counts.first / counts.second;
                    weights += weight;
                }
                p.fraction = weights > 0 ? sum / weights : 0;
            }
            s.parts[key] = p;
        }
    // The mark: each part checked counts its weight times the share of it passed; the sum is
    // scaled to the scheme's total over the parts checked.
    double got = 0, possible = 0;
    for (const std::string& key : scheme.order) {
        const Part& p = s.parts[key];
        if (p.state == "not checked" && Selected(s, key.substr(0, 4)))
            continue;  // a level with no test that ran
        if (!Selected(s, key.substr(0, 4)))
            continue;
        possible += scheme.part.at(key);
        got += scheme.part.at(key) * p.fraction;
    }
    double sumAll = 0;
    for (const auto& [k, w] : scheme.part)
        sumAll += w;
    const double scale = scheme.total > 0 ? scheme.total : sumAll;
    s.total = possible > 0 ? got / possible * scale : 0;
    return s;
}

std::string StateClass(const std::string& state)
{
    if (state == "passed")
        return "ok";
    if (state == "failed")
        return "bad";
    if (state == "does not build" || state == "does not start")
        return "unbuilt";
    if (state == "missing")
        return "missing";
    return "none";
}

// A submission that is none: each part checked says why.
void MarkNoSubmission(Submission& s)
{
    const std::string reason = NoSubmission(s);
    if (reason.empty())
        return;
    s.ok = false;
    for (auto& [key, p] : s.parts)
        if (p.state != "not checked")
            p.message = reason;
}

// The summary's cell of a submission's name: a link to its report, its kind and build page;
// for one that is none, the reason, with the link to its build page (what was found).
std::string NameCell(const Submission& s, const std::string& name)
{
    const std::string reason = NoSubmission(s);
    if (!reason.empty())
        return "<tr><th>" + Html(s.name) + "<br><small><a href=\"" + Href(name) + "/build.html\">" + Html(reason) +
               "</a></small></th>";
    return "<tr><th><a href=\"" + Href(name) + "/report/index.html\">" + Html(s.name) + "</a><br><small>" +
           Html(s.kind) + ", <a href=\"" + Href(name) + "/build.html\">" + Html(W("class.build")) +
           "</a></small></th>";
}

void WriteBuildPage(const fs::path& dir, const Submission& s)
{
    std::ostringstream h;
    const std::string title = Html(W("class.build.title", {{"name", s.name}}));
    h << "<!DOCTYPE html>\n<html lang=\"" << (lang == messages::Lang::Fr ? "fr" : "en")
      << "\"><head><meta charset=\"utf-8\"><title>" << title
      << "</title><style>body{font-family:sans-serif;margin:2em}pre{background:#f4f4f4;padding:.6em;"
         "white-space:pre-wrap}</style></head><body>\n<h1>" << title << "</h1>\n<p>";
    // The link put in after the escaping, at a mark no text holds.
    std::string kind = Html(W("class.build.kind", {{"kind", s.kind.empty() ? "?" : s.kind}, {"log", "%%log%%"}}));
    if (const size_t at = kind.find("%%log%%"); at != std::string::npos)
        kind.replace(at, 7, "<a href=\"build.log\">build.log</a>");
    h << kind << "</p>\n" << FoundHtml(s);
    // What was removed before the build, what was never opened, what was not taken.
    for (const char* what : {"removed", "refused", "aside"}) {
        std::string items;
        for (const auto& f : s.aside) {
            if (f[0] != what)
                continue;
            if (f[1] == "more")
                items += "<li>" + Html(W("class.aside.more", {{"n", f[2]}})) + "</li>\n";
            else
                items += "<li><code>" + Html(text::ValidUtf8(f[2])) + "</code>: " +
                         Html(W(messages::Known("class.aside." + f[1]) ? "class.aside." + f[1] : "class.aside.other")) +
                         "</li>\n";
        }
        if (!items.empty())
            h << "<p>" << Html(W(std::string("class.build.") + what)) << "</p>\n<ul>\n" << items << "</ul>\n";
    }
    for (const std::string& e : exercises) {
        const std::string b = s.build.count(e) ? s.build.at(e) : "missing";
        // A program is built from the submission's sources this run, unless the submission is
        // of programs only.
        const std::string built = s.kind == "programs" ? "class.build.program" : "class.build.built";
        h << "<h2 id=\"" << e << "\">" << e << ": "
          << Html(W(b == "built" ? built : b == "unbuilt" ? "class.state.does not build" : "class.build.missing"))
          << "</h2>\n";
        if (b == "unbuilt")
            h << "<p>" << Html(W("class.build.errors")) << "</p>\n<pre>" << Html(s.errors.at(e)) << "</pre>\n";
    }
    h << "</body></html>\n";
    WriteFile(dir / "build.html", h.str());
}

void WriteJunit(const fs::path& dir, const Submission& s)
{
    std::ostringstream cases;
    int tests = 0, failures = 0, skipped = 0;
    const auto testcase = [&](const std::string& cls, const std::string& name, const std::string& result,
                              const std::string& message) {
        tests++;
        cases << "    <testcase classname=\"" << Html(cls) << "\" name=\"" << Html(name) << "\"";
        if (result == "passed") {
            cases << "/>\n";
        } else if (result == "failed") {
            failures++;
            cases << "><failure message=\"" << Html(OneLine(message)) << "\"/></testcase>\n";
        } else {
            skipped++;
            cases << "><skipped message=\"" << Html(OneLine(message)) << "\"/></testcase>\n";
        }
    };
    const bool whole = s.selected.size() == exercises.size();
    for (const std::string& e : exercises) {
        if (!Selected(s, e))
            continue;
        const std::string b = s.build.count(e) ? s.build.at(e) : "missing";
        const std::string cls = s.name + "." + e;
        if (b == "unbuilt")
            testcase(cls, s.name + ": " + e + " builds", "failed", "does not build: " + s.parts.at(std::string(e) + " seen").message);
        else if (b == "missing")
            testcase(cls, s.name + ": " + e + " is handed in", whole ? "failed" : "skipped", "missing: not handed in");
        for (const Row& r : s.rows)
            if (r.exercise == e)
                testcase(cls + "." + r.level, s.name + ": " + r.test, r.result == "passed" || r.result == "failed" ? r.result : "skipped",
                         r.message);
    }
    std::ostringstream j;
    j << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"" << Html(s.name)
      << "\" tests=\"" << tests << "\" failures=\"" << failures << "\" skipped=\"" << skipped << "\">\n"
      << cases.str() << "  </testsuite>\n</testsuites>\n";
    WriteFile(dir / "junit.xml", j.str());
}

}  // namespace

int main(int argc, char** argv)
{
    std::string report, marks;
    lang = messages::FromEnvironment();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--report")
            report = argv[i + 1];
        else if (a == "--marks")
            marks = argv[i + 1];
        else if (a == "--lang")
            lang = messages::Parse(argv[i + 1]);
        else {
            std::fprintf(stderr, "classreport: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (report.empty() || marks.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: classreport --report DIR --marks FILE [--lang en|fr]\n");
        return 2;
    }
    Scheme scheme;
    std::string why;
    if (!ReadScheme(marks, scheme, why)) {
        std::fprintf(stderr, "classreport: %s\n", why.c_str());
        return 2;
    }
    reportFd = open(report.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reportFd < 0) {
        std::fprintf(stderr, "classreport: no folder %s\n", report.c_str());
        return 2;
    }
    // Each submission's folder: submissions/NAME, a folder (not a link) holding the file
    // `submission`. The paths from here on are relative to the report folder.
    std::vector<std::pair<fs::path, Submission>> all;
    std::vector<fs::path> dirs;
    std::error_code e;
    for (const auto& d : fs::directory_iterator(fs::path(report) / "submissions", e)) {
        const fs::path rel = fs::path("submissions") / d.path().filename();
        if (d.symlink_status(e).type() == fs::file_type::directory && IsFile(rel / "submission"))
            dirs.push_back(rel);
    }
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path& d : dirs)
        all.push_back({d, Read(d, scheme)});

    std::ostringstream tsv;
    tsv << "submission\texercise\tlevel\tresult\tpassed\tfailed\tskipped\tmessage\n";
    std::ostringstream csv;
    csv << "submission,total";
    for (const std::string& k : scheme.order)
        csv << "," << Csv(k);
    csv << "\n";

    std::ostringstream rows;
    int status = 0;
    for (auto& [dir, s] : all) {
        MarkNoSubmission(s);
        WriteBuildPage(dir, s);
        WriteJunit(dir, s);
        const std::string name = dir.string();  // submissions/NAME
        for (const std::string& ex : exercises)
            for (const char* lv : levels) {
                const Part& p = s.parts.at(std::string(ex) + " " + lv);
                tsv << OneLine(s.name) << '\t' << ex << '\t' << lv << '\t' << p.state << '\t' << p.passed << '\t'
                    << p.failed << '\t' << p.skipped << '\t' << OneLine(p.message).substr(0, 300) << '\n';
            }
        csv << Csv(OneLine(s.name)) << "," << Number(s.total);
        for (const std::string& k : scheme.order) {
            const Part& p = s.parts.at(k);
            csv << "," << (p.state == "not checked" ? "" : Number(scheme.part.at(k) * p.fraction));
        }
        csv << "\n";

        rows << NameCell(s, name) << "<td class=\"mark\">"
             << Number(s.total) << "</td>";
        for (const std::string& ex : exercises)
            for (const char* lv : levels) {
                const Part& p = s.parts.at(std::string(ex) + " " + lv);
                const std::string link = p.state == "does not build" || p.state == "missing"
                                             ? Href(name) + "/build.html#" + ex
                                             : Href(name) + "/report/index.html#" + ex;
                const std::string state = W("class.state." + p.state);
                std::string title = state;
                if (p.passed || p.failed)
                    title += ": " + W("class.tests", {{"passed", std::to_string(p.passed)},
                                                      {"all", std::to_string(p.passed + p.failed)}});
                if (!p.message.empty())
                    title += "; " + OneLine(p.message).substr(0, 200);
                rows << "<td class=\"" << StateClass(p.state) << "\" title=\"" << Html(title) << "\">";
                if (p.state == "not checked")
                    rows << "&ndash;";
                else
                    rows << "<a href=\"" << link << "\">" << Html(state) << "</a>";
                rows << "</td>";
            }
        rows << "</tr>\n";

        // The terminal: one sentence a submission.
        std::map<std::string, std::vector<std::string>> by;
        for (const std::string& ex : exercises) {
            const Part& seen = s.parts.at(std::string(ex) + " seen");
            const Part& drawn = s.parts.at(std::string(ex) + " drawn");
            if (seen.state == "does not build" || seen.state == "does not start" || seen.state == "missing")
                by[seen.state].push_back(ex);
            else {
                if (seen.state == "failed")
                    by["failed"].push_back(std::string(ex) + " " + W("class.seen"));
                if (drawn.state == "failed")
                    by["failed"].push_back(std::string(ex) + " " + W("class.drawn"));
            }
        }
        std::string line = "  " + W("class.line", {{"name", OneLine(s.name)}, {"total", Number(s.total)},
                                                   {"max", Number(scheme.total > 0 ? scheme.total : 0)}}) +
                           (s.ok ? W("class.line.passed") : "");
        if (const std::string reason = NoSubmission(s); !reason.empty())
            line += W("class.line.reason", {{"reason", reason}});
        for (const char* what : {"failed", "does not build", "does not start", "missing"}) {
            if (!by.count(what))
                continue;
            std::string list;
            for (const std::string& x : by[what])
                list += (list.empty() ? "" : " ") + x;
            line += W("class.line.part", {{"what", W(std::string("class.state.") + what)}, {"list", list}});
        }
        std::cout << line << "\n";
        if (!s.ok)
            status = 1;
    }

    std::ostringstream h;
    // The markup put in after the escaping, at marks no text holds.
    std::string intro = Html((all.size() == 1 ? W("class.count.one") : W("class.count", {{"n", std::to_string(all.size())}})) +
                             " " + W("class.intro", {{"seen", "%%1%%"}, {"drawn", "%%2%%"}, {"marks", "%%3%%"}, {"tsv", "%%4%%"}}));
    for (const auto& [mark, markup] : std::vector<std::pair<std::string, std::string>>{
             {"%%1%%", "<b>" + Html(W("class.seen")) + "</b>"},
             {"%%2%%", "<b>" + Html(W("class.drawn")) + "</b>"},
             {"%%3%%", "<a href=\"marks.csv\">marks.csv</a>"},
             {"%%4%%", "<a href=\"class.tsv\">class.tsv</a>"}})
        if (const size_t at = intro.find(mark); at != std::string::npos)
            intro.replace(at, mark.size(), markup);
    h << "<!DOCTYPE html>\n<html lang=\"" << (lang == messages::Lang::Fr ? "fr" : "en")
      << "\"><head><meta charset=\"utf-8\"><title>" << Html(W("class.title")) << "</title>\n"
         "<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
         "td,th{border:1px solid #ccc;padding:.25em .45em;font-size:90%;text-align:center}"
         "th{text-align:left}td a{color:inherit;text-decoration:none}.ok{background:#d8f5d0}"
         ".bad{background:#f9c9c4}.unbuilt{background:#fbd9a0}.missing{background:#e2e2e2}"
         ".none{color:#999}.mark{font-weight:bold}</style></head><body>\n"
         "<h1>" << Html(W("class.title")) << "</h1>\n<p>" << intro << "</p>\n<table>\n<tr><th rowspan=\"2\">"
      << Html(W("class.submission")) << "</th><th rowspan=\"2\">" << Html(W("class.mark"))
      << (scheme.total > 0 ? " /" + Number(scheme.total) : "") << "</th>";
    for (const std::string& ex : exercises)
        h << "<th colspan=\"2\">" << ex << "</th>";
    h << "</tr>\n<tr>";
    for (size_t k = 0; k < exercises.size(); k++)
        h << "<th>" << Html(W("class.seen")) << "</th><th>" << Html(W("class.drawn")) << "</th>";
    h << "</tr>\n" << rows.str() << "</table>\n</body></html>\n";
    // Written once all is read, never through a link.
    if (!WriteFile("class.tsv", tsv.str()) || !WriteFile("marks.csv", csv.str()) || !WriteFile("index.html", h.str()))
        return 2;
    std::cout << W("class.written", {{"path", (fs::path(report) / "index.html").string()}}) << "\n";
    return status;
}
