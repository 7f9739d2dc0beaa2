// checkreport: turns the results of one run of the suite against a folder of programs into a
// report folder (index.html, results.tsv) and a short table on the terminal. scripts/check runs
// it after ctest; its exit status is 0 when every test that ran passed, 1 otherwise.
//
//   checkreport --report DIR [--junit FILE] [--gtest DIR] [--programs DIR]
//               [--selected exo1,exo2,...] [--missing exo3,...] [--unbuilt exo3,...] [--linked exo3,...] [--sandboxed yes|no] [--test-timeout S] [--show N]
//               [--lang en|fr]
//   checkreport [--lang en|fr] --say ID [NAME=VALUE...]    (a line of the scripts' own)
// The report's language is French with --lang fr or, without --lang, in a French locale.

#include "results.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

using namespace checkreport;

namespace {

std::vector<std::string> List(const char* s)
{
    std::vector<std::string> r;
    for (const std::string& p : Split(s, ','))
        if (!p.empty())
            r.push_back(p);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    Options o;
    o.lang = messages::FromEnvironment();
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--say" && i + 1 < argc) {
            // One line of the scripts' own, from the same table: --say ID [NAME=VALUE...]
            messages::Values v;
            for (int k = i + 2; k < argc; k++) {
                const std::string nv = argv[k];
                const size_t eq = nv.find('=');
                v.push_back({nv.substr(0, eq), eq == std::string::npos ? "" : nv.substr(eq + 1)});
            }
            if (!messages::Known(argv[i + 1])) {
                std::fprintf(stderr, "checkreport: no message %s\n", argv[i + 1]);
                return 2;
            }
            std::printf("%s\n", ForTerminal(messages::Say(argv[i + 1], v, o.lang)).c_str());
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "checkreport: %s needs a value\n", a.c_str());
            return 2;
        }
        const char* v = argv[++i];
        if (a == "--report")
            o.report = v;
        else if (a == "--junit")
            o.junit = v;
        else if (a == "--gtest")
            o.gtestDir = v;
        else if (a == "--programs")
            o.programs = v;
        else if (a == "--selected")
            o.selected = List(v);
        else if (a == "--missing")
            o.missing = List(v);
        else if (a == "--unbuilt")
            o.unbuilt = List(v);
        else if (a == "--linked")
            o.linked = List(v);
        else if (a == "--sandboxed")
            o.sandboxed = std::string(v) != "no";
        else if (a == "--test-timeout")
            o.testTimeout = std::atof(v);
        else if (a == "--lang")
            o.lang = messages::Parse(v);
        else if (a == "--show")
            o.shown = std::atoi(v);
        else {
            std::fprintf(stderr, "checkreport: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (o.report.empty()) {
        std::fprintf(stderr, "checkreport: --report DIR is required\n");
        return 2;
    }
    if (o.junit.empty())
        o.junit = o.report + "/junit.xml";
    if (o.gtestDir.empty())
        o.gtestDir = o.report + "/gtest";
    if (o.programs.empty())
        o.programs = "@page.own-build";

    std::vector<std::string> warnings;
    const std::vector<Test> tests = Collect(o, warnings);
    for (const std::string& w : warnings)
        std::fprintf(stderr, "checkreport: %s\n", w.c_str());
    if (tests.empty() && !warnings.empty())
        return 1;
    WriteTsv(o.report + "/results.tsv", tests, o.lang);
    WriteHtml(o.report + "/index.html", o, tests);
    PrintSummary(o, tests);
    for (const Test& t : tests)
        if (t.result == "failed")
            return 1;
    return 0;
}
