// The JPEG loader of exo8 and exo9 against fit, unfit and broken files: each gets its message
// on its stream and its exit status, and what loads is what libjpeg decodes. The error paths
// run again in builds with AddressSanitizer and UndefinedBehaviorSanitizer.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "jpegfiles.h"

using namespace harness;

namespace {

// The first text stops short of the file name and the line end, which the tests add; the other two
// are whole lines and name no file.
const std::string cannotOpen = "Erreur : impossible d'ouvrir le fichier ";
const std::string wrongSize = "Erreur : l'image doit etre de taille 256x256\n";
const std::string wrongType = "Erreur : l'image doit etre de type RGB\n";

// What the program does with a file: the loader's three messages, libjpeg's own failure, or a
// texture loaded.
enum Outcome { CannotOpen, WrongSize, WrongType, Libjpeg, Loads };

// One row of the corpus. `prepare` gets the path where the program will look for its picture and
// may leave nothing there. For Loads an empty `message` is a check too: standard error must then
// be empty.
struct Case {
    const char* name;
    std::function<void(const std::string& file)> prepare;
    Outcome outcome;
    const char* message;  // libjpeg's text, in part (empty: libjpeg says nothing)
};

void Write(const std::string& f, const Jpeg& j)
{
    WriteFile(f, MakeJpeg(j));
}

Jpeg Sized(int w, int h, Jpeg::Space space = Jpeg::Colour)
{
    Jpeg j;
    j.w = w;
    j.h = h;
    j.space = space;
    return j;
}

// A baseline file with one byte of its frame header changed, and its marker when `marker`
// is not baseline's.
std::function<void(const std::string&)> Patch(size_t offset, unsigned char byte, unsigned char marker = 0xC0)
{
    // The lambda outlives this call, so it captures offset, byte and marker by value; references
    // would dangle by the time the case runs.
    return [=](const std::string& f) {
        std::string o = MakeJpeg(Jpeg{});
        // FindMarker gives the index just past the marker, as the write to sof - 1 relies on. From
        // there, bytes 0 and 1 are the header's length, 2 the precision, 3 and 4 the height, 5 and
        // 6 the width. Patch(2, 12) thus asks for 12-bit samples, while Patch(2, 8, 0xC3) writes
        // the precision baseline has already and changes the marker alone.
        const size_t sof = FindMarker(o, 0xC0);
        if (marker != 0xC0)
            o[sof - 1] = static_cast<char>(marker);
        o[sof + offset] = static_cast<char>(byte);
        WriteFile(f, o);
    };
}

// Variants keeps pointers into this array, which lasts as long as the program. Grey128SizeFirst is
// wrong in both size and type, and so fixes the order of the loader's checks: the size message
// must win.
const Case corpus[] = {
    {"NoFile", [](const std::string&) {}, CannotOpen, ""},
    {"DanglingLink", [](const std::string& f) { symlink("nowhere.jpg", f.c_str()); }, CannotOpen, ""},
    {"Width255", [](const std::string& f) { Write(f, Sized(255, 256)); }, WrongSize, ""},
    {"Height255", [](const std::string& f) { Write(f, Sized(256, 255)); }, WrongSize, ""},
    {"Colour512", [](const std::string& f) { Write(f, Sized(512, 512)); }, WrongSize, ""},
    {"Grey256", [](const std::string& f) { Write(f, Sized(256, 256, Jpeg::Grey)); }, WrongType, ""},
    {"Grey128SizeFirst", [](const std::string& f) { Write(f, Sized(128, 128, Jpeg::Grey)); }, WrongSize, ""},
    {"Cmyk", [](const std::string& f) { Write(f, Sized(256, 256, Jpeg::Cmyk)); }, WrongType, ""},
    {"Ycck", [](const std::string& f) { Write(f, Sized(256, 256, Jpeg::Ycck)); }, WrongType, ""},
    {"TextFile", [](const std::string& f) { WriteFile(f, "Ceci n'est pas une image.\n"); }, Libjpeg,
     "Not a JPEG file"},
    {"EmptyFile", [](const std::string& f) { WriteFile(f, ""); }, Libjpeg, "Empty input file"},
    // fopen opens a directory; reading it gives nothing.
    {"Directory", [](const std::string& f) { mkdir(f.c_str(), 0755); }, Libjpeg, "Empty input file"},
    {"TwelveBit", Patch(2, 12), Libjpeg, "Unsupported JPEG data precision 12"},
    {"Lossless", Patch(2, 8, 0xC3), Libjpeg, "Unsupported JPEG process"},
    {"TooWide", [](const std::string& f) {
         // Patch changes one byte of the header, and a width or height takes two, high byte first:
         // 0xFF 0xFF is 255 * 256 + 255 = 65535, above libjpeg's limit.
         std::string o = MakeJpeg(Jpeg{});
         const size_t sof = FindMarker(o, 0xC0);
         o[sof + 5] = static_cast<char>(0xFF);  // width 65535
         o[sof + 6] = static_cast<char>(0xFF);
         WriteFile(f, o);
     }, Libjpeg, "Maximum supported image dimension is 65500 pixels"},
    {"ZeroHeight", [](const std::string& f) {
         std::string o = MakeJpeg(Jpeg{});
         const size_t sof = FindMarker(o, 0xC0);
         o[sof + 3] = 0;
         o[sof + 4] = 0;
         WriteFile(f, o);
     }, Libjpeg, "Empty JPEG image"},
    {"CutInHeader", [](const std::string& f) { WriteFile(f, MakeJpeg(Jpeg{}).substr(0, 120)); }, Libjpeg,
     "Premature end of JPEG file"},
    // libjpeg warns and goes on: what it delivers is a whole picture.
    {"CutInScan", [](const std::string& f) {
         const std::string o = MakeJpeg(Jpeg{});
         // Half of the file reaches beyond the headers, unlike the 120 bytes of CutInHeader. The
         // same text is expected for both cuts, so the status and the upload tell the failure from
         // the warning.
         WriteFile(f, o.substr(0, o.size() / 2));
     }, Loads, "Premature end of JPEG file"},
    {"CorruptEntropy", [](const std::string& f) {
         // A stray marker in the middle of the entropy-coded data.
         std::string o = MakeJpeg(Jpeg{});
         // The two bytes are inserted, not written over others. In entropy-coded data a 0xFF that
         // belongs to the data is followed by 0x00, so 0xFF 0xD4 reads as a restart marker.
         o.insert(o.size() / 2, "\xFF\xD4");
         WriteFile(f, o);
     }, Loads, "Corrupt JPEG data"},
    {"Baseline", [](const std::string& f) { Write(f, Jpeg{}); }, Loads, ""},
    {"Progressive", [](const std::string& f) { Jpeg j; j.progressive = true; Write(f, j); }, Loads, ""},
    {"Sampling444", [](const std::string& f) { Jpeg j; j.fullSampling = true; Write(f, j); }, Loads, ""},
    {"Arithmetic", [](const std::string& f) { Jpeg j; j.arithmetic = true; Write(f, j); }, Loads, ""},
    {"RestartMarkers", [](const std::string& f) { Jpeg j; j.restartInterval = 1; Write(f, j); }, Loads, ""},
    {"AdobeRgb", [](const std::string& f) { Jpeg j; j.space = Jpeg::Rgb; Write(f, j); }, Loads, ""},
};

struct Variant {
    const Case* c;
    const char* program;  // exo8, or its build with sanitizers
};

class LoaderTest : public ::testing::TestWithParam<Variant> {};

// "NoFile_exo8Xsanitized": the one underscore parts the case from the program.
std::string Name(const ::testing::TestParamInfo<Variant>& i)
{
    std::string p = i.param.program;
    for (char& c : p)
        if (c == '_')
            c = 'X';
    return std::string(i.param.c->name) + "_" + p;
}

std::vector<Variant> Variants()
{
    std::vector<Variant> v;
    // By reference, so that &c is the address of the corpus's own entry and not of a loop copy.
    // The 25 cases give 25 variants of exo8, and the 17 that do not load give 17 more with
    // sanitizers: 42 tests.
    for (const Case& c : corpus) {
        v.push_back({&c, "exo8"});
        if (c.outcome != Loads)
            v.push_back({&c, "exo8_sanitized"});
    }
    return v;
}

Options Sanitized(Options o)
{
    o.grab = false;
    // Exit codes 99 and 98 differ from the status 1 of the loader and libjpeg, so a run ended by a
    // sanitizer cannot pass for an expected failure. Leak detection is off because a leak report
    // at exit would change the status as well.
    o.env["ASAN_OPTIONS"] = "detect_leaks=0:exitcode=99";
    o.env["UBSAN_OPTIONS"] = "print_stacktrace=1:exitcode=98";
    return o;
}

}  // namespace

TEST_P(LoaderTest, MessageStreamAndStatus)
{
    const Case& c = *GetParam().c;
    const std::string program = GetParam().program;
    Options o;
    o.dir = MakeTempDir();
    o.exitAfter = 3;
    o.textures = true;
    if (program != "exo8")
        o = Sanitized(o);
    const std::string file = o.dir + "/texture.jpg";
    c.prepare(file);
    const Result r = RunProgram(program, o);
    const std::string help = HelpText(8);

    // UndefinedBehaviorSanitizer can print a "runtime error" and let the program go on, so the
    // text is searched for whatever the status.
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    switch (c.outcome) {
    case CannotOpen:
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, help) << "the loader writes nothing to standard output";
        EXPECT_EQ(r.err, cannotOpen + "texture.jpg\n");
        break;
    case WrongSize:
    case WrongType:
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, help + (c.outcome == WrongSize ? wrongSize : wrongType));
        EXPECT_EQ(r.err, "");
        break;
    case Libjpeg:
        EXPECT_EQ(r.status, 1) << "libjpeg's failure status";
        EXPECT_EQ(r.out, help);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Erreur"), std::string::npos);
        // ASSERT rather than EXPECT: it leaves the test here, since back() on an empty string is
        // undefined.
        ASSERT_FALSE(r.err.empty()) << "libjpeg said nothing";
        EXPECT_EQ(r.err.back(), '\n');
        break;
    case Loads: {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, help);
        if (*c.message)
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
        // The upload holds what an independent decode of the same file gives, row 0 first.
        const Decoded d = DecodeJpeg(ReadFile(file));
        ASSERT_EQ(d.w, 256);
        ASSERT_EQ(d.components, 3);
        const std::string uploaded = ReadFile(o.dir + "/texture-0.raw");
        // 256 * 256 * 3 = 196608 bytes, with no padding between rows. Both sizes are settled
        // before std::equal, which takes its length from the first range alone and would read past
        // the end of a shorter second one.
        ASSERT_EQ(uploaded.size(), 196608u);
        ASSERT_EQ(d.pixels.size(), 196608u) << "set-up: libjpeg's decode must be 256 x 256 x 3";
        // char may be signed: a sample of 200 would then be -56 in the upload and 200 in the
        // decode, so the cast comes before the comparison.
        EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), d.pixels.begin(),
                               [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
            << "uploaded texels differ from libjpeg's decode";
        break;
    }
    }
    if (c.outcome != Loads) {
        EXPECT_FALSE(Exists(o.dir + "/texture-0.raw")) << "nothing is uploaded after a failure";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, LoaderTest, ::testing::ValuesIn(Variants()), Name);

TEST(Loader, UnreadableFileCannotBeOpened)
{
    for (const char* program : {"exo8", "exo8_sanitized"}) {
        SCOPED_TRACE(program);
        Options o;
        o.dir = MakeTempDir();
        o.exitAfter = 3;
        // Comparing the const char* itself with a literal would compare addresses, hence the
        // std::string.
        if (std::string(program) != "exo8")
            o = Sanitized(o);
        o.uid = 65534;  // as root, run as nobody: root reads any file
        const std::string file = o.dir + "/texture.jpg";
        WriteFile(file, MakeJpeg(Jpeg{}));
        // The content is a picture that loads, so the permissions are what is left to fail on.
        // They are removed last, as the file has to be written first.
        chmod(file.c_str(), 0);
        const Result r = RunProgram(program, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, cannotOpen + "texture.jpg\n");
        EXPECT_EQ(r.out, HelpText(8));
    }
}

// exo9 reads face1.jpg to face6.jpg in order; the first bad one ends the program.
TEST(Loader, ExoNineStopsAtTheFirstBadFace)
{
    struct {
        const char* program;
        int face;
        bool missing;
    } cases[] = {
        {"exo9", 4, true}, {"exo9", 2, false}, {"exo9_sanitized", 4, true}, {"exo9_sanitized", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " face" + std::to_string(c.face));
        Options o;
        o.dir = MakeTempDir();
        o.exitAfter = 3;
        o.textures = true;
        if (std::string(c.program) != "exo9")
            o = Sanitized(o);
        CopyPictures(o.dir);
        const std::string file = o.dir + "/face" + std::to_string(c.face) + ".jpg";
        if (c.missing)
            unlink(file.c_str());
        else
            Write(file, Sized(255, 256));
        const Result r = RunProgram(c.program, o);
        EXPECT_EQ(r.status, 1);
        if (c.missing) {
            // Both missing cases use face 4, and this text depends on it.
            EXPECT_EQ(r.err, cannotOpen + "face4.jpg\n");
            EXPECT_EQ(r.out, HelpText(9));
        } else {
            EXPECT_EQ(r.out, HelpText(9) + wrongSize) << "the size message names no file";
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos);
        // Face n goes to texture n - 1: with face 4 bad, textures 0 to 2 exist and 3 to 5 do not;
        // with face 2 bad, texture 0 alone does.
        if (std::string(c.program) == "exo9") {
            // The faces before the bad one were read and uploaded, one by one.
            for (int k = 0; k < 6; k++)
                EXPECT_EQ(Exists(o.dir + "/texture-" + std::to_string(k) + ".raw"), k < c.face - 1) << k;
        }
    }
}

// Both forms of the loader deliver the same bytes for the same file.
TEST(Loader, BothFormsDeliverTheSameTexels)
{
    Options o8;
    o8.dir = MakeTempDir();
    o8.exitAfter = 2;
    o8.textures = true;
    Jpeg j;
    j.progressive = true;
    const std::string bytes = MakeJpeg(j);
    WriteFile(o8.dir + "/texture.jpg", bytes);
    // Copies the settings; the directory then has to differ, because both programs write a
    // texture-0.raw.
    Options o9 = o8;
    o9.dir = MakeTempDir();
    for (int k = 1; k <= 6; k++)
        WriteFile(o9.dir + "/face" + std::to_string(k) + ".jpg", bytes);
    ASSERT_EQ(RunProgram("exo8", o8).status, 0);
    ASSERT_EQ(RunProgram("exo9", o9).status, 0);
    const std::string one = ReadFile(o8.dir + "/texture-0.raw");
    // Without this size check, two empty uploads would count as equal.
    ASSERT_EQ(one.size(), 196608u);
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(ReadFile(o9.dir + "/texture-" + std::to_string(k) + ".raw"), one) << "face " << k + 1;
}
