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

const std::string ouverture = "Erreur : impossible d'ouvrir le fichier ";
const std::string taille = "Erreur : l'image doit etre de taille 256x256\n";
const std::string type = "Erreur : l'image doit etre de type RGB\n";

enum Attendu { Ouverture, Taille, Type, Libjpeg, Charge };

struct Cas {
    const char* nom;
    std::function<void(const std::string& fichier)> prepare;
    Attendu attendu;
    const char* message;  // libjpeg's text, in part (empty: libjpeg says nothing)
};

void Ecrire(const std::string& f, const Jpeg& j)
{
    WriteFile(f, MakeJpeg(j));
}

Jpeg Taillee(int w, int h, Jpeg::Espace e = Jpeg::Couleur)
{
    Jpeg j;
    j.w = w;
    j.h = h;
    j.espace = e;
    return j;
}

// A baseline file with one byte of its frame header changed.
std::function<void(const std::string&)> Patch(size_t decalage, unsigned char octet, unsigned char marque = 0xC0)
{
    return [=](const std::string& f) {
        std::string o = MakeJpeg(Jpeg{});
        const size_t sof = FindMarker(o, 0xC0);
        if (marque != 0xC0)
            o[sof - 1] = static_cast<char>(marque);
        o[sof + decalage] = static_cast<char>(octet);
        WriteFile(f, o);
    };
}

const Cas corpus[] = {
    {"NoFile", [](const std::string&) {}, Ouverture, ""},
    {"DanglingLink", [](const std::string& f) { symlink("nowhere.jpg", f.c_str()); }, Ouverture, ""},
    {"Width255", [](const std::string& f) { Ecrire(f, Taillee(255, 256)); }, Taille, ""},
    {"Height255", [](const std::string& f) { Ecrire(f, Taillee(256, 255)); }, Taille, ""},
    {"Colour512", [](const std::string& f) { Ecrire(f, Taillee(512, 512)); }, Taille, ""},
    {"Grey256", [](const std::string& f) { Ecrire(f, Taillee(256, 256, Jpeg::Gris)); }, Type, ""},
    {"Grey128SizeFirst", [](const std::string& f) { Ecrire(f, Taillee(128, 128, Jpeg::Gris)); }, Taille, ""},
    {"Cmyk", [](const std::string& f) { Ecrire(f, Taillee(256, 256, Jpeg::Cmyk)); }, Type, ""},
    {"Ycck", [](const std::string& f) { Ecrire(f, Taillee(256, 256, Jpeg::Ycck)); }, Type, ""},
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
     }, Charge, "Premature end of JPEG file"},
    {"CorruptEntropy", [](const std::string& f) {
         // A stray marker in the middle of the entropy-coded data.
         std::string o = MakeJpeg(Jpeg{});
         o.insert(o.size() / 2, "\xFF\xD4");
         WriteFile(f, o);
     }, Charge, "Corrupt JPEG data"},
    {"Baseline", [](const std::string& f) { Ecrire(f, Jpeg{}); }, Charge, ""},
    {"Progressive", [](const std::string& f) { Jpeg j; j.progressif = true; Ecrire(f, j); }, Charge, ""},
    {"Sampling444", [](const std::string& f) { Jpeg j; j.plein = true; Ecrire(f, j); }, Charge, ""},
    {"Arithmetic", [](const std::string& f) { Jpeg j; j.arithmetique = true; Ecrire(f, j); }, Charge, ""},
    {"RestartMarkers", [](const std::string& f) { Jpeg j; j.redemarrage = 1; Ecrire(f, j); }, Charge, ""},
    {"AdobeRgb", [](const std::string& f) { Jpeg j; j.espace = Jpeg::Rgb; Ecrire(f, j); }, Charge, ""},
};

struct Variante {
    const Cas* cas;
    const char* programme;  // exo8, or its build with sanitizers
};

class LoaderTest : public ::testing::TestWithParam<Variante> {};

std::string Nom(const ::testing::TestParamInfo<Variante>& i)
{
    std::string p = i.param.programme;
    for (char& c : p)
        if (c == '_')
            c = 'X';
    return std::string(i.param.cas->nom) + "_" + p;
}

std::vector<Variante> Variantes()
{
    std::vector<Variante> v;
    for (const Cas& c : corpus) {
        v.push_back({&c, "exo8"});
        if (c.attendu != Charge)
            v.push_back({&c, "exo8_sanitized"});
    }
    return v;
}

Options Sanitized(Options o)
{
    o.grab = false;
    o.env["ASAN_OPTIONS"] = "detect_leaks=0:exitcode=99";
    o.env["UBSAN_OPTIONS"] = "print_stacktrace=1:exitcode=98";
    return o;
}

}  // namespace

TEST_P(LoaderTest, MessageStreamAndStatus)
{
    const Cas& c = *GetParam().cas;
    const std::string programme = GetParam().programme;
    Options o;
    o.dossier = MakeTempDir();
    o.fin = 3;
    o.textures = true;
    if (programme != "exo8")
        o = Sanitized(o);
    const std::string fichier = o.dossier + "/texture.jpg";
    c.prepare(fichier);
    const Result r = RunProgram(programme, o);
    const std::string aide = HelpText(8);

    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    switch (c.attendu) {
    case Ouverture:
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, aide) << "the loader writes nothing to standard output";
        EXPECT_EQ(r.err, ouverture + "texture.jpg\n");
        break;
    case Taille:
    case Type:
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, aide + (c.attendu == Taille ? taille : type));
        EXPECT_EQ(r.err, "");
        break;
    case Libjpeg:
        EXPECT_EQ(r.status, 1) << "libjpeg's failure status";
        EXPECT_EQ(r.out, aide);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Erreur"), std::string::npos);
        EXPECT_EQ(r.err.back(), '\n');
        break;
    case Charge: {
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, aide);
        if (*c.message)
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
        // The upload holds what an independent decode of the same file gives, row 0 first.
        const Decoded d = DecodeJpeg(ReadFile(fichier));
        ASSERT_EQ(d.w, 256);
        ASSERT_EQ(d.composantes, 3);
        const std::string envoye = ReadFile(o.dossier + "/texture-0.raw");
        ASSERT_EQ(envoye.size(), 196608u);
        EXPECT_TRUE(std::equal(envoye.begin(), envoye.end(), d.pixels.begin(),
                               [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
            << "uploaded texels differ from libjpeg's decode";
        break;
    }
    }
    if (c.attendu != Charge) {
        EXPECT_FALSE(Exists(o.dossier + "/texture-0.raw")) << "nothing is uploaded after a failure";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, LoaderTest, ::testing::ValuesIn(Variantes()), Nom);

TEST(Loader, UnreadableFileCannotBeOpened)
{
    for (const char* programme : {"exo8", "exo8_sanitized"}) {
        SCOPED_TRACE(programme);
        Options o;
        o.dossier = MakeTempDir();
        o.fin = 3;
        if (std::string(programme) != "exo8")
            o = Sanitized(o);
        o.uid = 65534;  // as root, run as nobody: root reads any file
        const std::string fichier = o.dossier + "/texture.jpg";
        WriteFile(fichier, MakeJpeg(Jpeg{}));
        chmod(fichier.c_str(), 0);
        const Result r = RunProgram(programme, o);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, ouverture + "texture.jpg\n");
        EXPECT_EQ(r.out, HelpText(8));
    }
}

// exo9 reads face1.jpg to face6.jpg in order; the first bad one ends the program.
TEST(Loader, ExoNineStopsAtTheFirstBadFace)
{
    struct {
        const char* programme;
        int face;
        bool absente;
    } cas[] = {
        {"exo9", 4, true}, {"exo9", 2, false}, {"exo9_sanitized", 4, true}, {"exo9_sanitized", 2, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.programme) + " face" + std::to_string(c.face));
        Options o;
        o.dossier = MakeTempDir();
        o.fin = 3;
        o.textures = true;
        if (std::string(c.programme) != "exo9")
            o = Sanitized(o);
        CopyPictures(o.dossier);
        const std::string fichier = o.dossier + "/face" + std::to_string(c.face) + ".jpg";
        if (c.absente)
            unlink(fichier.c_str());
        else
            Ecrire(fichier, Taillee(255, 256));
        const Result r = RunProgram(c.programme, o);
        EXPECT_EQ(r.status, 1);
        if (c.absente) {
            EXPECT_EQ(r.err, ouverture + "face4.jpg\n");
            EXPECT_EQ(r.out, HelpText(9));
        } else {
            EXPECT_EQ(r.out, HelpText(9) + taille) << "the size message names no file";
            EXPECT_EQ(r.err, "");
        }
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos);
        if (std::string(c.programme) == "exo9") {
            // The faces before the bad one were read and uploaded, one by one.
            for (int k = 0; k < 6; k++)
                EXPECT_EQ(Exists(o.dossier + "/texture-" + std::to_string(k) + ".raw"), k < c.face - 1) << k;
        }
    }
}

// Both forms of the loader deliver the same bytes for the same file.
TEST(Loader, BothFormsDeliverTheSameTexels)
{
    Options o8;
    o8.dossier = MakeTempDir();
    o8.fin = 2;
    o8.textures = true;
    Jpeg j;
    j.progressif = true;
    const std::string octets = MakeJpeg(j);
    WriteFile(o8.dossier + "/texture.jpg", octets);
    Options o9 = o8;
    o9.dossier = MakeTempDir();
    for (int k = 1; k <= 6; k++)
        WriteFile(o9.dossier + "/face" + std::to_string(k) + ".jpg", octets);
    ASSERT_EQ(RunProgram("exo8", o8).status, 0);
    ASSERT_EQ(RunProgram("exo9", o9).status, 0);
    const std::string une = ReadFile(o8.dossier + "/texture-0.raw");
    ASSERT_EQ(une.size(), 196608u);
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(ReadFile(o9.dossier + "/texture-" + std::to_string(k) + ".raw"), une) << "face " << k + 1;
}
