// The textured programs exo7, exo8 and exo9, seen on screen: the checker and the pictures on
// every face of the three cubes, their orientation, nearest filtering, and the t key.

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "jpegfiles.h"

using namespace harness;

namespace {

const Rgb noir{0, 0, 0};

// The cube's faces, +X, +Z, -X, -Z, +Y, -Y, with the corners that carry the texture
// coordinates (0, 0), (0, 1), (1, 1) and (1, 0), as signs of the half-size.
const double coins[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
const double h = 0.25;
// Pixels per world unit one unit in front of the eye: 240 / tan(22.5 degrees).
const double echelle = 240 / std::tan(22.5 * M_PI / 180);
// A cube's bounding sphere: half its diagonal.
const double rayon = h * std::sqrt(3.0);

// The point of face f at texture coordinate (s, t).
Vec OnFace(int f, double s, double t)
{
    const double w[4] = {(1 - s) * (1 - t), (1 - s) * t, s * t, s * (1 - t)};
    Vec p{0, 0, 0};
    for (int k = 0; k < 4; k++) {
        p.x += w[k] * coins[f][k][0] * h;
        p.y += w[k] * coins[f][k][1] * h;
        p.z += w[k] * coins[f][k][2] * h;
    }
    return p;
}

// Where the three cubes are on frame n, nothing pressed: the user cube at the origin, cube B
// turning at (2, 0, 0), cube C on its orbit.
std::vector<Mat> Cubes(long n)
{
    const double d = static_cast<double>(n);
    Mat c = Mul(Rotate(d * 0.03, {-0.5, 0, 0.5}), Translate({0, 1.5, 0}));
    c = Mul(c, Rotate(d * 0.01, {1, 0, 0}));
    c = Mul(c, Rotate(d * 0.02, {0, 1, 0}));
    c = Mul(c, Rotate(d * 0.03, {0, 0, 1}));
    return {Identity(), Mul(Translate({2, 0, 0}), Rotate(d * 0.04, {0, 1, 0})), c};
}

struct Probe {
    int cube, face;
    double s, t;
    Pixel p;
};

// Points of the faces that the eye at (0, 0, 5) sees squarely, away from the edges of their
// cube, from the axes (the row and column through the window's centre) and from the other
// cubes.
std::vector<Probe> Probes(long n, const std::vector<std::pair<double, double>>& st)
{
    const Vec oeil{0, 0, 5};
    const Mat vue = Translate({0, 0, -5});
    const std::vector<Mat> cubes = Cubes(n);
    std::vector<Probe> r;
    for (int c = 0; c < 3; c++)
        for (int f = 0; f < 6; f++) {
            const Vec centre = Apply(cubes[c], OnFace(f, 0.5, 0.5));
            const Vec milieu = Apply(cubes[c], {0, 0, 0});
            const Vec normale{centre.x - milieu.x, centre.y - milieu.y, centre.z - milieu.z};
            const Vec vers{oeil.x - centre.x, oeil.y - centre.y, oeil.z - centre.z};
            const double cosinus = (normale.x * vers.x + normale.y * vers.y + normale.z * vers.z) /
                                   (h * std::sqrt(vers.x * vers.x + vers.y * vers.y + vers.z * vers.z));
            if (cosinus < 0.3)
                continue;
            for (auto [s, t] : st) {
                const Vec monde = Apply(cubes[c], OnFace(f, s, t));
                const Pixel p = Project(vue, monde);
                if (std::abs(p.x - 320) < 4 || std::abs(p.y - 240) < 4)
                    continue;
                bool cache = false;
                for (int o = 0; o < 3; o++) {
                    if (o == c)
                        continue;
                    const Vec m = Apply(cubes[o], {0, 0, 0});
                    const Pixel q = Project(vue, m);
                    const double dist = std::hypot(p.x - q.x, p.y - q.y);
                    cache = cache || (dist < rayon * echelle / (5 - m.z) + 3 && m.z > monde.z - 0.5);
                }
                if (!cache)
                    r.push_back({c, f, s, t, p});
            }
        }
    return r;
}

// Light times texel: with a white light the lit colour is a grey k, so the pixel is k times the
// texel, for one k per pixel.
bool Modulated(Rgb p, const unsigned char* t)
{
    const double tr = t[0], tg = t[1], tb = t[2];
    const double grand = std::max(tr, std::max(tg, tb));
    if (grand < 30)
        return std::max(p.r, std::max(p.g, p.b)) <= 12;
    const double k = (p.r * tr + p.g * tg + p.b * tb) / (tr * tr + tg * tg + tb * tb);
    if (k < 0.12 || k > 1.1)
        return false;
    const double tol = 5 + 0.08 * k * grand;
    return std::abs(p.r - k * tr) <= tol && std::abs(p.g - k * tg) <= tol && std::abs(p.b - k * tb) <= tol;
}

// A texel whose neighbours look alike: a probe there does not depend on the last texel.
bool Flat(const Decoded& d, int ligne, int colonne)
{
    const unsigned char* c = &d.pixels[(ligne * 256 + colonne) * 3];
    for (int dl = -4; dl <= 4; dl++)
        for (int dc = -4; dc <= 4; dc++) {
            const int l = std::clamp(ligne + dl, 0, 255), k = std::clamp(colonne + dc, 0, 255);
            const unsigned char* v = &d.pixels[(l * 256 + k) * 3];
            for (int i = 0; i < 3; i++)
                if (std::abs(v[i] - c[i]) > 20)
                    return false;
        }
    return true;
}

// Frames at which, between them, every face of the tumbling cube C comes round to the eye
// (its -Y face only after 18000 frames).
const std::vector<std::string> images = {"0",    "700",  "1400", "2100", "2800",  "3500",
                                         "4200", "4900", "5600", "6300", "18600", "19200"};

}  // namespace

// ---- The checker -------------------------------------------------------------------------

TEST(Checker, BlackSquaresAtTheFirstAndThirdCornerOfEveryFace)
{
    Options o;
    o.dossier = MakeTempDir();
    o.frames = images;
    o.fin = 19201;
    const Result r = RunProgram("exo7", o, 240);
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<int> faces;
    std::set<int> cubes;
    int sondes = 0;
    for (const std::string& n : images) {
        const Image im = LoadPng(o.dossier + "/frame-" + n + ".png");
        for (const Probe& p : Probes(std::stol(n), {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.25}, {0.75, 0.75}})) {
            const bool sombre = (p.s < 0.5) == (p.t < 0.5);  // at (0, 0) and (1, 1)
            const Rgb c = im.At(p.p.x, p.p.y);
            const bool noirci = std::max(c.r, std::max(c.g, c.b)) <= 4;
            EXPECT_EQ(noirci, sombre) << "frame " << n << " cube " << p.cube << " face " << p.face + 1
                                      << " at (" << p.s << ", " << p.t << "): " << Str(c);
            faces.insert(p.face);
            cubes.insert(p.cube);
            sondes++;
        }
    }
    EXPECT_EQ(faces.size(), 6u) << "every face should have been seen";
    EXPECT_EQ(cubes.size(), 3u);
    EXPECT_GT(sondes, 100);
}

TEST(Checker, SharpUpCloseAndFarAway)
{
    const Rgb ambiant{51, 26, 41};  // light off: 0.2 x materiau
    Session s("exo7");
    s.Key("l");
    s.Key("z", 12);  // the eye at z = 1.4, 1.15 in front of the user cube's face
    Image im = s.Grab();
    int autres = im.w * im.h - Count(im, noir, 0) - Count(im, ambiant, 2);
    EXPECT_EQ(autres, 0) << "blended texels up close";
    EXPECT_GT(Count(im, ambiant, 2), 20000);
    EXPECT_GT(Count(im, noir, 0), 20000);
    s.Key("s", 112);  // 30 away
    im = s.Grab();
    autres = im.w * im.h - Count(im, noir, 0) - Count(im, ambiant, 2);
    EXPECT_EQ(autres, 0) << "blended texels far away";
    EXPECT_GT(Count(im, ambiant, 2), 10);
}

// ---- The t key ---------------------------------------------------------------------------

struct ToucheT {
    int exo;
    Rgb ambiant;  // 0.2 x materiau
};

class TextureKeyTest : public ::testing::TestWithParam<ToucheT> {};

TEST_P(TextureKeyTest, TSwitchesTexturingAndCapitalTDoesNothing)
{
    const ToucheT c = GetParam();
    Options o = WithPictures();
    Session s("exo" + std::to_string(c.exo), o);
    s.Key("l");
    // The user cube's front face at (0.2, 0.2) of its texture: a black part of every texture.
    const Pixel marque = Project(Translate({0, 0, -5}), OnFace(1, 0.12, 0.12));
    auto Textured = [&](const Image& im) {
        const int autres = im.w * im.h - Count(im, noir, 0) - Count(im, c.ambiant, 2);
        return autres > 0 || Near(im.At(marque.x, marque.y), noir, 4);
    };
    EXPECT_TRUE(Textured(s.Grab())) << "textured at start";
    s.Key("t");
    Image im = s.Grab();
    EXPECT_FALSE(Textured(im)) << "t must switch texturing off";
    EXPECT_TRUE(Near(im.At(marque.x, marque.y), c.ambiant, 2)) << Str(im.At(marque.x, marque.y));
    s.Key("T");
    EXPECT_FALSE(Textured(s.Grab())) << "T must do nothing";
    s.Key("t");
    EXPECT_TRUE(Textured(s.Grab())) << "t again switches it back on";
}

INSTANTIATE_TEST_SUITE_P(Programs, TextureKeyTest,
                         ::testing::Values(ToucheT{7, {51, 26, 41}}, ToucheT{8, {51, 51, 51}},
                                           ToucheT{9, {51, 51, 51}}),
                         [](const auto& i) { return "exo" + std::to_string(i.param.exo); });

// ---- The pictures ------------------------------------------------------------------------

class PictureTest : public ::testing::TestWithParam<int> {};

TEST_P(PictureTest, EachFaceShowsItsPictureTheRightWayRound)
{
    const int exo = GetParam();
    Options o = WithPictures();
    o.frames = images;
    o.fin = 19201;
    const Result r = RunProgram("exo" + std::to_string(exo), o, 240);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<Decoded> photos;
    for (int k = 1; k <= 6; k++)
        photos.push_back(DecodeJpeg(ReadFile(o.dossier + "/" +
                                             (exo == 8 ? std::string("texture.jpg")
                                                       : "face" + std::to_string(k) + ".jpg"))));
    std::vector<std::pair<double, double>> st;
    for (double s : {0.06, 0.3, 0.5, 0.7, 0.94})
        for (double t : {0.06, 0.3, 0.5, 0.7, 0.94})
            st.push_back({s, t});
    std::set<int> faces, cubes, marques;
    int sondes = 0;
    for (const std::string& n : images) {
        const Image im = LoadPng(o.dossier + "/frame-" + n + ".png");
        for (const Probe& p : Probes(std::stol(n), st)) {
            // Row 0, the picture's top, lies along t = 0; column 0, its left edge, along s = 0.
            const int ligne = static_cast<int>(p.t * 256), colonne = static_cast<int>(p.s * 256);
            const Decoded& photo = photos[p.face];
            if (!Flat(photo, ligne, colonne))
                continue;
            const unsigned char* texel = &photo.pixels[(ligne * 256 + colonne) * 3];
            const Rgb c = im.At(p.p.x, p.p.y);
            EXPECT_TRUE(Modulated(c, texel))
                << "frame " << n << " cube " << p.cube << " face " << p.face + 1 << " at (" << p.s
                << ", " << p.t << "): " << Str(c) << " for texel " << int(texel[0]) << ", "
                << int(texel[1]) << ", " << int(texel[2]);
            faces.insert(p.face);
            cubes.insert(p.cube);
            if (p.s < 0.1 && p.t < 0.1)
                marques.insert(p.face);
            sondes++;
        }
    }
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(cubes.size(), 3u);
    EXPECT_GT(sondes, 200);
    // The mark of each picture's top-left corner was seen where (0, 0) lies, on face 1 at
    // corner (h, h, h) among others.
    EXPECT_TRUE(marques.count(0)) << "face 1's top-left corner never checked";
    EXPECT_GE(marques.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Programs, PictureTest, ::testing::Values(8, 9),
                         [](const auto& i) { return "exo" + std::to_string(i.param); });

// Each face of exo9's cube list binds its own texture; the frame adds two binds that the list
// overrides.
TEST(PerFace, ListBindsBeforeEveryFaceAndFrameBindsTwice)
{
    Options o = WithPictures();
    o.trace = true;
    o.fin = 3;
    ASSERT_EQ(RunProgram("exo9", o).status, 0);
    const std::vector<Call> t = ReadTrace(o.dossier + "/trace.log");
    const auto gen = Select(t, "glGenTextures");
    ASSERT_EQ(gen.size(), 1u);
    ASSERT_EQ(gen[0].args.size(), 7u);
    const std::vector<std::string> noms(gen[0].args.begin() + 1, gen[0].args.end());

    std::vector<std::string> liste;
    bool dedans = false;
    for (const Call& c : t) {
        if (c.nom == "glNewList" && c.args[0] == Select(t, "glGenLists")[0].args[1]) {
            dedans = false;  // the axis list
            continue;
        }
        if (c.nom == "glNewList") {
            dedans = true;
            continue;
        }
        if (c.nom == "glEndList")
            dedans = false;
        if (dedans && c.nom != "glTexCoord2i" && c.nom != "glVertex3f")
            liste.push_back(c.nom + (c.nom == "glBindTexture" ? " " + c.args[1] : ""));
    }
    std::vector<std::string> attendu;
    for (const std::string& n : noms)
        attendu.insert(attendu.end(), {"glBindTexture " + n, "glBegin", "glEnd"});
    EXPECT_EQ(liste, attendu);

    // In the frame: bind name[0] before cube B's translation, name[5] before cube C's orbit.
    const std::vector<Call> f = Frame(t, 1);
    std::vector<std::string> binds;
    for (size_t i = 0; i + 1 < f.size(); i++)
        if (f[i].nom == "glBindTexture")
            binds.push_back(f[i].args[1] + " then " + f[i + 1].nom + " " + f[i + 1].args[0]);
    EXPECT_EQ(binds, (std::vector<std::string>{noms[0] + " then glTranslated 2", noms[5] + " then glRotated 0.029999999999999999"}));
}
