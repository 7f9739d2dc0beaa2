// Failures as data, for scripts/check's report: each failure of a test becomes a row of its
// record (findings.tsv), written as it happens. Say records a message of the checker's table
// with its values, and gives the English sentence for GoogleTest's own message; a check of the
// harness (GX42_EXPECT_EQ...) records the values it compared; a listener records any other
// failure. Pictures that differ are also saved there, with what they show diagnosed.

#include "harness.h"
#include "internal.h"
#include "jpegfiles.h"
#include "messages.h"
#include "record.h"
#include "text.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace harness {

namespace {

std::vector<record::FindingRow> findings;
// The running test's classification, its places (outermost first), the subject of the check
// being made, the note of a failure the harness threw, and whether the last failure reported
// to GoogleTest has its row already.
std::string level, behaviour;
std::vector<std::string> places;
std::string subject;
std::string thrown;
bool recorded = false;
// The running test's record folder ("" when no report is asked for, or between tests): kept
// from its start, for GoogleTest holds its own lock while it tells the listeners of a
// failure, and asking it for the running test then would wait for ever.
std::string folder;

// What the failed points of a frame's faces showed, by face: how many of those
// points each usual mistake explains.
struct FaceTally {
    std::string program;
    std::vector<unsigned char> texels;  // the picture the face should show
    int failed = 0;
    int plain = 0;                         // explained by the picture as it is
    std::map<std::string, int> explained;  // by mistake
    std::string frame;                     // a frame with failed points, and their box
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    int firstX = 0, firstY = 0;
};
std::map<int, FaceTally> tallies;

void SayFaces();

// A row of the running test, appended to its record at once, so that a test stopped by its
// time limit keeps the rows of what failed before.
void Record(record::FindingRow row)
{
    row.level = level;
    row.behaviour = behaviour;
    row.where.assign(places.rbegin(), places.rend());
    findings.push_back(row);
    if (folder.empty())
        return;
    std::error_code e;
    std::filesystem::create_directories(folder, e);
    std::ofstream(folder + "/" + record::findingFile, std::ios::app | std::ios::binary) << row.Write();
}

// A note's lines on one line, the empty ones left out.
std::string OneLine(const std::string& text)
{
    std::string r, line;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (!line.empty())
            r += (r.empty() ? "" : " ") + line;
    return r;
}

class FindingListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& t) override
    {
        folder = detail::ReportDir().empty() ? "" : detail::RecordDir(t);
        findings.clear();
        tallies.clear();
        level.clear();
        behaviour.clear();
        places.clear();
        subject.clear();
        thrown.clear();
        recorded = false;
    }
    // A failure that no check of the harness recorded: a bare GoogleTest check, an exception
    // (the note of Fail's, when the harness threw it).
    void OnTestPartResult(const ::testing::TestPartResult& r) override
    {
        if (!r.failed())
            return;
        if (recorded) {
            recorded = false;
            return;
        }
        record::FindingRow row;
        row.id = record::checkId;
        if (r.file_name() == nullptr && !thrown.empty()) {  // GoogleTest's place of an exception
            row.values = {{"note", thrown}, {"stopped", "1"}};
            thrown.clear();
        } else if (r.file_name() == nullptr) {
            row.values = {{"stopped", "1"}};
        }
        row.subject = subject;
        subject.clear();
        row.dev = r.message();
        Record(row);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        SayFaces();
        folder.clear();
    }
};

const bool installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FindingListener);
    return true;
}();

using Texels = std::vector<unsigned char>;

// The texel a picture shows at (x, y) after one of the usual mistakes.
struct Mistake {
    const char* id;
    int (*x)(int, int);
    int (*y)(int, int);
    bool swapRedBlue;
};
const Mistake mistakes[] = {
    {"picture.upside-down", [](int x, int) { return x; }, [](int, int y) { return 255 - y; }, false},
    {"picture.mirrored", [](int x, int) { return 255 - x; }, [](int, int y) { return y; }, false},
    {"picture.half-turn", [](int x, int) { return 255 - x; }, [](int, int y) { return 255 - y; }, false},
    {"picture.transposed", [](int, int y) { return y; }, [](int x, int) { return x; }, false},
    {"picture.quarter", [](int, int y) { return y; }, [](int x, int) { return 255 - x; }, false},
    {"picture.quarter", [](int, int y) { return 255 - y; }, [](int x, int) { return x; }, false},
    {"picture.channels", [](int x, int) { return x; }, [](int, int y) { return y; }, true},
};

// Mean difference per channel between `got` and `want` seen through mistake m (null: none).
double Difference(const std::string& got, const Texels& want, const Mistake* m)
{
    double sum = 0;
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            const int sx = m ? m->x(x, y) : x, sy = m ? m->y(x, y) : y;
            const unsigned char* w = &want[(static_cast<size_t>(sy) * 256 + sx) * 3];
            const unsigned char* g = reinterpret_cast<const unsigned char*>(&got[(static_cast<size_t>(y) * 256 + x) * 3]);
            for (int c = 0; c < 3; c++) {
                const int wc = m && m->swapRedBlue ? w[2 - c] : w[c];
                sum += std::abs(wc - g[c]);
            }
        }
    return sum / (256.0 * 256 * 3);
}

void SavePicture(const std::string& path, const unsigned char* rgb)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = 256;
    png.height = 256;
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&png, path.c_str(), 0, rgb, 0, nullptr);
}

const char* const faceNames[6] = {"+X", "+Z", "-X", "-Z", "+Y", "-Y"};

std::string FileOf(int face)
{
    return face == 0 ? "texture.jpg" : "face" + std::to_string(face) + ".jpg";
}

// Whether pixel p shows texel t times some light, as the frame checks judge it.
bool Shows(Rgb p, const unsigned char* t)
{
    const double tr = t[0], tg = t[1], tb = t[2];
    const double largest = std::max(tr, std::max(tg, tb));
    if (largest < 30)
        return std::max(p.r, std::max(p.g, p.b)) <= 12;
    const double k = std::clamp((p.r * tr + p.g * tg + p.b * tb) / (tr * tr + tg * tg + tb * tb), 0.12, 1.1);
    const double tol = 5 + 0.08 * k * largest;
    return std::abs(p.r - k * tr) <= tol && std::abs(p.g - k * tg) <= tol && std::abs(p.b - k * tb) <= tol;
}

}  // namespace

// A key as a user names it, from its X keysym: a word of the table for the named keys
// ("@key.Prior": Page Up), the character itself for the others.
std::string KeyInWords(const std::string& keysym)
{
    static const std::map<std::string, std::string> chars = {{"plus", "+"}, {"minus", "-"}};
    for (const char* named : {"Left", "Right", "Up", "Down", "Prior", "Next", "Home", "End"})
        if (keysym == named)
            return "@key." + keysym;
    const auto c = chars.find(keysym);
    return "`" + (c != chars.end() ? c->second : keysym) + "`";
}

std::string Say(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values)
{
    std::vector<std::pair<std::string, std::string>> v = values;
    for (auto& [k, x] : v)
        if (k == "key")
            x = KeyInWords(x);
    record::FindingRow row;
    row.id = id;
    row.values = v;
    Record(row);
    return messages::Say(id, v, messages::Lang::En);
}

std::string Phrase(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values)
{
    return messages::Phrase(id, values);
}

const std::vector<record::FindingRow>& Findings()
{
    return findings;
}

std::string InEnglish(const std::string& text)
{
    return messages::Text(text, messages::Lang::En);
}

std::string OtherCalls(const std::vector<Call>& calls)
{
    std::string r;
    for (const char* name : {"glRotatef", "glTranslatef", "glVertex3d", "glColor3f"})
        if (!Select(calls, name).empty())
            r += (r.empty() ? "" : ", ") + std::string(name);
    return r;
}

std::string Num(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

std::pair<std::string, std::string> PlacesApart(const std::vector<double>& prog, const std::vector<double>& lab)
{
    std::string a = "(", b = "(";
    for (size_t i = 0; i < prog.size() && i < lab.size(); i++) {
        const auto [p, l] = text::Apart(prog[i], lab[i]);
        a += (i ? ", " : "") + p;
        b += (i ? ", " : "") + l;
    }
    return {a + ")", b + ")"};
}

std::string TypeFault(double prog, double lab)
{
    if (prog == lab || !std::isfinite(prog) || !std::isfinite(lab))
        return "";
    // Through a volatile float, which no optimizer folds away.
    const auto AsFloat = [](double v) {
        volatile float f = static_cast<float>(v);
        return static_cast<double>(f);
    };
    const bool progFloat = AsFloat(prog) == prog;
    const bool labFloat = AsFloat(lab) == lab;
    // The same number but for the rounding of a float's 24 bits.
    const bool near = std::abs(prog - lab) <= 1e-6 * std::max(1.0, std::abs(lab));
    if (!near || progFloat == labFloat)
        return "";
    return progFloat ? "@type.float" : "@type.double";
}

::testing::AssertionResult SameNumber(const char* progText, const char* labText, double prog, double lab)
{
    if (prog == lab)
        return ::testing::AssertionSuccess();
    // GoogleTest's own form, which the report reads: the two values, the program's first.
    const auto [p, l] = text::Apart(prog, lab);
    ::testing::AssertionResult r = ::testing::AssertionFailure();
    r << "Expected equality of these values:\n  " << progText << "\n    Which is: " << p << "\n  " << labText
      << "\n    Which is: " << l;
    const std::string type = TypeFault(prog, lab);
    if (!type.empty())
        r << "\n" << Phrase(type.substr(1) + ".then");
    return r;
}

// libjpeg's decode of a file, or nothing when it cannot be read.
std::vector<unsigned char> Decode(const std::string& path)
{
    try {
        return DecodeJpeg(ReadFile(path)).pixels;
    } catch (const std::exception&) {
        return {};
    }
}

std::string PictureDiffers(const std::string& program, const std::string& file, int face,
                           const std::vector<unsigned char>& expected, const std::string& uploaded,
                           const std::string& dir)
{
    messages::Values v{{"program", program}, {"file", file}};
    if (face > 0)
        v.push_back({"face", faceNames[(face - 1) % 6]});
    std::string diagnosis;
    messages::Values dv;
    if (expected.size() != 196608) {
        diagnosis = "picture.other-file";
    } else if (uploaded.size() != 196608) {
        diagnosis = "picture.none";
    } else {
        for (const Mistake& m : mistakes)
            if (diagnosis.empty() && Difference(uploaded, expected, &m) < 1.0)
                diagnosis = m.id;
        for (int k = 1; diagnosis.empty() && face > 0 && !dir.empty() && k <= 6; k++) {
            if (k == face)
                continue;
            const std::vector<unsigned char> other = Decode(dir + "/" + FileOf(k));
            if (other.size() == 196608 && other != expected && Difference(uploaded, other, nullptr) < 1.0) {
                diagnosis = "picture.other-face";
                dv.push_back({"other", FileOf(k) + " (" + faceNames[k - 1] + ")"});
            }
        }
        if (diagnosis.empty()) {
            int n = 0;
            for (size_t i = 0; i < 196608; i += 3)
                n += std::memcmp(&uploaded[i], &expected[i], 3) != 0;
            if (Difference(uploaded, expected, nullptr) > 24) {
                diagnosis = "picture.other-file";
            } else {
                diagnosis = "picture.differs";
                dv.push_back({"n", std::to_string(n)});
            }
        }
    }
    dv.push_back({"file", file});
    v.push_back({"diagnosis_id", diagnosis});
    for (const auto& [k, x] : dv)
        v.push_back({"d_" + k, x});
    v.push_back({"diagnosis_said", messages::Say(diagnosis, dv, messages::Lang::En)});
    // Both pictures beside each other in the report: what the file holds and what was uploaded.
    const std::string rec = RecordFolder();
    if (!rec.empty()) {
        std::error_code e;
        std::filesystem::create_directories(rec, e);
        const std::string base = "picture-" + std::to_string(face) + "-" + std::to_string(findings.size());
        if (expected.size() == 196608) {
            SavePicture(rec + "/" + base + "-expected.png", expected.data());
            v.push_back({"expected_image", base + "-expected.png"});
        }
        if (uploaded.size() == 196608) {
            SavePicture(rec + "/" + base + "-observed.png", reinterpret_cast<const unsigned char*>(uploaded.data()));
            v.push_back({"observed_image", base + "-observed.png"});
        }
    }
    return Say("picture", v);
}

}  // namespace harness

namespace harness {

std::string HelpDiffers(const std::string& program, const std::string& lab, const std::string& printed)
{
    size_t line = 1, start = 0, i = 0;
    while (i < lab.size() && i < printed.size() && lab[i] == printed[i]) {
        if (lab[i] == '\n') {
            line++;
            start = i + 1;
        }
        i++;
    }
    auto LineAt = [start](const std::string& s) {
        const size_t e = s.find('\n', start);
        return start >= s.size() ? std::string() : s.substr(start, e == std::string::npos ? std::string::npos : e - start);
    };
    return Say("help", {{"program", program}, {"line", std::to_string(line)}, {"lab_bytes", LineAt(lab)},
                        {"prog_bytes", LineAt(printed)}, {"lab_text", lab}, {"prog_text", printed}});
}

std::string ExitDiffers(const std::string& program, const std::string& situation, int labStatus,
                        const std::string& message, const Result& r)
{
    std::string printed = r.err.empty() ? r.out : r.err;
    // What it printed after its help text, which the lab's message follows.
    const size_t help = printed.rfind("\n", printed.size() > 1 ? printed.size() - 2 : 0);
    if (r.err.empty() && help != std::string::npos && printed.size() > 200)
        printed = printed.substr(help + 1);
    while (!printed.empty() && printed.back() == '\n')
        printed.pop_back();
    std::string m = message;
    while (!m.empty() && m.back() == '\n')
        m.pop_back();
    return Say("exit", {{"case", situation}, {"program", program}, {"message_bytes", m}, {"lab", std::to_string(labStatus)},
                        {"prog", std::to_string(r.status)}, {"printed_bytes", printed.substr(0, 200)}});
}

}  // namespace harness

namespace harness {

std::string TexelSeen(const std::string& program, int face, const std::vector<Decoded>& pictures, int row,
                      int column, const Image& frame, Pixel at)
{
    if (face < 0 || face >= static_cast<int>(pictures.size()) || row < 0 || row > 255 || column < 0 || column > 255)
        return "";
    const std::vector<unsigned char>& picture = pictures[face].pixels;
    if (picture.size() != 196608)
        return "";
    FaceTally& f = tallies[program == "exo8" ? 0 : face];  // exo8 shows one picture on every face
    f.program = program;
    if (f.texels.empty())
        f.texels = picture;
    f.failed++;
    const Rgb p = frame.At(at.x, at.y);
    f.plain += Shows(p, &picture[(row * 256 + column) * 3]);
    for (const Mistake& m : mistakes) {
        const int x = m.x(column, row), y = m.y(column, row);
        unsigned char t[3];
        for (int c = 0; c < 3; c++)
            t[c] = picture[(y * 256 + x) * 3 + (m.swapRedBlue ? 2 - c : c)];
        f.explained["mistake:" + std::to_string(&m - mistakes)] += Shows(p, t);  // both quarter turns apart
    }
    // Another face's picture, where the faces have pictures of their own.
    for (size_t k = 0; k < pictures.size(); k++)
        if (static_cast<int>(k) != face && pictures[k].pixels.size() == 196608 && pictures[k].pixels != picture)
            f.explained["picture.other-face:" + std::to_string(k)] += Shows(p, &pictures[k].pixels[(row * 256 + column) * 3]);
    if (f.frame.empty()) {
        f.frame = frame.path;
        f.firstX = at.x;
        f.firstY = at.y;
    }
    // The region of one face of one cube: the points near the first one.
    if (frame.path == f.frame && std::abs(at.x - f.firstX) < 80 && std::abs(at.y - f.firstY) < 80) {
        f.x0 = std::min(f.x0, at.x);
        f.y0 = std::min(f.y0, at.y);
        f.x1 = std::max(f.x1, at.x);
        f.y1 = std::max(f.y1, at.y);
    }
    return "";
}

namespace {

// At the end of a test: a face whose failed points one usual mistake explains is said so,
// with the picture it should show beside the region of the frame it shows.
void SayFaces()
{
    for (auto& [face, f] : tallies) {
        // The mistake that explains the most points; on a tie (a symmetric picture) the first
        // in the table's order, the commoner mistake.
        std::vector<std::string> order;
        for (size_t k = 0; k < std::size(mistakes); k++)
            order.push_back("mistake:" + std::to_string(k));
        for (const auto& [id, n] : f.explained)
            if (id.rfind("picture.other-face:", 0) == 0)
                order.push_back(id);
        std::string best;
        int most = 0;
        for (const std::string& id : order) {
            const auto n = f.explained.find(id);
            if (n != f.explained.end() && n->second > most) {
                most = n->second;
                best = id;
            }
        }
        if (f.failed < 4 || most * 10 < f.failed * 8 || f.plain * 2 > f.failed)
            continue;
        if (best.rfind("mistake:", 0) == 0)
            best = mistakes[std::stoul(best.substr(8))].id;
        messages::Values v{{"program", f.program}, {"file", FileOf(f.program == "exo8" ? 0 : face + 1)}};
        if (f.program != "exo8")
            v.push_back({"face", faceNames[face % 6]});
        messages::Values dv;
        if (best.rfind("picture.other-face:", 0) == 0) {
            const int k = std::stoi(best.substr(19));
            best = "picture.other-face";
            dv.push_back({"other", FileOf(k + 1) + " (" + faceNames[k] + ")"});
            v.push_back({"d_other", dv.back().second});
        }
        v.push_back({"diagnosis_id", best});
        v.push_back({"diagnosis_said", messages::Say(best, dv, messages::Lang::En)});
        const std::string rec = RecordFolder();
        if (!rec.empty()) {
            std::error_code e;
            std::filesystem::create_directories(rec, e);
            const std::string base = "face-" + std::to_string(face);
            SavePicture(rec + "/" + base + "-expected.png", f.texels.data());
            v.push_back({"expected_image", base + "-expected.png"});
            // The frame's region of those points, enlarged to the picture's size.
            try {
                const Image im = LoadPng(f.frame);
                const int pad = 6, x0 = std::max(0, f.x0 - pad), y0 = std::max(0, f.y0 - pad);
                const int w = std::max(1, std::min(im.w - x0, f.x1 - f.x0 + 2 * pad));
                const int h = std::max(1, std::min(im.h - y0, f.y1 - f.y0 + 2 * pad));
                std::vector<unsigned char> crop(196608);
                int brightest = 1;
                for (int y = 0; y < h; y++)
                    for (int x = 0; x < w; x++) {
                        const Rgb c = im.At(x0 + x, y0 + y);
                        brightest = std::max({brightest, c.r, c.g, c.b});
                    }
                for (int y = 0; y < 256; y++)
                    for (int x = 0; x < 256; x++) {
                        const Rgb c = im.At(x0 + x * w / 256, y0 + y * h / 256);
                        unsigned char* d = &crop[(y * 256 + x) * 3];
                        // Contrast raised: a dim lit face shown as bright as its picture.
                        d[0] = static_cast<unsigned char>(std::min(255, c.r * 255 / brightest));
                        d[1] = static_cast<unsigned char>(std::min(255, c.g * 255 / brightest));
                        d[2] = static_cast<unsigned char>(std::min(255, c.b * 255 / brightest));
                    }
                SavePicture(rec + "/" + base + "-observed.png", crop.data());
                v.push_back({"observed_image", base + "-observed.png"});
                v.push_back({"observed_note", "region"});
            } catch (const std::exception&) {
            }
        }
        Say("picture", v);
    }
    tallies.clear();
}

}  // namespace

}  // namespace harness

namespace harness {

std::string WritesDiffer(const std::string& program, const std::string& lab, const std::vector<std::string>& written)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(lab);
    while (std::getline(in, line))
        lines.push_back(line);
    size_t i = 0;
    while (i < lines.size() && i < written.size() && written[i] == std::to_string(lines[i].size() + 1))
        i++;
    const std::string text = i < lines.size() ? lines[i] : "";
    return Say("help.writes", {{"program", program}, {"line", std::to_string(i + 1)}, {"text_bytes", text},
                               {"lab", i < lines.size() ? std::to_string(text.size() + 1) : ""},
                               {"prog", i < written.size() ? written[i] : ""}});
}

}  // namespace harness

namespace harness::detail {

void Classified(const std::string& levelName, const std::string& behaviourName)
{
    level = levelName;
    behaviour = behaviourName;
}

void Subject(const char* what)
{
    subject = what;
}

void Throwing(const std::string& note)
{
    thrown = note;
}

}  // namespace harness::detail

namespace harness::check {

void Begin()
{
    subject.clear();
}

Outcome Truth(const ::testing::AssertionResult& r, const char* text, const char* actual, const char* expected)
{
    Outcome o;
    o.passed = static_cast<bool>(r);
    if (o.passed)
        return o;
    o.message = ::testing::internal::GetBoolAssertionFailureMessage(r, text, actual, expected);
    o.assertion = r.message();
    o.values = {{"expression", text}};
    return o;
}

Outcome Near(const char* a, const char* b, const char* tol, double prog, double lab, double tolerance)
{
    Outcome o;
    const ::testing::AssertionResult r = ::testing::internal::DoubleNearPredFormat(a, b, tol, prog, lab, tolerance);
    o.passed = static_cast<bool>(r);
    if (o.passed)
        return o;
    o.message = r.message();
    o.values = {{"prog", text::Shortest(prog)}, {"lab", text::Shortest(lab)}, {"relation", "near"},
                {"tolerance", text::Shortest(tolerance)}, {"expression", a}};
    return o;
}

Outcome Same(const char* a, const char* b, double prog, double lab, const std::string& name)
{
    Outcome o;
    const ::testing::AssertionResult r = ::harness::SameNumber(a, b, prog, lab);
    o.passed = static_cast<bool>(r);
    if (o.passed)
        return o;
    o.message = r.message();
    const auto [p, l] = text::Apart(prog, lab);
    o.values = {{"prog", p}, {"lab", l}, {"relation", ""}, {"name", name}, {"text", ""}, {"expression", a}};
    const std::string type = TypeFault(prog, lab);
    if (!type.empty())
        o.note = Phrase(type.substr(1) + ".then");
    return o;
}

Outcome Failed()
{
    Begin();
    Outcome o;
    o.passed = false;
    o.message = "Failed";
    return o;
}

void Failure::operator=(const Note& n) const
{
    const std::string streamed = n.message.GetString();
    // The note as the report says it: what the check adds, the test's note, then what the
    // predicate said.
    std::string note = OneLine(outcome_.note + "\n" + streamed);
    if (!outcome_.assertion.empty())
        note = note.empty() ? outcome_.assertion : note + ": " + outcome_.assertion;
    record::FindingRow row;
    row.id = record::checkId;
    row.values = outcome_.values;
    row.values.push_back({"note", note});
    row.subject = subject;
    subject.clear();
    row.dev = outcome_.message + (streamed.empty() ? "" : "\n" + streamed);
    Record(row);
    // The listener, told of the failure at once, knows it has its row; a failure that does
    // not reach it (one that a test of the harness expects) leaves no mark for the next.
    recorded = true;
    ::testing::internal::AssertHelper(type_, file_, line_, outcome_.message.c_str()) = ::testing::Message() << streamed;
    recorded = false;
}

Place::Place(const char* file, int line, const std::string& place) : trace_(file, line, place)
{
    places.push_back(place);
}

Place::~Place()
{
    if (!places.empty())
        places.pop_back();
}

}  // namespace harness::check
