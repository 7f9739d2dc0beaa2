/*
 * Builds a student's feedback as an HTML page and as plain text from one Page value. Html and Text
 * take part names, states, failure headings and marks from the same small helpers, so the two
 * forms agree in wording and numbers. Words come from the message catalogue in the requested
 * language. Html fills a map for the "feedback" template, while Text joins its lines directly and
 * has no place for pictures.
 */
#include "feedback.h"

#include "render.h"
#include "text.h"

#include <cctype>
#include <cstdio>
#include <regex>

namespace classreport {
// The templates of templates/, built into the program.
const std::map<std::string, std::string>& TemplateSources();
}  // namespace classreport

namespace feedback {

using messages::Lang;

namespace {

// An id the catalogue lacks comes back from Say as the id itself, so a missing word shows up as
// its id in the output instead of stopping it.
std::string W(const std::string& id, Lang lang, const messages::Values& v = {})
{
    return messages::Say(id, v, lang);
}

std::string Base64(const std::string& s)
{
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    // Each three bytes become four characters. A short last group is filled with zero bits and its
    // unused characters become "=": the single byte "M" (0x4D) gives "TQ==".
    for (size_t i = 0; i < s.size(); i += 3) {
        const size_t n = std::min<size_t>(3, s.size() - i);
        uint32_t v = 0;
        for (size_t k = 0; k < 3; k++)
            v = v << 8 | (k < n ? static_cast<unsigned char>(s[i + k]) : 0);
        // The shifts are 18, 12, 6 and 0, taking six bits at a time from the top; n bytes fill n +
        // 1 characters, hence k <= n.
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
    // The count appears only from two tests up, since one failure standing for one test needs no
    // number.
    if (f.tests > 1)
        r += " (" + W("feedback.tests", lang, {{"n", std::to_string(f.tests)}}) + ")";
    return r;
}

std::string StateWord(const PartLine& l, Lang lang)
{
    std::string r = W("class.state." + l.state, lang);
    // Only a failed part with tests gets its count. The singular form follows the number passed,
    // not the total: 1 of 4 uses "class.tests.one", 0 of 4 uses "class.tests".
    if (l.all > 0 && l.state == "failed")
        r += ": " + W(l.passed == 1 ? "class.tests.one" : "class.tests", lang,
                      {{"passed", std::to_string(l.passed)}, {"all", std::to_string(l.all)}});
    return r;
}

}  // namespace

Student FromFolder(const std::string& folder)
{
    // The whole folder name must match, and the name part may not end in a space or underscore.
    // Otherwise the folder is kept whole as the name.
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
    // "%.2f" writes no thousands separators, so the only point to replace is the decimal one.
    if (lang == Lang::Fr)
        for (char& c : r)
            c = c == '.' ? ',' : c;
    return r;
}

std::string Html(const Page& p, Lang lang)
{
    mstch::array parts, failures;
    // A state other than "passed" or "missing" gets the "failed" class, so an unfamiliar state
    // still has a style.
    for (const PartLine& l : p.parts)
        parts.push_back(mstch::map{
            {"cls", std::string(l.state == "passed" ? "passed" : l.state == "missing" ? "missing" : "failed")},
            {"name", PartName(l.exercise, l.level, lang)},
            {"mark", Mark(l.mark, lang) + " / " + Mark(l.weight, lang)},
            {"state", StateWord(l, lang)}});
    for (const Failure& f : p.failures) {
        // Pictures go in as Base64 text, which lets the page carry them without separate files.
        mstch::array pictures;
        for (const std::string& png : f.pictures)
            pictures.push_back(Base64(png));
        failures.push_back(mstch::map{{"head", FailureHead(f, lang)}, {"message", f.message}, {"pictures", pictures}});
    }
    // An empty failure list fills allPassed and leaves failuresWord empty; otherwise it is the
    // reverse, so the page gets one heading or the other.
    const mstch::map page{
        {"lang", std::string(lang == Lang::Fr ? "fr" : "en")},
        {"title", W("feedback.title", lang, {{"name", p.student.name}})},
        {"name", p.student.name},
        {"mark", W("feedback.mark", lang, {{"total", Mark(p.total, lang)}, {"max", Mark(p.max, lang)}})},
        {"partWord", W("feedback.part", lang)},
        {"markWord", W("class.mark", lang)},
        {"resultWord", W("feedback.result", lang)},
        {"parts", parts},
        {"allPassed", p.failures.empty() ? W("feedback.all-passed", lang) : std::string()},
        {"failuresWord", p.failures.empty() ? std::string() : W("feedback.failures", lang)},
        {"failures", failures},
        {"alt", W("page.picture.observed", lang)},
        {"leftOut", p.picturesLeftOut > 0 ? W("feedback.more-pictures", lang, {{"n", std::to_string(p.picturesLeftOut)}})
                                          : std::string()}};
    return templates::Render(classreport::TemplateSources(), "feedback", page);
}

std::string Text(const Page& p, Lang lang)
{
    std::string t = p.student.name + "\n" +
                    W("feedback.mark", lang, {{"total", Mark(p.total, lang)}, {"max", Mark(p.max, lang)}}) + "\n\n";
    // French puts a space before the colon, so the separator is chosen by language here and in the
    // failure lines below.
    for (const PartLine& l : p.parts)
        t += "  " + PartName(l.exercise, l.level, lang) + (lang == Lang::Fr ? " : " : ": ") + Mark(l.mark, lang) + " / " + Mark(l.weight, lang) +
             ", " + StateWord(l, lang) + "\n";
    t += "\n" + W(p.failures.empty() ? "feedback.all-passed" : "feedback.failures", lang) + "\n";
    for (const Failure& f : p.failures)
        t += "- " + FailureHead(f, lang) + (lang == Lang::Fr ? " : " : ": ") + f.message + "\n";
    return t;
}

}  // namespace feedback
