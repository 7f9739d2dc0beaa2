// classreport: the summary of scripts/check --class. Reads the folder of each submission in a
// class report, submissions/NAME/ (what its build left: build.tsv, set-aside.tsv; what its
// check found: report/results.tsv) and writes:
//   index.html   one row per submission; per exercise its two levels, each linking to the
//                submission's report (or its build page)
//   class.tsv    one row per submission, exercise and level
//   marks.csv    one row per submission: the total and each part, by the marking scheme,
//                the student's name and id (--csv fr: ";" and "17,50", French headers)
//   grading-worksheet.csv  the marks and feedback as a course site's offline grading imports
//   feedback/NAME.html, NAME.txt, feedback.zip  every student's feedback, to hand back
//   marks.tsv    the same, tab-separated, for programs (the next run's comparison)
//   changes.tsv  when previous/ holds the last run's class.tsv and marks.tsv: per submission,
//                what changed since (its mark, parts, first failure), also on index.html
//                and the terminal
//   submissions/NAME/junit.xml, build.html, feedback.html, feedback.txt
// shows twins.tsv (the pairs of submissions that handed in the same work, found by
// scripts/check-class) on index.html, and prints one line per submission. Exit status: 0 when
// every submission passed all it was checked for, 1 otherwise, 2 on a usage error. Below the report folder no link is followed,
// only regular files are read (each at most a few MB) or written: what a submission's folder
// holds was written from what the submission did.
//
//   classreport --report DIR --marks FILE [--lang en|fr] [--csv en|fr]

#include "feedback.h"
#include "changes.h"
#include "messages.h"
#include "record.h"
#include "render.h"
#include "text.h"
#include "zip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

namespace classreport {
// The templates of templates/, built into the program.
const std::map<std::string, std::string>& TemplateSources();
}  // namespace classreport

namespace {

std::string Render(const std::string& name, const mstch::node& data)
{
    return templates::Render(classreport::TemplateSources(), name, data);
}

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

// At most `limit` bytes of regular file `rel`, reached through no link (never a FIFO or
// device): "" otherwise.
std::string ReadBelow(const fs::path& rel, size_t limit = 1 << 20)
{
    // O_NONBLOCK: opening a FIFO does not wait for a writer; text::ReadOpened then refuses it.
    return text::ReadOpened(OpenBelow(rel, O_RDONLY | O_NONBLOCK), limit);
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
using text::Trim;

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
std::string Csv(const std::string& s, char separator = ',')
{
    const bool formula = !s.empty() && s[0] != '\0' && std::strchr("=+-@\t\r", s[0]) != nullptr;
    if (!formula && s.find_first_of(std::string("\"\r\n") + separator) == std::string::npos)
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

// The form of marks.csv: English (",", "17.50") or a French spreadsheet's (";", "17,50", French
// headers).
messages::Lang csvForm = messages::Lang::En;
char CsvSeparator()
{
    return csvForm == messages::Lang::Fr ? ';' : ',';
}

// The kind of a submission, as the pages say it.
std::string KindWord(const std::string& kind)
{
    return messages::Known("class.kind." + kind) ? W("class.kind." + kind) : kind;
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
    for (const std::string& l : Split(ReadBelow(dir / "found.tsv"), '\n'))
        if (const auto f = Split(l, '\t'); f.size() >= 2)
            s.found.push_back(f);
    if (const std::string i = Trim(ReadBelow(dir / "intake")); !i.empty())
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

// The build page's account of what was found, for its template: the archive unpacked, the
// folder gone down into, the kind and why, each exercise's file and why, and the files.
void FoundData(const Submission& s, mstch::map& page)
{
    mstch::array found, taken, files;
    for (const auto& f : s.found) {
        if (f[0] == "archive")
            found.push_back(W("class.found.archive", {{"file", text::ValidUtf8(f[1])}}));
        else if (f[0] == "descended")
            found.push_back(W("class.found.descended", {{"folder", text::ValidUtf8(f[1])}}));
        else if (f[0] == "kind" && f.size() >= 3 && f[1] != "none")
            found.push_back(W("class.found.kind", {{"kind", KindWord(f[1])},
                                                   {"why", W(messages::Known("class.found.why." + f[2])
                                                                 ? "class.found.why." + f[2]
                                                                 : "class.found.why.none")}}));
        else if (f[0] == "taken" && f.size() >= 4)
            taken.push_back(W("class.found.taken",
                              {{"exercise", f[1]},
                               {"file", text::ValidUtf8(f[2])},
                               {"why", W(messages::Known("class.found.taken." + f[3]) ? "class.found.taken." + f[3]
                                                                                      : "class.found.taken.named",
                                         {{"exercise", f[1]}})}}));
        else if (f[0] == "file")
            files.push_back(mstch::map{{"isFile", true}, {"file", text::ValidUtf8(f[1])}});
        else if (f[0] == "more")
            files.push_back(mstch::map{{"isFile", false}, {"text", W("class.found.more", {{"n", f[1]}})}});
    }
    page["reason"] = NoSubmission(s);
    page["found"] = found;
    page["taken"] = taken.empty() ? mstch::node(false) : mstch::map{{"items", taken}};
    page["files"] = files.empty() ? mstch::node(false) : mstch::map{{"items", files}};
    page["noFiles"] = W("class.found.none");
    page["filesWord"] = W("class.found.files");
}

void ReadFolder(const fs::path& dir, Submission& s)
{
    s.name = Trim(ReadBelow(dir / "submission"));
    s.kind = Trim(ReadBelow(dir / "kind"));
    for (const std::string& l : Split(ReadBelow(dir / "set-aside.tsv"), '\n'))
        if (const auto f = Split(l, '\t'); f.size() == 3)
            s.aside.push_back(f);
    // By path, each kind's count of more last.
    std::stable_sort(s.aside.begin(), s.aside.end(), [](const auto& a, const auto& b) {
        return std::make_pair(a[1] == "more", a[2]) < std::make_pair(b[1] == "more", b[2]);
    });
    ReadIntake(dir, s);
    for (const std::string& e : Split(Trim(ReadBelow(dir / "selected")), ','))
        if (!e.empty())
            s.selected.push_back(e);
    for (const std::string& l : Split(ReadBelow(dir / "build.tsv"), '\n')) {
        const auto f = Split(l, '\t');
        if (f.size() >= 2) {
            s.build[f[0]] = f[1];
            s.errors[f[0]] = f.size() > 2 ? Unescape(f[2]) : "";
            s.stopped[f[0]] = f.size() > 3 ? f[3] : "";
        }
    }
    const std::string tsv = ReadBelow(dir / "report" / "results.tsv", 16 << 20);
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
}

// A level of an exercise that was built and started, from its tests' results: its state, its
// first failure, and the share of it passed, each behaviour weighted as the scheme says.
Part Tested(const Submission& s, const std::string& e, const char* lv, const Scheme& scheme)
{
    const std::string key = e + " " + lv;
    Part p;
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
    double sum = 0, weights = 0;
    for (const auto& [behaviour, counts] : byBehaviour) {
        const auto w = scheme.behaviour.find(key + "|" + behaviour);
        const double weight = w == scheme.behaviour.end() ? 1 : w->second;
        sum += weight * counts.first / counts.second;
        weights += weight;
    }
    p.fraction = weights > 0 ? sum / weights : 0;
    return p;
}

// A level of an exercise: not selected, not built, missing, not started, or as tested. A level
// that fails takes the submission's `ok` away (a missing one only when the whole lab was asked).
Part Assess(Submission& s, const std::string& e, const char* lv, const Scheme& scheme, bool whole)
{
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
        p = Tested(s, e, lv, scheme);
        if (p.state == "failed")
            s.ok = false;
    }
    return p;
}

// The mark: each part checked counts its weight times the share of it passed; the sum is
// scaled to the scheme's total over the parts checked.
double Total(Submission& s, const Scheme& scheme)
{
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
    return possible > 0 ? got / possible * scale : 0;
}

Submission Read(const fs::path& dir, const Scheme& scheme)
{
    Submission s;
    ReadFolder(dir, s);
    const bool whole = s.selected.size() == exercises.size();
    for (const std::string& e : exercises)
        for (const char* lv : levels)
            s.parts[std::string(e) + " " + lv] = Assess(s, e, lv, scheme, whole);
    s.total = Total(s, scheme);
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
// A submission's first cell: its name and links to its pages, or why there is nothing to check.
mstch::map NameCell(const Submission& s, const std::string& name)
{
    const std::string reason = NoSubmission(s);
    return {{"name", s.name}, {"href", Href(name)}, {"reason", reason}, {"kind", KindWord(s.kind)},
            {"buildWord", W("class.build")}, {"feedbackWord", W("class.feedback")}};
}

// A sentence with markup at marks that no text holds ("%%1%%"), for a template: its pieces in
// order, each a text or the markup of the mark found there (a bold word or a link).
mstch::array Pieces(const std::string& sentence, const std::vector<std::pair<std::string, mstch::map>>& marks)
{
    mstch::array r;
    std::string rest = sentence;
    std::vector<bool> used(marks.size(), false);
    for (;;) {
        size_t first = std::string::npos, which = 0;
        for (size_t k = 0; k < marks.size(); k++)
            if (!used[k])
                if (const size_t at = rest.find(marks[k].first); at < first) {
                    first = at;
                    which = k;
                }
        if (first == std::string::npos)
            break;
        used[which] = true;
        r.push_back(mstch::map{{"text", rest.substr(0, first)}, {"bold", std::string()}, {"link", false}});
        r.push_back(marks[which].second);
        rest = rest.substr(first + marks[which].first.size());
    }
    r.push_back(mstch::map{{"text", rest}, {"bold", std::string()}, {"link", false}});
    return r;
}

mstch::map Bold(const std::string& word)
{
    return {{"text", std::string()}, {"bold", word}, {"link", false}};
}

mstch::map Link(const std::string& file)
{
    return {{"text", std::string()}, {"bold", std::string()}, {"link", mstch::map{{"href", file}, {"label", file}}}};
}

void WriteBuildPage(const fs::path& dir, const Submission& s)
{
    // The link goes in at a mark no text holds: the sentence is cut there.
    const std::string kind = W("class.build.kind", {{"kind", s.kind.empty() ? "?" : KindWord(s.kind)}, {"log", "%%log%%"}});
    const size_t at = kind.find("%%log%%");
    mstch::map page{{"lang", std::string(lang == messages::Lang::Fr ? "fr" : "en")},
                    {"title", W("class.build.title", {{"name", s.name}})},
                    {"kindBefore", kind.substr(0, at)},
                    {"log", at != std::string::npos},
                    {"kindAfter", at == std::string::npos ? std::string() : kind.substr(at + 7)},
                    {"errorsWord", W("class.build.errors")}};
    FoundData(s, page);
    // What was removed before the build, what was never opened, what was not taken.
    mstch::array aside;
    for (const char* what : {"removed", "refused", "aside"}) {
        mstch::array items;
        for (const auto& f : s.aside) {
            if (f[0] != what)
                continue;
            if (f[1] == "more")
                items.push_back(mstch::map{
                    {"isFile", false}, {"text", f[2] == "1" ? W("class.aside.more.one") : W("class.aside.more", {{"n", f[2]}})}});
            else
                items.push_back(mstch::map{
                    {"isFile", true}, {"file", text::ValidUtf8(f[2])},
                    {"text", W(messages::Known("class.aside." + f[1]) ? "class.aside." + f[1] : "class.aside.other")}});
        }
        if (!items.empty())
            aside.push_back(mstch::map{{"title", W(std::string("class.build.") + what)}, {"items", items}});
    }
    page["aside"] = aside;
    mstch::array built;
    for (const std::string& e : exercises) {
        const std::string b = s.build.count(e) ? s.build.at(e) : "missing";
        // A program is built from the submission's sources this run, unless the submission is
        // of programs only.
        const std::string program = s.kind == "programs" ? "class.build.program" : "class.build.built";
        built.push_back(mstch::map{
            {"name", e},
            {"state", W(b == "built" ? program : b == "unbuilt" ? "class.state.does not build" : "class.build.missing")},
            {"errors", b == "unbuilt" ? mstch::node(mstch::map{{"text", s.errors.at(e)}}) : mstch::node(false)}});
    }
    page["exercises"] = built;
    WriteFile(dir / "build.html", Render("build", page));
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


// ---- What is handed back: feedback and a gradebook's files --------------------------------

// The paths of this machine no text handed back may hold (the report's, the home folder's),
// the longest first: what a message quotes of them is cut out.
std::vector<std::string> machinePaths;

std::string Scrub(std::string s)
{
    for (const std::string& p : machinePaths)
        for (size_t at; (at = s.find(p)) != std::string::npos;)
            s.replace(at, p.size(), "\xE2\x80\xA6");
    return s;
}

// A name a file may take on any system a teacher unpacks the archive on.
std::string FileName(const std::string& name)
{
    std::string r;
    for (char c : name)
        r += static_cast<unsigned char>(c) < 0x20 || std::strchr("/\\:*?\"<>|", c) ? '_' : c;
    r = text::ValidUtf8(Trim(r).substr(0, 120));
    while (!r.empty() && (r[0] == '.' || r[0] == ' '))
        r.erase(0, 1);
    return r.empty() ? "submission" : r;
}

// The frames a failed test kept in its record, as the report shows them: the PNG files its
// images.tsv names, at most two, each at most 96 KB, while `budget` lasts; those left out are
// counted in `left`.
std::vector<std::string> PicturesOf(const fs::path& dir, const std::string& test, size_t& budget, int& left)
{
    std::string folder = test;
    std::replace(folder.begin(), folder.end(), '/', '-');
    const fs::path record = dir / "report" / "records" / folder;
    const size_t limit = 96 << 10;
    std::vector<std::string> r;
    for (const std::string& l : Split(ReadBelow(record / "images.tsv", 64 << 10), '\n')) {
        const std::string file = Split(l, '\t').front();
        const bool plain = file.size() > 4 && file.size() < 100 && file[0] != '.' &&
                           file.compare(file.size() - 4, 4, ".png") == 0 &&
                           file.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
                               std::string::npos;
        if (!plain)
            continue;
        const std::string png = r.size() < 2 ? ReadBelow(record / file, limit + 1) : "";
        if (png.size() <= limit && png.size() <= budget && png.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0) {
            budget -= png.size();
            r.push_back(png);
        } else
            left++;
    }
    return r;
}

// The feedback of submission `s`: its parts scaled as its total is (so that they add up to
// it), and what failed, a sentence per behaviour with its pictures.
feedback::Page FeedbackOf(const fs::path& dir, const Submission& s, const Scheme& scheme)
{
    feedback::Page page;
    page.student = feedback::FromFolder(OneLine(s.name));
    double possible = 0, sumAll = 0;
    for (const auto& [k, w] : scheme.part)
        sumAll += w;
    for (const std::string& k : scheme.order)
        if (Selected(s, k.substr(0, k.find(' '))) && s.parts.at(k).state != "not checked")
            possible += scheme.part.at(k);
    page.max = scheme.total > 0 ? scheme.total : sumAll;
    page.total = s.total;
    const double scale = possible > 0 ? page.max / possible : 0;
    for (const std::string& k : scheme.order) {
        const Part& p = s.parts.at(k);
        if (p.state == "not checked")
            continue;
        const double w = scheme.part.at(k) * scale;
        page.parts.push_back({k.substr(0, k.find(' ')), k.substr(k.find(' ') + 1), p.state, p.passed, p.passed + p.failed,
                              w * p.fraction, w});
    }
    size_t budget = 150 << 10;
    for (const std::string& ex : exercises)
        for (const char* lv : levels) {
            const Part& p = s.parts.at(ex + " " + lv);
            if (p.state == "does not build" || p.state == "missing" || p.state == "does not start") {
                if (std::string(lv) == "seen")
                    page.failures.push_back(
                        {ex, "", "",
                         p.state == "missing" ? W("class.build.missing")
                                              : W("class.state." + p.state) + (lang == messages::Lang::Fr ? " : " : ": ") +
                                                    Scrub(OneLine(p.message)).substr(0, 300),
                         1, {}});
                continue;
            }
            if (p.state != "failed")
                continue;
            const size_t first = page.failures.size();
            for (const Row& r : s.rows) {
                if (r.exercise != ex || r.level != lv || r.result != "failed")
                    continue;
                auto same = std::find_if(page.failures.begin() + first, page.failures.end(),
                                         [&](const feedback::Failure& f) { return f.behaviour == r.behaviour; });
                if (same != page.failures.end())
                    same->tests++;
                else
                    page.failures.push_back({ex, lv, OneLine(r.behaviour), Scrub(OneLine(r.message)).substr(0, 500), 1,
                                             PicturesOf(dir, r.test, budget, page.picturesLeftOut)});
            }
            if (page.failures.size() == first)  // failed with no failed test: the check did not run
                page.failures.push_back({ex, lv, "", Scrub(OneLine(p.message)), 1, {}});
        }
    return page;
}

// Folder `rel` below the report, made when it is not there, emptied of the files it holds.
bool EmptyFolder(const std::string& rel)
{
    if (mkdirat(reportFd, rel.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    const int fd = OpenBelow(rel, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    DIR* d = fdopendir(dup(fd));
    std::vector<std::string> names;
    for (dirent* e; d && (e = readdir(d));)
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, ".."))
            names.push_back(e->d_name);
    if (d)
        closedir(d);
    for (const std::string& n : names)
        unlinkat(fd, n.c_str(), 0);
    close(fd);
    return true;
}

// The feedback of every submission gathered in feedback/ (a page and a text named after each
// student) and in feedback.zip, ready to upload back.
void WriteFeedbackFolder(const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& pages)
{
    if (!EmptyFolder("feedback")) {
        std::fprintf(stderr, "classreport: cannot make the folder feedback\n");
        return;
    }
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, page] : pages) {
        for (const auto& [ext, content] : {std::make_pair(".html", page.first), std::make_pair(".txt", page.second)}) {
            WriteFile(fs::path("feedback") / (name + ext), content);
            files.push_back({"feedback/" + name + ext, content});
        }
    }
    WriteFile("feedback.zip", zip::Stored(files));
}

// The worksheet a course site's offline grading imports (Moodle's columns): the participant's
// identifier where the folder name gave it, the name, the mark and its maximum, the feedback
// text. Always "," and "17.50", as the site writes its own worksheet.
std::string Worksheet(const std::vector<feedback::Page>& pages, const std::vector<std::string>& texts)
{
    std::string w = "Identifier,Full name,Grade,Maximum grade,Feedback comments\n";
    for (size_t i = 0; i < pages.size(); i++) {
        const feedback::Page& p = pages[i];
        w += Csv(p.student.id.empty() ? "" : "Participant " + p.student.id) + "," + Csv(p.student.name) + "," +
             feedback::Mark(p.total, messages::Lang::En) + "," + feedback::Mark(p.max, messages::Lang::En) + "," +
             Csv(texts[i]) + "\n";
    }
    return w;
}

// The paths Scrub cuts out: the report folder as given and as it really is, the home folder.
void MachinePaths(const std::string& report)
{
    std::error_code e;
    for (const std::string& p : {fs::absolute(report, e).lexically_normal().string(), fs::canonical(report, e).string(),
                                 std::string(std::getenv("HOME") ? std::getenv("HOME") : "")}) {
        std::string q = p;
        while (q.size() > 1 && q.back() == '/')
            q.pop_back();
        if (q.size() > 1 && std::find(machinePaths.begin(), machinePaths.end(), q) == machinePaths.end())
            machinePaths.push_back(q);
    }
    std::sort(machinePaths.begin(), machinePaths.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

// marks.csv's header: the submission, its total, each part, then the student's name and id.
void MarksHeader(std::ostream& csv, const Scheme& scheme)
{
    const char sep = CsvSeparator();
    const auto word = [](const std::string& id) { return messages::Say(id, {}, csvForm); };
    csv << Csv(word("class.csv.submission"), sep) << sep << Csv(word("class.csv.total"), sep);
    for (const std::string& k : scheme.order) {
        const size_t space = k.find(' ');
        csv << sep << Csv(k.substr(0, space) + " " + word("class." + k.substr(space + 1)), sep);
    }
    csv << sep << Csv(word("class.csv.name"), sep) << sep << Csv(word("class.csv.id"), sep) << "\n";
}

void MarksRow(std::ostream& csv, const Submission& s, const Scheme& scheme)
{
    const char sep = CsvSeparator();
    const feedback::Student student = feedback::FromFolder(OneLine(s.name));
    csv << Csv(OneLine(s.name), sep) << sep << feedback::Mark(s.total, csvForm);
    for (const std::string& k : scheme.order) {
        const Part& p = s.parts.at(k);
        csv << sep << (p.state == "not checked" ? "" : feedback::Mark(scheme.part.at(k) * p.fraction, csvForm));
    }
    csv << sep << Csv(student.name, sep) << sep << Csv(student.id, sep) << "\n";
}

// submissions/NAME/feedback.html and feedback.txt, and their copies for feedback/, named
// after the student (the folder's name where two students share one).
void WriteFeedback(const fs::path& dir, const Submission& s, const Scheme& scheme, std::vector<feedback::Page>& pages,
                   std::vector<std::string>& texts,
                   std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& files)
{
    const feedback::Page page = FeedbackOf(dir, s, scheme);
    const std::string html = feedback::Html(page, lang), txt = feedback::Text(page, lang);
    WriteFile(dir / "feedback.html", html);
    WriteFile(dir / "feedback.txt", txt);
    pages.push_back(page);
    texts.push_back(txt);
    const auto taken = [&](const std::string& n) {
        return std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.first == n; });
    };
    std::string name = FileName(page.student.name);
    if (taken(name))
        name = FileName(OneLine(s.name));
    for (int k = 2; taken(name); k++)
        name = FileName(page.student.name) + " (" + std::to_string(k) + ")";
    files.push_back({name, {html, txt}});
}

// What the command line asks for; Parse says a usage error on standard error (status 2).
struct Arguments {
    std::string report, marks, csv;
};

bool Parse(int argc, char** argv, Arguments& a)
{
    lang = messages::FromEnvironment();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string o = argv[i];
        if (o == "--report")
            a.report = argv[i + 1];
        else if (o == "--marks")
            a.marks = argv[i + 1];
        else if (o == "--lang")
            lang = messages::Parse(argv[i + 1]);
        else if (o == "--csv")
            a.csv = argv[i + 1];
        else {
            std::fprintf(stderr, "classreport: unknown option %s\n", o.c_str());
            return false;
        }
    }
    if (a.report.empty() || a.marks.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: classreport --report DIR --marks FILE [--lang en|fr] [--csv en|fr]\n");
        return false;
    }
    if (!a.csv.empty() && a.csv != "en" && a.csv != "fr") {
        std::fprintf(stderr, "classreport: no form '%s' for marks.csv (en or fr)\n", a.csv.c_str());
        return false;
    }
    csvForm = a.csv.empty() ? lang : a.csv == "fr" ? messages::Lang::Fr : messages::Lang::En;
    return true;
}

// Each submission's folder: submissions/NAME, a folder (not a link) holding the file
// `submission`, by name. The paths from here on are relative to the report folder.
std::vector<std::pair<fs::path, Submission>> ReadSubmissions(const std::string& report, const Scheme& scheme)
{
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
    return all;
}

// What the summary gathers as it goes through the submissions, and writes once all is read.
struct Summary {
    std::ostringstream tsv, marksCsv, marksTsv, changesTsv;
    std::vector<feedback::Page> pages;
    std::vector<std::string> texts;
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> feedbackFiles;
    mstch::array rows;
    // The last run's states, when scripts/check-class kept its summary, and who is still here.
    bool hasPrevious = false;
    changes::States before;
    std::map<std::string, bool> stillHere;
    int status = 0;
};

// The files' header lines and the last run's states.
void StartSummary(Summary& sum, const Scheme& scheme)
{
    sum.tsv << "submission\texercise\tlevel\tresult\tpassed\tfailed\tskipped\tmessage\n";
    MarksHeader(sum.marksCsv, scheme);
    sum.hasPrevious = IsFile("previous/class.tsv");
    if (sum.hasPrevious)
        sum.before = changes::Read(ReadBelow("previous/class.tsv", 16 << 20), ReadBelow("previous/marks.tsv", 4 << 20));
    sum.changesTsv << "submission\tchange\tmark\twas\twhat\n";
    sum.marksTsv << "submission\ttotal";
    for (const std::string& k : scheme.order)
        sum.marksTsv << '\t' << k;
    sum.marksTsv << '\n';
}

// A submission's rows of class.tsv, one for each level of each exercise.
void ClassRows(std::ostream& tsv, const Submission& s)
{
    for (const std::string& ex : exercises)
        for (const char* lv : levels) {
            const Part& p = s.parts.at(std::string(ex) + " " + lv);
            tsv << OneLine(s.name) << '\t' << ex << '\t' << lv << '\t' << p.state << '\t' << p.passed << '\t'
                << p.failed << '\t' << p.skipped << '\t' << OneLine(p.message).substr(0, 300) << '\n';
        }
}

// This run's state of a submission, to compare with the last one's, and to be compared with by
// the next (its row of marks.tsv).
changes::State StateOf(const Submission& s, const Scheme& scheme, std::ostream& marksTsv)
{
    changes::State now;
    now.total = Number(s.total);
    for (const std::string& ex : exercises)
        for (const char* lv : levels)
            now.Note(std::string(ex) + " " + lv, s.parts.at(std::string(ex) + " " + lv).state);
    marksTsv << OneLine(s.name) << '\t' << now.total;
    for (const std::string& k : scheme.order) {
        const Part& p = s.parts.at(k);
        marksTsv << '\t' << (p.state == "not checked" ? "" : Number(scheme.part.at(k) * p.fraction));
    }
    marksTsv << '\n';
    return now;
}

// What changed since the last run, as the summary says it: its cell, what the terminal line
// says after the mark and at its end.
struct ChangeWords {
    std::string cell, was, line;
};

ChangeWords SayChange(const Submission& s, const changes::Change& change, const changes::State& now,
                      const changes::State* was, std::ostream& changesTsv)
{
    ChangeWords w;
    std::string en, shown, rest;
    for (size_t k = 0; k < change.en.size(); k++) {
        en += (k ? "; " : "") + change.en[k];
        shown += (k ? "; " : "") + change.shown[k];
        if (change.was.empty() || k > 0)
            rest += (rest.empty() ? "" : "; ") + change.shown[k];
    }
    changesTsv << OneLine(s.name) << '\t' << change.kind << '\t' << now.total << '\t' << (was == nullptr ? "" : was->total)
               << '\t' << OneLine(en) << '\n';
    w.cell = change.kind == "new" ? W("class.change.new") : change.kind == "unchanged" ? W("class.change.same") : shown;
    if (change.kind == "new")
        w.was = W("class.line.new");
    else if (!change.was.empty())
        w.was = W("class.line.was", {{"was", change.was}});
    if (!rest.empty())
        w.line += W("class.line.changes", {{"list", rest}});
    return w;
}

// A submission's cells of the summary's table, one for each level of each exercise: its state,
// linked to the page that tells why.
mstch::array SummaryCells(const Submission& s, const std::string& name)
{
    mstch::array cells;
    for (const std::string& ex : exercises)
        for (const char* lv : levels) {
            const Part& p = s.parts.at(std::string(ex) + " " + lv);
            const std::string link = p.state == "does not build" || p.state == "missing"
                                         ? Href(name) + "/build.html#" + ex
                                         : Href(name) + "/report/index.html#" + ex;
            const std::string state = W("class.state." + p.state);
            std::string title = state;
            if (p.passed || p.failed)
                title += ": " + W(p.passed == 1 ? "class.tests.one" : "class.tests", {{"passed", std::to_string(p.passed)},
                                                  {"all", std::to_string(p.passed + p.failed)}});
            if (!p.message.empty())
                title += "; " + OneLine(p.message).substr(0, 200);
            cells.push_back(mstch::map{{"cls", StateClass(p.state)}, {"title", title},
                                       {"checked", p.state != "not checked"}, {"link", link}, {"state", state}});
        }
    return cells;
}

// The terminal's sentence for a submission, without what changed.
std::string TerminalLine(const Submission& s, const Scheme& scheme, const std::string& changeWas)
{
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
                       changeWas + (s.ok ? W("class.line.passed") : "");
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
    return line;
}

// One submission into the summary: its build page, its JUnit file and feedback written, its
// rows of the files and of the table gathered, its sentence on the terminal.
void Summarise(const fs::path& dir, Submission& s, const Scheme& scheme, Summary& sum)
{
    MarkNoSubmission(s);
    WriteBuildPage(dir, s);
    WriteJunit(dir, s);
    const std::string name = dir.string();  // submissions/NAME
    ClassRows(sum.tsv, s);
    MarksRow(sum.marksCsv, s, scheme);
    WriteFeedback(dir, s, scheme, sum.pages, sum.texts, sum.feedbackFiles);
    const changes::State now = StateOf(s, scheme, sum.marksTsv);
    const auto found = sum.before.find(OneLine(s.name));
    const changes::State* was = found == sum.before.end() ? nullptr : &found->second;
    sum.stillHere[OneLine(s.name)] = true;
    const changes::Change change = changes::Compare(was, now, exercises, lang);
    const ChangeWords words = sum.hasPrevious ? SayChange(s, change, now, was, sum.changesTsv) : ChangeWords{};
    sum.rows.push_back(mstch::map{
        {"who", NameCell(s, name)}, {"mark", feedback::Mark(s.total, lang)},
        {"change", sum.hasPrevious ? mstch::node(mstch::map{{"kind", change.kind}, {"text", words.cell}}) : mstch::node(false)},
        {"cells", SummaryCells(s, name)}});
    std::cout << TerminalLine(s, scheme, words.was) << words.line << "\n";
    if (!s.ok)
        sum.status = 1;
}

// The summary page's data: its title, introduction, table and twins; what changed is added by
// ChangesData.
mstch::map PageData(size_t count, const Scheme& scheme, const Summary& sum)
{
    mstch::array levelWords;
    for (size_t k = 0; k < exercises.size(); k++)
        levelWords.push_back(mstch::map{{"seen", W("class.seen")}, {"drawn", W("class.drawn")}});
    mstch::array exerciseNames(exercises.begin(), exercises.end());
    return mstch::map{
        {"lang", std::string(lang == messages::Lang::Fr ? "fr" : "en")},
        {"title", W("class.title")},
        {"intro", Pieces((count == 1 ? W("class.count.one") : W("class.count", {{"n", std::to_string(count)}})) + " " +
                             W("class.intro", {{"seen", "%%1%%"}, {"drawn", "%%2%%"}, {"marks", "%%3%%"}, {"tsv", "%%4%%"}}),
                         {{"%%1%%", Bold(W("class.seen"))}, {"%%2%%", Bold(W("class.drawn"))},
                          {"%%3%%", Link("marks.csv")}, {"%%4%%", Link("class.tsv")}})},
        {"submissionWord", W("class.submission")},
        {"markWord", W("class.mark") + (scheme.total > 0 ? " /" + feedback::Mark(scheme.total, lang) : "")},
        {"changesWord", sum.hasPrevious ? W("class.changes") : std::string()},
        {"exercises", exerciseNames},
        {"levels", levelWords},
        {"rows", sum.rows},
        {"changes", false},
        {"twins", changes::TwinsData(ReadBelow("twins.tsv", 4 << 20), lang)}};
}

// What changed since the last run, for the page: its introduction and those gone since, who get
// their rows of changes.tsv.
mstch::map ChangesData(Summary& sum)
{
    std::string gone;
    for (const auto& [name, state] : sum.before)
        if (!sum.stillHere.count(name)) {
            gone += (gone.empty() ? "" : ", ") + name;
            sum.changesTsv << name << "\tgone\t\t" << state.total << "\t\n";
        }
    return mstch::map{
        {"intro", Pieces(W("class.changes.intro", {{"column", "%%1%%"}, {"tsv", "%%2%%"}}),
                         {{"%%1%%", Bold(W("class.changes"))}, {"%%2%%", Link("changes.tsv")}})},
        {"gone", gone.empty() ? std::string() : W("class.change.gone", {{"list", gone}})}};
}

}  // namespace

int main(int argc, char** argv)
{
    Arguments a;
    if (!Parse(argc, argv, a))
        return 2;
    Scheme scheme;
    std::string why;
    if (!ReadScheme(a.marks, scheme, why)) {
        std::fprintf(stderr, "classreport: %s\n", why.c_str());
        return 2;
    }
    reportFd = open(a.report.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (reportFd < 0) {
        std::fprintf(stderr, "classreport: no folder %s\n", a.report.c_str());
        return 2;
    }
    MachinePaths(a.report);
    std::vector<std::pair<fs::path, Submission>> all = ReadSubmissions(a.report, scheme);
    Summary sum;
    StartSummary(sum, scheme);
    for (auto& [dir, s] : all)
        Summarise(dir, s, scheme, sum);
    mstch::map page = PageData(all.size(), scheme, sum);
    if (sum.hasPrevious)
        page["changes"] = ChangesData(sum);
    const std::string html = Render("class", page);
    // Written once all is read, never through a link.
    if (!WriteFile("class.tsv", sum.tsv.str()) || !WriteFile("marks.csv", sum.marksCsv.str()) ||
        !WriteFile("marks.tsv", sum.marksTsv.str()) || (sum.hasPrevious && !WriteFile("changes.tsv", sum.changesTsv.str())) ||
        !WriteFile("grading-worksheet.csv", Worksheet(sum.pages, sum.texts)) || !WriteFile("index.html", html))
        return 2;
    WriteFeedbackFolder(sum.feedbackFiles);
    std::cout << W("class.written", {{"path", (fs::path(a.report) / "index.html").string()}}) << "\n";
    return sum.status;
}
