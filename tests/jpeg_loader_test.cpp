// The JPEG loader: what it uploads, and what it says of a file it cannot read. The checks of "JPEG loader".

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "harness.h"
#include "jpegfiles.h"

using namespace harness;

namespace {

const std::string cannotOpen = "Erreur : impossible d'ouvrir le fichier ";

const std::string wrongSize = "Erreur : l'image doit etre de taille 256x256\n";

const std::string wrongType = "Erreur : l'image doit etre de type RGB\n";

// What the program does with a file: the loader's three messages, libjpeg's own failure, or a
// texture loaded.
enum Outcome { CannotOpen, WrongSize, WrongType, Libjpeg, Loads };

struct Case {
    const char* name;
    std::function<void(const std::string& file)> prepare;
    Outcome outcome;
    const char* message;  // libjpeg's text, in part (empty: libjpeg says nothing)
    // What tests/harness/afteropen.cpp does to the file right after the program opens it, as
    // another process could before the decode: "truncate:N", "unlink" or "replace:NAME".
    const char* afterOpen = nullptr;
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
    return [=](const std::string& f) {
        std::string o = MakeJpeg(Jpeg{});
        const size_t sof = FindMarker(o, 0xC0);
        if (marker != 0xC0)
            o[sof - 1] = static_cast<char>(marker);
        o[sof + offset] = static_cast<char>(byte);
        WriteFile(f, o);
    };
}

// A file of `size` bytes whose unwritten parts are holes: they read as zeros and take no disk.
void Sparse(const std::string& f, off_t size, const std::vector<std::pair<off_t, std::string>>& parts)
{
    const int fd = open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    GX42_ASSERT_GE(fd, 0) << f;
    for (const auto& [at, bytes] : parts)
        GX42_ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), at), static_cast<ssize_t>(bytes.size()));
    GX42_ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
}

// A fit baseline file behind 100 MB of comment segments (COM, the most a segment holds,
// 65 533 bytes each), whose payloads are holes.
void BehindComments(const std::string& f)
{
    const std::string good = MakeJpeg(Jpeg{});
    std::vector<std::pair<off_t, std::string>> parts{{0, good.substr(0, 2)}};  // SOI
    off_t at = 2;
    while (at < (100 << 20)) {
        parts.push_back({at, "\xFF\xFE\xFF\xFF"});
        at += 2 + 65535;
    }
    parts.push_back({at, good.substr(2)});
    Sparse(f, at + static_cast<off_t>(good.size()) - 2, parts);
}

// A fit baseline file with a 300 KB ICC profile in front of it, in APP2 segments of 65 519
// bytes of profile each, as libjpeg's writers split it.
void BehindIccProfile(const std::string& f)
{
    const std::string good = MakeJpeg(Jpeg{}), profile(300 * 1024, '\x5A');
    const size_t chunk = 65519, count = (profile.size() + chunk - 1) / chunk;
    std::string o = good.substr(0, 2);
    for (size_t i = 0; i < count; i++) {
        const std::string part = profile.substr(i * chunk, chunk);
        const size_t length = 2 + 12 + 2 + part.size();
        o += std::string("\xFF\xE2") + static_cast<char>(length >> 8) + static_cast<char>(length & 255);
        o += std::string("ICC_PROFILE", 12) + static_cast<char>(i + 1) + static_cast<char>(count) + part;
    }
    WriteFile(f, o + good.substr(2));
}

// A file whose frame header says 20 000 x 20 000: were it decoded, a progressive one would
// need 1.2 GB of coefficients (a loader that started decoding before its size test did).
std::function<void(const std::string&)> Huge(bool progressive)
{
    return [=](const std::string& f) {
        Jpeg j;
        j.progressive = progressive;
        std::string o = MakeJpeg(j);
        const size_t sof = FindMarker(o, progressive ? 0xC2 : 0xC0);
        const char size[] = {0x4E, 0x20, 0x4E, 0x20};  // 20000, height then width
        o.replace(sof + 3, 4, size, 4);
        WriteFile(f, o);
    };
}

// A progressive file with 50 000 extra scans after its first, each of one coefficient (63) of
// the luminance at point transform 13: every block's value is 0, coded as one run of 1 024
// empty blocks in 2 bytes. Each scan still walks the whole component; libjpeg warns once that
// the progression repeats itself, and the picture decodes as without them.
void FiftyThousandScans(const std::string& f)
{
    Jpeg j;
    j.progressive = true;
    const std::string o = MakeJpeg(j);
    // The end of the first scan's entropy-coded data: the next marker that is not a stuffed
    // zero or a restart.
    size_t at = FindMarker(o, 0xDA);
    at += (static_cast<unsigned char>(o[at]) << 8) + static_cast<unsigned char>(o[at + 1]);
    while (!(o[at] == '\xFF' && o[at + 1] != 0 && (o[at + 1] & 0xF8) != 0xD0))
        at++;
    // AC table 1: one code, "0", for EOB run class 10 (runs of 1 024 to 2 047 blocks).
    const std::string table("\xFF\xC4\x00\x14\x11\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xA0", 22);
    // Component 1, tables 0 and 1, coefficients 63 to 63, Ah 0, Al 13; then the run: the code
    // 0, ten zero bits of run length, ones to the byte's end.
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x01\x3F\x3F\x0D\x00\x1F", 12);
    std::string extra;
    for (int k = 0; k < 50000; k++)
        extra += scan;
    WriteFile(f, o.substr(0, at) + table + extra + o.substr(at));
}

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
         WriteFile(f, o.substr(0, o.size() / 2));
     }, Loads, "Premature end of JPEG file"},
    {"CorruptEntropy", [](const std::string& f) {
         // A stray marker in the middle of the entropy-coded data.
         std::string o = MakeJpeg(Jpeg{});
         o.insert(o.size() / 2, "\xFF\xD4");
         WriteFile(f, o);
     }, Loads, "Corrupt JPEG data"},
    {"Baseline", [](const std::string& f) { Write(f, Jpeg{}); }, Loads, ""},
    {"Progressive", [](const std::string& f) { Jpeg j; j.progressive = true; Write(f, j); }, Loads, ""},
    {"Sampling444", [](const std::string& f) { Jpeg j; j.fullSampling = true; Write(f, j); }, Loads, ""},
    {"Arithmetic", [](const std::string& f) { Jpeg j; j.arithmetic = true; Write(f, j); }, Loads, ""},
    {"RestartMarkers", [](const std::string& f) { Jpeg j; j.restartInterval = 1; Write(f, j); }, Loads, ""},
    {"AdobeRgb", [](const std::string& f) { Jpeg j; j.space = Jpeg::Rgb; Write(f, j); }, Loads, ""},
    // Found by the fuzzer: a sequential frame whose scans carry progressive parameters, with
    // stray bytes before a marker. libjpeg decodes it to other pixels from memory than from a
    // stream, so the upload must equal its decode of the file as the loader reads it.
    {"SequentialWithProgressiveScans", [](const std::string& f) {
         WriteFile(f, ReadFile(GX42_CORPUS_DIR "/sequential-with-progressive-scans.jpg"));
     }, Loads, "Corrupt JPEG data: 74 extraneous bytes before marker 0xcc"},
    // Files that are not files.
    {"LinkToDevZero", [](const std::string& f) { symlink("/dev/zero", f.c_str()); }, Libjpeg,
     "Not a JPEG file: starts with 0x00 0x00"},
    // Its first two bytes are random: libjpeg's message is not known in advance.
    {"LinkToDevUrandom", [](const std::string& f) { symlink("/dev/urandom", f.c_str()); }, Libjpeg, ""},
    {"LinkLoop", [](const std::string& f) {
         symlink("loop.jpg", f.c_str());
         symlink("texture.jpg", (f.substr(0, f.rfind('/')) + "/loop.jpg").c_str());
     }, CannotOpen, ""},
    // Files built to hurt.
    {"Huge20000", Huge(false), WrongSize, ""},
    {"HugeProgressive20000", Huge(true), WrongSize, ""},
    {"Zeros100MB", [](const std::string& f) { Sparse(f, 100 << 20, {}); }, Libjpeg,
     "Not a JPEG file: starts with 0x00 0x00"},
    {"Behind100MBOfComments", BehindComments, Loads, ""},
    {"BehindIccProfile300KB", BehindIccProfile, Loads, ""},
    {"FiftyThousandScans", FiftyThousandScans, Loads, "Inconsistent progression sequence"},
    // Files changed between the program's open and its decode.
    {"EmptiedAfterOpen", [](const std::string& f) { Write(f, Jpeg{}); }, Libjpeg, "Empty input file",
     "truncate:0"},
    {"CutInHeaderAfterOpen", [](const std::string& f) { Write(f, Jpeg{}); }, Libjpeg,
     "Premature end of JPEG file", "truncate:300"},
    {"CutInScanAfterOpen", [](const std::string& f) { Write(f, Jpeg{}); }, Loads,
     "Premature end of JPEG file", "truncate:3000"},
    {"UnlinkedAfterOpen", [](const std::string& f) { Write(f, Jpeg{}); }, Loads, "", "unlink"},
    {"ReplacedAfterOpen", [](const std::string& f) {
         Write(f, Jpeg{});
         WriteFile(f.substr(0, f.rfind('/')) + "/other.jpg", "Ceci n'est pas une image.\n");
     }, Loads, "", "replace:other.jpg"},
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
    for (const Case& c : corpus) {
        v.push_back({&c, "exo8"});
        v.push_back({&c, "exo8_sanitized"});
    }
    return v;
}

// With the frame grabber, so that a sanitized run that loads its picture ends too, and with
// LeakSanitizer on.
Options Sanitized(Options o)
{
    return WithSanitizers(std::move(o));
}

// For a case that changes its file after the open: the preloaded afteropen and what it does.
// Returns the file's bytes at the open.
std::string AfterOpen(const Case& c, const std::string& file, Options& o)
{
    if (c.afterOpen == nullptr)
        return "";
    o.preload.push_back(GX42_AFTER_OPEN);
    o.env["GX42_AFTER_OPEN"] = c.afterOpen;
    o.env["GX42_AFTER_OPEN_FILE"] = "texture.jpg";
    return ReadFile(file);
}

// What the program's stream read: the file as it is after the run (read only for a file that
// loads: it may be /dev/zero), or, when its name was taken away or given to another file
// after the open, the file it opened.
std::string WhatWasRead(const Case& c, const std::string& file, const std::string& opened)
{
    if (c.afterOpen != nullptr && std::strncmp(c.afterOpen, "truncate:", 9) != 0)
        return opened;
    return ReadFile(file);
}

// Bounds on every run, far above what the cases take (at most about 1 s and 160 MiB, most of
// them 0.1 s and 70 MiB, twice that in the sanitized build): a case that hangs, or decodes
// what it should refuse, goes beyond them. Not a measure of speed.
const double longestSeconds = 50;

const long largestKiB = 512 * 1024;

// The case in a sentence's words.
static std::string Situation(const Case& c)
{
    return Phrase("situation.case", {{"name", c.name}});
}

}  // namespace

TEST_P(LoaderTest, MessageStreamAndStatus)
{
    const Case& c = *GetParam().c;
    const std::string program = GetParam().program;
    GX42_CHECKS(Seen, "JPEG loader", program);
    Options o;
    o.dir = MakeTempDir();
    o.exitAfter = 3;
    o.textures = true;
    if (program != "exo8")
        o = Sanitized(o);
    const std::string file = o.dir + "/texture.jpg";
    c.prepare(file);
    if (HasFatalFailure())
        return;
    const std::string opened = AfterOpen(c, file, o);
    const Result r = RunProgram(program, o, 60);
    const std::string help = HelpText(8);

    RecordProperty("seconds", std::to_string(r.seconds));
    RecordProperty("peak_kib", std::to_string(r.peakKiB));
    // One line of figures, which scripts/storm gathers for docs/robustness.md.
    std::cout << "loader figures: " << c.name << " | " << program << " | " << r.status << " | " << r.seconds
              << " | " << r.peakKiB << std::endl;
    GX42_EXPECT_LT(r.seconds, longestSeconds) << Phrase("asks.in-time", {{"s", Num(longestSeconds)}});
    GX42_EXPECT_LT(r.peakKiB, largestKiB) << Phrase("asks.in-memory", {{"mib", std::to_string(largestKiB / 1024)}});
    if (c.afterOpen) {
        // The file did change under the program.
        const std::string a = c.afterOpen;
        if (a == "unlink") {
            GX42_EXPECT_FALSE(Exists(file)) << Phrase("asks.file-changed");
        } else if (a.rfind("replace:", 0) == 0) {
            GX42_EXPECT_FALSE(Exists(o.dir + "/" + a.substr(8))) << Phrase("asks.file-changed");
            GX42_EXPECT_NE(ReadFile(file), opened) << Phrase("asks.file-changed");
        } else {
            GX42_EXPECT_EQ(ReadFile(file), opened.substr(0, std::stoul(a.substr(9)))) << Phrase("asks.file-changed");
        }
    }

    GX42_EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << Phrase("asks.no-sanitizer");
    GX42_EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << Phrase("asks.no-sanitizer");
    switch (c.outcome) {
    case CannotOpen:
        GX42_EXPECT_EQ(r.status, 1) << ExitDiffers(program, Situation(c), 1, cannotOpen + "texture.jpg", r);
        GX42_EXPECT_EQ(r.out, help) << Phrase("asks.stdout-help");
        GX42_EXPECT_EQ(r.err, cannotOpen + "texture.jpg\n") << Phrase("asks.stderr-message");
        break;
    case WrongSize:
    case WrongType:
        GX42_EXPECT_EQ(r.status, 1) << ExitDiffers(program, Situation(c), 1, c.outcome == WrongSize ? wrongSize : wrongType, r);
        GX42_EXPECT_EQ(r.out, help + (c.outcome == WrongSize ? wrongSize : wrongType)) << Phrase("asks.stdout-message");
        GX42_EXPECT_EQ(r.err, "") << Phrase("asks.no-error");
        break;
    case Libjpeg:
        GX42_EXPECT_EQ(r.status, 1) << ExitDiffers(program, Situation(c), 1, c.message, r);
        GX42_EXPECT_EQ(r.out, help) << Phrase("asks.stdout-help");
        GX42_EXPECT_NE(r.err.find(c.message), std::string::npos) << Phrase("asks.message-on", {{"message", c.message}});
        GX42_EXPECT_EQ(r.err.find("Erreur"), std::string::npos) << Phrase("asks.libjpeg-only");
        GX42_ASSERT_FALSE(r.err.empty()) << Phrase("asks.libjpeg-said");
        GX42_EXPECT_EQ(r.err.back(), '\n') << Phrase("asks.libjpeg-said");
        break;
    case Loads: {
        GX42_ASSERT_EQ(r.status, 0) << ExitDiffers(program, Situation(c), 0, "", r);
        GX42_EXPECT_EQ(r.out, help) << Phrase("asks.stdout-help");
        if (*c.message)
            GX42_EXPECT_NE(r.err.find(c.message), std::string::npos) << Phrase("asks.message-on", {{"message", c.message}});
        else
            GX42_EXPECT_EQ(r.err, "") << Phrase("asks.no-error");
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, LoaderTest, ::testing::ValuesIn(Variants()), Name);

namespace {

// What reaches glTexImage2D, which the grabber saves, in the plain build.
class UploadTest : public ::testing::TestWithParam<Variant> {};

std::vector<Variant> PlainVariants()
{
    std::vector<Variant> v;
    for (const Case& c : corpus)
        v.push_back({&c, "exo8"});
    return v;
}

}  // namespace

TEST_P(UploadTest, WhatLoadsIsWhatLibjpegDecodes)
{
    const Case& c = *GetParam().c;
    GX42_CHECKS(Drawn, "JPEG loader", "exo8");
    Options o;
    o.dir = MakeTempDir();
    o.exitAfter = 3;
    o.textures = true;
    const std::string file = o.dir + "/texture.jpg";
    c.prepare(file);
    if (HasFatalFailure())
        return;
    const std::string opened = AfterOpen(c, file, o);
    const Result r = RunProgram("exo8", o, 60);
    if (c.outcome != Loads) {
        GX42_EXPECT_FALSE(Exists(o.dir + "/texture-0.raw")) << Phrase("asks.no-upload");
        return;
    }
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    // The upload holds what an independent decode of the same file gives, row 0 first.
    const Decoded d = DecodeJpeg(WhatWasRead(c, file, opened));
    GX42_ASSERT_EQ(d.w, 256);
    GX42_ASSERT_EQ(d.components, 3);
    const std::string uploaded = ReadFile(o.dir + "/texture-0.raw");
    GX42_ASSERT_EQ(uploaded.size(), 196608u) << Phrase("asks.decoded");
    GX42_ASSERT_EQ(d.pixels.size(), 196608u) << "set-up: libjpeg's decode must be 256 x 256 x 3";
    GX42_EXPECT_TRUE(std::equal(uploaded.begin(), uploaded.end(), d.pixels.begin(),
                           [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
        << PictureDiffers("exo8", "texture.jpg", 0, d.pixels, uploaded);
}

INSTANTIATE_TEST_SUITE_P(Corpus, UploadTest, ::testing::ValuesIn(PlainVariants()), Name);

namespace {

// The plain build and the sanitized one, as test parameters.
class ProgramTest : public ::testing::TestWithParam<const char*> {};

std::string ProgramName(const ::testing::TestParamInfo<const char*>& i)
{
    return i.param;
}

using UnreadableTest = ProgramTest;

}  // namespace

TEST_P(UnreadableTest, FileCannotBeOpened)
{
    const std::string program = GetParam();
    GX42_CHECKS(Seen, "JPEG loader", program);
    Options o;
    o.dir = MakeTempDir();
    o.exitAfter = 3;
    if (program != "exo8")
        o = Sanitized(o);
    o.uid = 65534;  // as root, run as nobody: root reads any file
    const std::string file = o.dir + "/texture.jpg";
    WriteFile(file, MakeJpeg(Jpeg{}));
    chmod(file.c_str(), 0);
    const Result r = RunProgram(program, o);
    GX42_EXPECT_EQ(r.status, 1) << ExitDiffers(program, Phrase("situation.unreadable"), 1, cannotOpen + "texture.jpg", r);
    GX42_EXPECT_EQ(r.err, cannotOpen + "texture.jpg\n") << Phrase("asks.stderr-message");
    GX42_EXPECT_EQ(r.out, HelpText(8)) << Phrase("asks.stdout-help");
}

INSTANTIATE_TEST_SUITE_P(Loader, UnreadableTest, ::testing::Values("exo8", "exo8_sanitized"), ProgramName);

namespace {

// exo9 reads face1.jpg to face6.jpg in order; the first bad one ends the program: face4.jpg
// missing, or face2.jpg 255 pixels wide.
struct BadFace {
    int face;
    bool missing;
};

const BadFace badFaces[] = {{4, true}, {2, false}};

// A run of exo9 (or its sanitized build) beside the sample pictures but one.
Result RunWithBadFace(const std::string& program, const BadFace& c, Options& o)
{
    o.dir = MakeTempDir();
    o.exitAfter = 3;
    o.textures = true;
    if (program != "exo9")
        o = Sanitized(o);
    CopyPictures(o.dir);
    const std::string file = o.dir + "/face" + std::to_string(c.face) + ".jpg";
    if (c.missing)
        unlink(file.c_str());
    else
        Write(file, Sized(255, 256));
    return RunProgram(program, o);
}

using BadFaceTest = ProgramTest;

}  // namespace

TEST_P(BadFaceTest, ExoNineStopsAtTheFirstBadFace)
{
    const std::string program = GetParam();
    GX42_CHECKS(Seen, "JPEG loader", program);
    for (const BadFace& c : badFaces) {
        const std::string face = "face" + std::to_string(c.face) + ".jpg";
        GX42_SCOPED_PLACE(Phrase("where.situation", {{"situation", Phrase(c.missing ? "situation.missing" : "situation.narrow", {{"file", face}})}}));
        Options o;
        const Result r = RunWithBadFace(program, c, o);
        GX42_EXPECT_EQ(r.status, 1) << ExitDiffers(program, Phrase(c.missing ? "situation.missing" : "situation.narrow", {{"file", face}}), 1,
                                              c.missing ? cannotOpen + face : wrongSize, r);
        if (c.missing) {
            GX42_EXPECT_EQ(r.err, cannotOpen + "face4.jpg\n") << Phrase("asks.stderr-message");
            GX42_EXPECT_EQ(r.out, HelpText(9)) << Phrase("asks.stdout-help");
        } else {
            GX42_EXPECT_EQ(r.out, HelpText(9) + wrongSize) << Phrase("asks.size-names-no-file");
            GX42_EXPECT_EQ(r.err, "") << Phrase("asks.no-error");
        }
        GX42_EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << Phrase("asks.no-sanitizer");
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, BadFaceTest, ::testing::Values("exo9", "exo9_sanitized"), ProgramName);

TEST(Loader, ExoNineUploadsTheFacesBeforeTheBadOne)
{
    GX42_CHECKS(Drawn, "JPEG loader", "exo9");
    for (const BadFace& c : badFaces) {
        GX42_SCOPED_PLACE(Phrase("where.situation", {{"situation", Phrase(c.missing ? "situation.missing" : "situation.narrow",
                                                                      {{"file", "face" + std::to_string(c.face) + ".jpg"}})}}));
        Options o;
        RunWithBadFace("exo9", c, o);
        // The faces before the bad one were read and uploaded, one by one.
        for (int k = 0; k < 6; k++)
            GX42_EXPECT_EQ(Exists(o.dir + "/texture-" + std::to_string(k) + ".raw"), k < c.face - 1)
                << Phrase("asks.faces-before", {{"face", std::to_string(k + 1)}});
    }
}

// exo9's form of the loader delivers, for each of its six files, what an independent decode of
// the file gives, as exo8's does (UploadTest): checked on its own, so that a mistake of exo8
// fails exo8 alone.
TEST(Loader, ExoNineUploadsWhatLibjpegDecodes)
{
    GX42_CHECKS(Drawn, "JPEG loader", "exo9");
    Options o;
    o.dir = MakeTempDir();
    o.exitAfter = 2;
    o.textures = true;
    Jpeg j;
    j.progressive = true;
    const std::string bytes = MakeJpeg(j);
    for (int k = 1; k <= 6; k++)
        WriteFile(o.dir + "/face" + std::to_string(k) + ".jpg", bytes);
    GX42_ASSERT_EQ(RunProgram("exo9", o).status, 0) << Phrase("asks.ends-0");
    const Decoded d = DecodeJpeg(bytes);
    GX42_ASSERT_EQ(d.pixels.size(), 196608u) << "set-up: libjpeg's decode must be 256 x 256 x 3";
    const std::string one(d.pixels.begin(), d.pixels.end());
    for (int k = 0; k < 6; k++)
        GX42_EXPECT_TRUE(ReadFile(o.dir + "/texture-" + std::to_string(k) + ".raw") == one)
            << Phrase("asks.face-decoded", {{"face", std::to_string(k + 1)}});
}
