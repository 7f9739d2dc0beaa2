// The harness's own readers, on inputs a running program really leaves behind: a call log
// that the program is still writing stops anywhere, even inside a call's name; a link, a FIFO
// or a huge picture where a file was expected.

#include <sys/stat.h>
#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "behaviours.h"
#include "english.h"
#include "harness.h"
#include "lab.h"
#include "messages.h"
#include "po.h"
#include "pngfile.h"
#include "seen.h"
#include "text.h"

using namespace harness;

namespace {

std::vector<std::string> Names(const std::vector<Call>& calls)
{
    std::vector<std::string> r;
    for (const Call& c : calls)
        r.push_back(c.name + "@" + std::to_string(c.frame));
    return r;
}

// A PNG file of w x h grey pixels.
void WritePng(const std::string& path, int w, int h)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = w;
    png.height = h;
    png.format = PNG_FORMAT_GRAY;
    const std::vector<unsigned char> grey(static_cast<size_t>(w) * h, 128);
    GX42_ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, grey.data(), 0, nullptr)) << path;
}

}  // namespace

// Every file the tooling reads may be a program's: what stands at the name is read only when it
// is a regular file, a link never followed, a FIFO never waited on, and no more than asked.
// Files of a few bytes: a millisecond.
TEST(Readers, ReadOnlyRegularFilesAndNoMoreThanTheirBound)
{
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/file", "0123456789");
    GX42_ASSERT_EQ(symlink((dir + "/file").c_str(), (dir + "/link").c_str()), 0);
    GX42_ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    GX42_ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
    const struct {
        std::string name;
        size_t limit;
        std::string read;
    } cases[] = {
        {"file", text::readLimit, "0123456789"},
        {"file", 4, "0123"},
        {"link", text::readLimit, ""},
        {"fifo", text::readLimit, ""},
        {"folder", text::readLimit, ""},
        {"missing", text::readLimit, ""},
        {"/dev/zero", 4, ""},
    };
    for (const auto& c : cases) {
        const std::string path = c.name[0] == '/' ? c.name : dir + "/" + c.name;
        GX42_EXPECT_EQ(text::ReadFile(path, c.limit), c.read) << path << ", at most " << c.limit;
    }
    GX42_EXPECT_EQ(ReadFile(dir + "/file"), "0123456789") << "the harness's ReadFile";

    WritePng(dir + "/small.png", 3, 2);
    WritePng(dir + "/wide.png", 5000, 1);
    GX42_ASSERT_EQ(symlink((dir + "/small.png").c_str(), (dir + "/small-link.png").c_str()), 0);
    const struct {
        std::string name;
        pngfile::Read read;
        int w, h;
    } pictures[] = {
        {"small.png", pngfile::Read::ok, 3, 2},
        {"small-link.png", pngfile::Read::unreadable, 0, 0},
        {"fifo", pngfile::Read::unreadable, 0, 0},
        {"file", pngfile::Read::unreadable, 0, 0},
        {"wide.png", pngfile::Read::tooLarge, 0, 0},
    };
    for (const auto& c : pictures) {
        pngfile::Picture p;
        GX42_EXPECT_EQ(pngfile::Load(dir + "/" + c.name, p), c.read) << c.name;
        GX42_EXPECT_EQ(std::make_pair(p.w, p.h), std::make_pair(c.w, c.h)) << c.name;
    }
    pngfile::Picture p;
    GX42_ASSERT_EQ(pngfile::Load(dir + "/small.png", p), pngfile::Read::ok);
    GX42_EXPECT_EQ(p.rgb, std::vector<unsigned char>(3 * 2 * 3, 128)) << "grey, as three channels";
    GX42_EXPECT_EQ(LoadPng(dir + "/small.png").rgb, p.rgb) << "the harness's LoadPng";
}

TEST(Readers, TrimTakesSpacesTabsAndLineEndsAtBothEnds)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {" \t\r\n", ""}, {"a", "a"}, {" a b\t\r\n", "a b"}, {"\n\ta\n b \r", "a\n b"},
    };
    for (const auto& [in, out] : cases)
        GX42_EXPECT_EQ(text::Trim(in), out) << "Trim of \"" << in << "\"";
}

TEST(TraceReader, ReadsOnlyTheLinesThatEnd)
{
    const std::string whole = "glutDisplayFunc\nstack 1\nswap 0\nglClear 0x4100\nglutPostRedisplay\nswap 1\n";
    struct {
        std::string log;
        std::vector<std::string> calls;
    } cases[] = {
        {"", {}},
        {"glutPostRedispl", {}},
        {whole, {"glutDisplayFunc@0", "stack@0", "swap@0", "glClear@1", "glutPostRedisplay@1", "swap@1"}},
        // Cut in a name, in an argument, and just before the newline of the frame's end.
        {whole + "glutPostRedispl", {"glutDisplayFunc@0", "stack@0", "swap@0", "glClear@1", "glutPostRedisplay@1", "swap@1"}},
        {"stack 1\nswap 0\nglClear 0x41", {"stack@0", "swap@0"}},
        {"stack 1\nswap 0\nglClear 0x4100\nswap 1", {"stack@0", "swap@0", "glClear@1"}},
    };
    for (const auto& c : cases) {
        GX42_EXPECT_EQ(Names(ParseTrace(c.log)), c.calls) << "log: \"" << c.log << "\"";
    }
    // A cut argument is not read as a shorter one.
    const std::vector<Call> cut = ParseTrace("glClear 0x4100\nglClear 0x41");
    GX42_ASSERT_EQ(cut.size(), 1u);
    GX42_EXPECT_EQ(cut[0].args, std::vector<std::string>{"0x4100"});
}

TEST(TraceReader, ReadsAFileCutInTheMiddleOfALine)
{
    const std::string dir = MakeTempDir();
    WriteFile(dir + "/trace.log", "glutMainLoop\nswap 0\nglutPostRedisp");
    GX42_EXPECT_EQ(Names(ReadTrace(dir + "/trace.log")), (std::vector<std::string>{"glutMainLoop@0", "swap@0"}));
    GX42_EXPECT_TRUE(ReadTrace(dir + "/no-such.log").empty());
}

// Only the saved frames are drawn whole by default: they must be the frames a run that draws
// every frame saves, byte for byte, with the same calls made. exo9 has all there is to keep
// from frame to frame (lists, light, textures, the frame counter); frames 1 and 700 follow a
// frame drawn whole and a frame drawn into one pixel. About 1 s of drawing on one core.
TEST(FrameGrabber, SavesTheFramesOfAFullDrawing)
{
    Options full = WithPictures(), saved = WithPictures();
    for (Options* o : {&full, &saved}) {
        o->frames = {"1", "2", "700", "701"};
        o->exitAfter = 702;
        o->trace = true;
    }
    full.everyFrame = true;
    GX42_ASSERT_EQ(RunProgram("exo9", full).status, 0);
    GX42_ASSERT_EQ(RunProgram("exo9", saved).status, 0);
    for (long n : {0, 1, 2, 700, 701}) {
        const Image a = LoadFrame(full.dir, n), b = LoadFrame(saved.dir, n);
        GX42_ASSERT_EQ(a.w, lab::width) << "frame " << n;
        GX42_EXPECT_TRUE(a.rgb == b.rgb) << "frame " << n << " differs from the one drawn with every frame";
    }
    GX42_EXPECT_EQ(ReadFile(full.dir + "/trace.log"), ReadFile(saved.dir + "/trace.log"));
}

// A program's exercise is read from its name as a whole number, so that "exo12" is never
// taken for exo1; features narrow the list without reordering it.
TEST(ExerciseList, NamesAndFeatures)
{
    const std::vector<int> all = Exercises();
    GX42_ASSERT_FALSE(all.empty());
    GX42_EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    GX42_EXPECT_EQ(ExerciseOf("exo1"), "exo1");
    GX42_EXPECT_EQ(ExerciseOf("exo8_sanitized"), "exo8");
    GX42_EXPECT_EQ(ExerciseOf("exo12"), "") << "exo12 is not exo1";
    GX42_EXPECT_EQ(ExerciseOf("exo"), "");
    GX42_EXPECT_EQ(ExerciseOf("foo"), "");
    const std::vector<int> lit = Exercises("light");
    GX42_ASSERT_FALSE(lit.empty());
    GX42_EXPECT_TRUE(std::includes(all.begin(), all.end(), lit.begin(), lit.end()));
    GX42_EXPECT_LT(lit.size(), all.size());
    GX42_EXPECT_TRUE(Exercises("no-such-feature").empty());
    // Those without a feature are the others, in order.
    std::vector<int> both = ExercisesWithout("light");
    both.insert(both.end(), lit.begin(), lit.end());
    std::sort(both.begin(), both.end());
    GX42_EXPECT_EQ(both, all);
    GX42_EXPECT_EQ(ExercisesWithout("light").size(), all.size() - lit.size());
}

// ---- The table of messages ---------------------------------------------------------------


// Every message has each language of the catalogue, with the same marks for the same values
// as the English, and no French one holds an English word.
TEST(Messages, EachEntryHasBothLanguagesWithTheSameMarks)
{
    const std::vector<std::string> languages = messages::Languages();
    GX42_ASSERT_GE(languages.size(), 2u);
    GX42_EXPECT_EQ(languages[0], "en");
    GX42_EXPECT_NE(std::find(languages.begin(), languages.end(), "fr"), languages.end());
    for (const std::string& id : messages::Ids()) {
        const std::vector<std::string> marks = messages::Marks(id, messages::Lang::En);
        for (const std::string& code : languages) {
            const messages::Lang lang = messages::Parse(code);
            GX42_EXPECT_EQ(marks, messages::Marks(id, lang)) << id << " (" << code << ")";
            if (id != "cmp.eq" && marks.empty()) {
                GX42_EXPECT_FALSE(messages::Word(id, lang).empty()) << id << " (" << code << ")";
            }
        }
        const std::string fr = messages::Word(id, messages::Lang::Fr);
        GX42_EXPECT_TRUE(EnglishWords(fr).empty()) << id << ": " << fr;
    }
}

// The table built in is the catalogue's files as they are now, every id in the template's
// order and every text of each language: a build made before a file changed fails here.
TEST(Messages, TheTableIsTheCatalogue)
{
    const std::string dir = GX42_CATALOGUE_DIR;
    std::vector<std::string> paths;
    for (const auto& f : std::filesystem::directory_iterator(dir))
        if (f.path().extension() == ".po")
            paths.push_back(f.path().string());
    std::sort(paths.begin(), paths.end());
    paths.insert(paths.begin(), dir + "/messages.pot");
    std::vector<std::string> languages, ids;
    for (const std::string& path : paths) {
        po::File file;
        std::string error;
        GX42_ASSERT_TRUE(po::Read(path, file, error)) << error;
        languages.push_back(file.language);
        const bool english = languages.size() == 1;
        const messages::Lang lang = messages::Parse(file.language);
        for (const po::Entry& e : file.entries) {
            if (english)
                ids.push_back(e.context);
            GX42_EXPECT_EQ(messages::Template(e.context, lang), english ? e.id : e.str) << path << ":" << e.line;
        }
    }
    GX42_EXPECT_EQ(messages::Ids(), ids);
    GX42_EXPECT_EQ(messages::Languages(), languages);
    GX42_EXPECT_GT(ids.size(), 400u);
}

// Each behaviour a test may check has its name in both languages.
TEST(Messages, EachBehaviourIsNamedInBothLanguages)
{
    for (const std::string b : behaviours::all)
        GX42_EXPECT_TRUE(messages::Known("behaviour." + b)) << b;
}

// Each behaviour's checks are in the file named after it, and only there: the file's name, the
// report's group and a planted fault's blame are one word. The harness's own tests, which classify
// themselves to test the records, are not checks of the programs.
TEST(Behaviours, EachHasItsFileAndItsFileOnlyItsChecks)
{
    auto FileOf = [](std::string b) {
        if (b == "input storm")
            return std::string("storm_test.cpp");
        std::string f;
        for (const char c : b)
            f += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_';
        for (size_t i; (i = f.find("__")) != std::string::npos;)
            f.erase(i, 1);
        return f + (f.size() >= 4 && f.compare(f.size() - 4, 4, "test") == 0 ? ".cpp" : "_test.cpp");
    };
    for (const std::string b : behaviours::all)
        GX42_EXPECT_TRUE(std::filesystem::is_regular_file(std::string(GX42_TESTS_DIR) + "/" + FileOf(b)))
            << "no file " << FileOf(b) << " for the checks of \"" << b << "\"";
    const std::regex checks(R"re(GX42_(?:CHECKS|OWN_CODE)\(\w+, "([^"]+)")re");
    int found = 0;
    for (const auto& f : std::filesystem::directory_iterator(GX42_TESTS_DIR)) {
        const std::string name = f.path().filename().string();
        if (f.path().extension() != ".cpp" || name == "findings_test.cpp" || name == "harness_test.cpp")
            continue;
        const std::string text = ReadFile(f.path().string());
        for (std::sregex_iterator m(text.begin(), text.end(), checks), end; m != end; ++m, found++)
            GX42_EXPECT_EQ(name, FileOf((*m)[1])) << "a check of \"" << (*m)[1] << "\" lies in " << name;
    }
    GX42_EXPECT_GT(found, 60) << "the checks were not found in " << GX42_TESTS_DIR;
}

// The ids the tests and the harness say their failures and name their points with (Say,
// Phrase, "@word" and the ids they pass around) are in the table: read from their sources.
TEST(Messages, EveryIdTheTestsUseIsInTheTable)
{
    static const std::regex quoted(
        R"re("@?((asks|point|where|calls|skip|situation|when|keys|limit|col|corner|cube|key|run|probe|picture|frame|help|exit|rate|axis|program|name|type|frames|dir)(\.[A-Za-z0-9-]+)+)")re");
    int ids = 0;
    for (const auto& f : std::filesystem::recursive_directory_iterator(GX42_TESTS_DIR)) {
        const std::string ext = f.path().extension().string();
        if (!f.is_regular_file() || (ext != ".cpp" && ext != ".h") || f.path().string().find("/mutants/") != std::string::npos)
            continue;
        const std::string text = ReadFile(f.path().string());
        for (std::sregex_iterator m(text.begin(), text.end(), quoted), end; m != end; ++m) {
            ids++;
            GX42_EXPECT_TRUE(messages::Known((*m)[1])) << f.path().filename().string() << ": " << (*m)[1];
        }
    }
    GX42_EXPECT_GT(ids, 200) << "the ids were not found in " << GX42_TESTS_DIR;
}

// A phrase is said in the reader's language wherever it is a value, nested ones too.
TEST(Messages, PhrasesAreSaidInTheReadersLanguage)
{
    const std::string cube = Phrase("point.cube-face", {{"face", "+X"}, {"at", "(1, 0.5, -0.5)"}});
    const std::string fill = Phrase("point.cube-fills", {{"what", Phrase("where.frame", {{"n", "3"}})}, {"cube", "@cube.b"},
                                                         {"shown", "1"}, {"inner", "2"}});
    const messages::Values v = {{"what", cube}, {"x", "230"}, {"y", "218"}, {"frame", "3"},
                                {"expected", "(255, 0, 0)"}, {"observed", "(255, 153, 0)"}};
    GX42_EXPECT_EQ(messages::Say("probe", v, messages::Lang::En),
              "Cube's +X face at (1, 0.5, -0.5): at pixel (230, 218) of frame 3, the lab asks for (255, 0, 0); the program "
              "shows (255, 153, 0).");
    GX42_EXPECT_EQ(messages::Say("probe", v, messages::Lang::Fr),
              "Face +X du cube en (1, 0.5, -0.5) : au pixel (230, 218) de l'image 3, le TP demande (255, 0, 0) ; le "
              "programme montre (255, 153, 0).");
    GX42_EXPECT_EQ(messages::Text(fill, messages::Lang::Fr), "image 3 : le cube B remplit son contour (1 pixels sur 2 \xC3\xA0 l'int\xC3\xA9rieur se voient)");
    GX42_EXPECT_EQ(messages::PhraseId(fill), "point.cube-fills");
    // What a program printed keeps its bytes, Latin-1 made readable, beside a phrase.
    GX42_EXPECT_EQ(messages::Text("\xE0 " + Phrase("where.frame", {{"n", "1"}}), messages::Lang::Fr, true), "\xC3\xA0 image 1");
    // What a program printed is never taken for the table's words.
    GX42_EXPECT_EQ(messages::Say("printed.err", {{"n", "9"}, {"text_bytes", "{{cube.b}}"}}, messages::Lang::Fr),
              "il a affich\xC3\xA9 sur la sortie d'erreur (9 octets) : \"{{cube.b}}\".");
    GX42_EXPECT_EQ(messages::Say("run.crash", {{"program", "exo3"}, {"signal", "SIGSEGV"},
                                          {"printed_said", messages::Say("printed.err", {{"n", "9"}, {"text_bytes", "{{cube.b}}"}}, messages::Lang::En)}},
                            messages::Lang::En),
              "exo3 crashed (SIGSEGV); it printed on standard error (9 bytes): \"{{cube.b}}\".");
    // An unknown phrase is left as it is.
    GX42_EXPECT_EQ(messages::Text("{{no.such|a=1}}", messages::Lang::Fr), "{{no.such|a=1}}");
}

// Numbers are said in the digits that tell them apart, each as the program passed it, and in
// French with a decimal comma: never "asks for 0.3, gives 0.3".
TEST(Messages, NumbersAreSaidApart)
{
    GX42_EXPECT_EQ(text::Shortest(0.3 * 3), "0.8999999999999999");
    GX42_EXPECT_EQ(text::Shortest(0.9), "0.9");
    GX42_EXPECT_EQ(text::ShortestFloat(0.9f), "0.9");
    GX42_EXPECT_EQ(text::Apart(static_cast<float>(4.7), 4.7), std::make_pair(std::string("4.6999998"), std::string("4.7")));
    GX42_EXPECT_EQ(text::Apart(5.3, 4.7), std::make_pair(std::string("5.3"), std::string("4.7")));
    GX42_EXPECT_EQ(PlacesApart({0, 0, static_cast<float>(4.7)}, {0, 0, 4.7}),
              std::make_pair(std::string("(0, 0, 4.6999998)"), std::string("(0, 0, 4.7)")));
    GX42_EXPECT_EQ(TypeFault(static_cast<float>(0.3), 0.3), "@type.float");
    GX42_EXPECT_EQ(TypeFault(0.3, static_cast<float>(0.3)), "@type.double");
    GX42_EXPECT_EQ(TypeFault(0.5, 0.3), "");
    const ::testing::AssertionResult same = SameNumber("e.px", "lab", static_cast<float>(0.3), 0.3);
    GX42_EXPECT_FALSE(same);
    GX42_EXPECT_NE(std::string(same.message()).find("Which is: 0.30000001\n  lab\n    Which is: 0.3\n"), std::string::npos)
        << same.message();
    GX42_EXPECT_NE(std::string(same.message()).find("{{type.float.then}}"), std::string::npos) << same.message();
    const messages::Values eye = {{"key", "`z`"}, {"lab", "(0, 0, 4.7)"}, {"prog", "(0, 0, 4.6999998)"}, {"type", "@type.float"}};
    GX42_EXPECT_EQ(messages::Say("key.eye", eye, messages::Lang::En),
              "After one press of the `z` key, the eye should be at (0, 0, 4.7); the program put it at (0, 0, 4.6999998). "
              "The program holds it in a float, where the lab asks for a double.");
    const messages::Values turn = {{"cube", "@cube.a"}, {"axis", "Y"}, {"lab", "0.05"}, {"frame", "1"}, {"got", "0.1"},
                                   {"want", "0.05"}, {"by", Phrase("frames.one")}, {"dir", "@dir.ahead"}};
    GX42_EXPECT_EQ(messages::Say("rate.phase", turn, messages::Lang::Fr),
              "Le cube A tourne de 0,05\xC2\xB0 par image autour de Y, \xC3\xA0 partir de 0\xC2\xB0 \xC3\xA0 l'image 0 ; le "
              "programme le tourne \xC3\xA0 cette vitesse, mais avec une image d'avance : \xC3\xA0 l'image 1 il a tourn\xC3\xA9 "
              "de 0,1\xC2\xB0 au lieu de 0,05\xC2\xB0.");
    GX42_EXPECT_EQ(messages::Number("-0.25", messages::Lang::Fr), "-0,25");
    GX42_EXPECT_EQ(messages::Number("0.25", messages::Lang::En), "0.25");
    GX42_EXPECT_EQ(messages::Number("(0, 0.5)", messages::Lang::Fr), "(0, 0.5)");
    GX42_EXPECT_EQ(messages::Number("1e-08", messages::Lang::Fr), "1e-08");
    // Places keep their points: their commas part the coordinates.
    GX42_EXPECT_EQ(messages::Say("key.eye", eye, messages::Lang::Fr).find("4,7"), std::string::npos);
}

// ---- The frames' geometry ----------------------------------------------------------------

// The frame checks ask Inside and SegmentDistance only which side of a threshold a pixel lies
// on, and get the answer from InsideAbove and LengthBelow, which mostly do without std::hypot:
// they must answer as the distances do, on hulls with corners on the pixel grid and off it,
// and on points placed at each threshold exactly, a hair either side, and at random. Costs no
// run, about 0.2 s.
TEST(Geometry, ThresholdTestsAnswerAsTheDistancesDo)
{
    std::mt19937_64 g(42);
    std::uniform_real_distribution<double> u(0, 1);
    const double thresholds[] = {-4, -3, -2, 0, 2, 3, 4};
    long decisions = 0, differ = 0, close = 0;
    for (int k = 0; k < 1500; k++) {
        const double cx = -50 + 750 * u(g), cy = -50 + 550 * u(g), r = 1 + 200 * u(g);
        std::vector<P2> corners;
        for (int i = 0; i < 3 + static_cast<int>(g() % 8); i++) {
            const double a = 2 * M_PI * u(g);
            P2 q{cx + r * std::cos(a), cy + r * std::sin(a)};
            if (g() % 4 == 0)
                q = {std::floor(q.x) + (g() % 2) * 0.5, std::floor(q.y) + (g() % 2) * 0.5};
            corners.push_back(q);
        }
        const Outline o = k % 50 == 0 ? Outline(corners.begin(), corners.begin() + 2) : Hull(corners);
        for (int j = 0; j < 120; j++) {
            P2 p{cx + (u(g) - 0.5) * 3 * r, cy + (u(g) - 0.5) * 3 * r};
            if (j % 3 && o.size() >= 2) {
                // At a threshold's distance from an edge along its normal, or beyond its
                // bounding box along an axis, give or take a hair.
                const P2 a = o[g() % o.size()], b = o[g() % o.size()];
                const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy), s = u(g);
                const double d = thresholds[g() % 7] + (g() % 3 ? (u(g) - 0.5) * (g() % 2 ? 1e-12 : 1e-6) : 0);
                if (j % 3 == 1 && l > 0)
                    p = {a.x + s * dx - d * dy / l, a.y + s * dy + d * dx / l};
                else
                    p = g() % 2 ? P2{(d > 0 ? std::max(a.x, b.x) : std::min(a.x, b.x)) + d, a.y + s * dy}
                                : P2{a.x + s * dx, (d > 0 ? std::max(a.y, b.y) : std::min(a.y, b.y)) + d};
                if (g() % 3 == 0)
                    p = {std::floor(p.x) + 0.5, std::floor(p.y) + 0.5};
            }
            const double v = Inside(o, p);
            for (double t : thresholds) {
                differ += (InsideAbove(o, p, t) != (v > t)) + (InsideAbove(o, p, t, true) != (v >= t));
                decisions += 2;
                close += std::fabs(std::fabs(v) - std::fabs(t)) < 1e-6;
            }
            for (size_t i = 0; i + 1 < o.size(); i++) {
                const double d = SegmentDistance(p, o[i], o[i + 1]);
                for (double r : {2.0, 3.0, 0.0, -3.0}) {
                    const P2 e = SegmentOffset(p, o[i], o[i + 1]);
                    differ += (LengthBelow(e, r, false) != (d < r)) + (LengthBelow(e, r, true) != (d <= r));
                    decisions += 2;
                }
            }
        }
    }
    GX42_EXPECT_EQ(differ, 0) << "of " << decisions << " decisions";
    GX42_EXPECT_GT(close, 10000) << "points within 1e-6 of a threshold";
}

namespace {

// Room as its definition reads: every outline and axis marks the pixels of its bounding box,
// 4 more each way, that lie inside it or nearer than 3 to it.
std::vector<char> RoomByDistances(const Layout& l, const std::vector<Outline>& cubes, int w, int h)
{
    std::vector<char> room(static_cast<size_t>(w) * h, 0);
    auto Box = [&](double x0, double x1, double y0, double y1, auto&& near) {
        for (int y = std::max(0, static_cast<int>(y0) - 4); y < std::min(h, static_cast<int>(y1) + 5); y++)
            for (int x = std::max(0, static_cast<int>(x0) - 4); x < std::min(w, static_cast<int>(x1) + 5); x++)
                room[y * w + x] = room[y * w + x] || near(P2{x + 0.5, y + 0.5});
    };
    std::vector<Outline> all = cubes;
    all.insert(all.end(), l.room.begin(), l.room.end());
    for (const Outline& o : all) {
        if (o.empty())
            continue;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (const P2& q : o)
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        Box(x0, x1, y0, y1, [&](P2 p) { return Inside(o, p) > -3; });
    }
    for (const auto& [a, b] : AxisSegments(l, w, h))
        Box(std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y),
            [&](P2 p) { return SegmentDistance(p, a, b) < 3; });
    return room;
}

}  // namespace

// Where a frame may show something: Room marks each row's run inside an outline by halving it,
// measures distances only near the edges and keeps a view's marks for the next frames; it
// must mark what the distances do, for the views of the control checks and others, in windows
// of other sizes, for a view met again with the user cube elsewhere. Costs no run, about 0.5 s.
TEST(Geometry, RoomMarksWhatTheDistancesMark)
{
    const struct {
        State s;
        int w, h;
    } cases[] = {
        {State{}, 640, 480},
        {Cube(-1, 0, 3, 30), 640, 480},          // the user cube brought near the eye
        {[] { State s; s.theta = 18; s.px = 0.5; s.pz = 6.5; return s; }(), 640, 480},
        {[] { State s; s.phi = -22.5; s.theta = -22.5; return s; }(), 640, 480},
        {[] { State s; s.pz = 1.2; s.py = 0.4; return s; }(), 640, 480},  // amid the scene
        {State{}, 1000, 480},
        {[] { State s; s.theta = 10; return s; }(), 100, 300},
    };
    for (const auto& c : cases)
        for (const bool moved : {false, true}) {  // the user cube elsewhere, under the view kept
            State s = c.s;
            if (moved)
                s.cubepx = 0.5, s.cubepy = -0.5, s.cubepz = 1, s.cuberot = 45;
            const Layout l = Controlled(s, c.w, c.h);
            const std::vector<Outline> cubes{BoxOutline(l.view, l.cubes[0].model, half, c.w, c.h)};
            const std::vector<char> room = Room(l, cubes, c.w, c.h), want = RoomByDistances(l, cubes, c.w, c.h);
            long marked = 0, differ = 0;
            for (size_t i = 0; i < room.size(); i++) {
                marked += want[i];
                differ += room[i] != want[i];
            }
            GX42_EXPECT_EQ(differ, 0) << Describe(s, "") << " in " << c.w << " x " << c.h << ", of " << marked << " marked";
            GX42_EXPECT_GT(marked, 1000) << Describe(s, "") << " in " << c.w << " x " << c.h;
        }
}
