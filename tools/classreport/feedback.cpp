#include "feedback.h"

#include "text.h"

#include <cctype>
#include <cstdio>
#include <regex>

namespace feedback {

using messages::Lang;

namespace {

std::string W(const std::string& id, Lang lang, const messages::Values& v = {})
{
    return messages::Say(id, v, lang);
}

std::string Base64(const std::string& s)
{
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    for (size_t i = 0; i < s.size(); i += 3) {
        const size_t n = std::min<size_t>(3, s.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; k++)
            v = v << 8 | (k < n ? static_cast<unsigned char>(s[i + k]) : 0);
        for (size_t k = 0; k < 4; k++)
            r += k <= n ? abc[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return r;
}

// "exo2 seen" as the page says it: "exo2 vu".
std::string PartName(const std::string& exercise, const std::string& level, Lang lang)
{
    return exercise + (level.empty() ? "" : " " + W("class." + level, lang));
}

std::string FailureHead(const Failure& f, Lang lang)
{
    std::string r = PartName(f.exercise, f.level, lang);
    if (!f.behaviour.empty())
        r += ", " + messages::Behaviour(f.behaviour, lang);
    if (f.tests > 1)
        r += " (" + W("feedback.tests", lang, {{"n", std::to_string(f.tests)}}) + ")";
    return r;
}

std::string StateWord(const PartLine& l, Lang lang)
{
    std::string r = W("class.state." + l.state, lang);
    if (l.all > 0 && l.state == "failed")
        r += ": " + W(l.passed == 1 ? "class.tests.one" : "class.tests", lang,
                      {{"passed", std::to_string(l.passed)}, {"all", std::to_string(l.all)}});
    return r;
}

}  // namespace

Student FromFolder(const std::string& folder)
{
    static const std::regex site("^(.*[^ _])_([0-9]+)_assign(submission|feedback)_.*$");
    std::smatch m;
    if (std::regex_match(folder, m, site))
        return {m[1], m[2]};
    return {folder, ""};
}

std::string Mark(double v, Lang lang)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    std::string r = b;
    if (lang == Lang::Fr)
        for (char& c : r)
            c = c == '.' ? ',' : c;
    return r;
}

std::string Html(const Page& p, Lang lang)
{
    using text::Html;
    const std::string name = Html(p.student.name);
    std::string h = "<!DOCTYPE html>\n<html lang=\"" + std::string(lang == Lang::Fr ? "fr" : "en") +
                    "\"><head><meta charset=\"utf-8\"><title>" +
                    Html(W("feedback.title", lang, {{"name", p.student.name}})) +
                    "</title>\n<style>body{font-family:sans-serif;margin:2em;max-width:60em}"
                    "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.25em .5em;text-align:left}"
                    "td.n{text-align:right}.passed{background:#d8f5d0}.failed,.does{background:#f9c9c4}"
                    ".missing{background:#e2e2e2}.mark{font-size:130%;font-weight:bold}"
                    "img{width:256px;height:192px;object-fit:contain;border:1px solid #888;margin:.2em;"
                    "image-rendering:pixelated}</style></head><body>\n<h1>" +
                    name + "</h1>\n<p class=\"mark\">" +
                    Html(W("feedback.mark", lang, {{"total", Mark(p.total, lang)}, {"max", Mark(p.max, lang)}})) +
                    "</p>\n<table>\n<tr><th>" + Html(W("feedback.part", lang)) + "</th><th>" +
                    Html(W("class.mark", lang)) + "</th><th>" + Html(W("feedback.result", lang)) + "</th></tr>\n";
    for (const PartLine& l : p.parts)
        h += "<tr class=\"" + std::string(l.state == "passed" ? "passed" : l.state == "missing" ? "missing" : "failed") +
             "\"><td>" + Html(PartName(l.exercise, l.level, lang)) + "</td><td class=\"n\">" +
             Html(Mark(l.mark, lang) + " / " + Mark(l.weight, lang)) + "</td><td>" + Html(StateWord(l, lang)) +
             "</td></tr>\n";
    h += "</table>\n";
    if (p.failures.empty())
        h += "<p>" + Html(W("feedback.all-passed", lang)) + "</p>\n";
    else
        h += "<h2>" + Html(W("feedback.failures", lang)) + "</h2>\n";
    for (const Failure& f : p.failures) {
        h += "<h3>" + Html(FailureHead(f, lang)) + "</h3>\n<p>" + Html(f.message) + "</p>\n";
        for (const std::string& png : f.pictures)
            h += "<img alt=\"" + Html(W("page.picture.observed", lang)) + "\" src=\"data:image/png;base64," +
                 Base64(png) + "\">\n";
    }
    if (p.picturesLeftOut > 0)
        h += "<p>" + Html(W("feedback.more-pictures", lang, {{"n", std::to_string(p.picturesLeftOut)}})) + "</p>\n";
    h += "</body></html>\n";
    return h;
}

std::string Text(const Page& p, Lang lang)
{
    std::string t = p.student.name + "\n" +
                    W("feedback.mark", lang, {{"total", Mark(p.total, lang)}, {"max", Mark(p.max, lang)}}) + "\n\n";
    for (const PartLine& l : p.parts)
        t += "  " + PartName(l.exercise, l.level, lang) + (lang == Lang::Fr ? " : " : ": ") + Mark(l.mark, lang) + " / " + Mark(l.weight, lang) +
             ", " + StateWord(l, lang) + "\n";
    t += "\n" + W(p.failures.empty() ? "feedback.all-passed" : "feedback.failures", lang) + "\n";
    for (const Failure& f : p.failures)
        t += "- " + FailureHead(f, lang) + (lang == Lang::Fr ? " : " : ": ") + f.message + "\n";
    return t;
}

}  // namespace feedback
