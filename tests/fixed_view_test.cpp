// The fixed-view programs exo1 to exo4 and what every program shares: the window, the
// projection and its reshape, the display lists. Each test runs the real program under the
// suite's Xvfb with the frame grabber preloaded.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

const Rgb noir{0, 0, 0}, blanc{255, 255, 255};
const Rgb rouge{255, 0, 0}, vert{0, 255, 0}, bleu{0, 0, 255};
const Rgb jaune{255, 255, 0}, cyan{0, 255, 255}, magenta{255, 0, 255};
const Rgb faces[6] = {rouge, vert, bleu, jaune, cyan, magenta};

std::string Title(int n)
{
    return "GX42 TP2 - Introduction \xE0 OpenGL - Exo " + std::to_string(n);
}

std::string Exo(int n)
{
    return "exo" + std::to_string(n);
}

// A run of `nom` that saves the given frames, then exits, with its calls traced.
struct Frames {
    std::string dossier;
    Result r;
    std::vector<Call> trace;
    Image operator[](long n) const { return LoadPng(dossier + "/frame-" + std::to_string(n) + ".png"); }
};

Frames RunFrames(const std::string& nom, std::vector<std::string> frames, unsigned long fin,
                 int listesAvant = 0)
{
    Frames f;
    Options o = WithPictures();
    f.dossier = o.dossier;
    o.frames = std::move(frames);
    o.fin = fin;
    o.trace = true;
    o.listesAvant = listesAvant;
    f.r = RunProgram(nom, o, 120);
    f.trace = ReadTrace(o.dossier + "/trace.log");
    return f;
}

bool IsFaceColour(Rgb c)
{
    for (const Rgb& f : faces)
        if (Near(c, f, 40))
            return true;
    return false;
}

void ExpectInside(Pixel p, int w = 640, int h = 480)
{
    ASSERT_TRUE(p.x >= 2 && p.y >= 2 && p.x < w - 2 && p.y < h - 2) << p.x << ", " << p.y;
}

}  // namespace

// ---- Window ------------------------------------------------------------------------------

class WindowTest : public ::testing::TestWithParam<int> {};

TEST_P(WindowTest, TitleSizePositionBuffersAndClearColour)
{
    const int n = GetParam();
    Options o = WithPictures();
    o.trace = true;
    Session s(Exo(n), o);

    const std::string titre = Title(n);
    EXPECT_EQ(titre.size(), 40u);
    EXPECT_EQ(s.Title(), titre) << "the window name must be the Latin-1 title, 0xE0 for the accent";
    const Session::Box b = s.Geometry();
    EXPECT_EQ(b.x, 200);
    EXPECT_EQ(b.y, 200);
    EXPECT_EQ(b.w, 640);
    EXPECT_EQ(b.h, 480);

    const Image im = s.Grab();
    const std::vector<Call> t = s.Trace();
    ASSERT_EQ(Select(t, "glutInitDisplayMode").size(), 1u);
    // GLUT_RGB | GLUT_DOUBLE, plus GLUT_DEPTH from exo2 on.
    EXPECT_EQ(Select(t, "glutInitDisplayMode")[0].args[0], n == 1 ? "2" : "18");
    ASSERT_EQ(Select(t, "depthbits").size(), 1u);
    if (n == 1) {
        EXPECT_EQ(Select(t, "depthbits")[0].args[0], "0") << "exo1 has no depth buffer";
    } else {
        EXPECT_GT(Select(t, "depthbits")[0].Arg(0), 0) << "no depth buffer";
    }
    const Call fond = Select(t, "clearvalue")[0];
    EXPECT_EQ(fond.Arg(0), 0);
    EXPECT_EQ(fond.Arg(1), 0);
    EXPECT_EQ(fond.Arg(2), 0);
    EXPECT_EQ(fond.Arg(3), n == 1 ? 0 : 1);
    // The corners of the window show the black background.
    for (Pixel p : {Pixel{1, 1}, Pixel{638, 1}, Pixel{1, 478}, Pixel{638, 478}}) {
        EXPECT_TRUE(Near(im.At(p.x, p.y), noir, 0)) << Str(im.At(p.x, p.y));
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, WindowTest, ::testing::Range(1, 10));

// ---- exo1 --------------------------------------------------------------------------------

TEST(Exo1, QuadCornersBlendAndAxesStayWhite)
{
    const Frames f = RunFrames("exo1", {"0", "5"}, 6);
    ASSERT_EQ(f.r.status, 0) << f.r.err;
    EXPECT_EQ(f.r.out, "") << "exo1 prints nothing";
    const Mat mv = FixedEye();

    for (long n : {0L, 5L}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const Image im = f[n];
        // Seen from the negative-Z side, the quad's corners swap left and right.
        struct {
            Vec p;
            Rgb c;
            const char* ou;
        } coins[] = {
            {{-0.85, 0.85, 0}, rouge, "upper right"},
            {{0.85, 0.85, 0}, vert, "upper left"},
            {{0.85, -0.85, 0}, bleu, "lower left"},
            {{-0.85, -0.85, 0}, blanc, "lower right"},
        };
        for (const auto& c : coins) {
            const Pixel p = Project(mv, c.p);
            ExpectInside(p);
            EXPECT_TRUE(Near(im.At(p.x, p.y), c.c, 70)) << c.ou << ": " << Str(im.At(p.x, p.y));
        }
        EXPECT_GT(Project(mv, {-1, 1, 0}).x, Project(mv, {1, 1, 0}).x) << "red must be right of green";
        EXPECT_LT(Project(mv, {-1, 1, 0}).y, Project(mv, {-1, -1, 0}).y) << "red must be above white";
        // The middle is a blend, none of the four colours.
        const Pixel m = Project(mv, {0, 0, 0});
        const Rgb c = im.At(m.x + 3, m.y + 3);
        for (Rgb pur : {rouge, vert, bleu, blanc})
            EXPECT_FALSE(Near(c, pur, 70)) << "centre " << Str(c);
        // Axes are white where the quad does not cover them: no colour is set for them, and the
        // last corner's colour is white.
        for (Vec a : {Vec{2, 0, 0}, Vec{-1.5, 0, 0}, Vec{0, 1.5, 0}, Vec{0, -1.5, 0}, Vec{0, 0, -2}}) {
            const Pixel p = Project(mv, a);
            ExpectInside(p);
            EXPECT_TRUE(AnyNear(im, p.x, p.y, 1, blanc, 10))
                << "axis at (" << a.x << ", " << a.y << ", " << a.z << ")";
        }
        // With no depth test the quad, drawn last, covers the axis even where the axis is
        // nearer the eye: (0, 0, -0.5) lies in front of the quad.
        const Pixel devant = Project(mv, {0, 0, -0.5});
        EXPECT_FALSE(AnyNear(im, devant.x, devant.y, 1, blanc, 60)) << Str(im.At(devant.x, devant.y));
    }
}

TEST(Exo1, NeverEnablesTheDepthTest)
{
    Options o;
    o.trace = true;
    Session s("exo1", o);
    s.Resize(300, 200);
    s.Grab();
    s.Resize(640, 480);
    s.Grab();
    const std::vector<Call> t = s.Trace();
    EXPECT_EQ(Select(t, "gluPerspective").size(), 3u) << "one reshape at start, one per resize";
    for (const Call& c : Select(t, "glEnable"))
        EXPECT_NE(c.args[0], "0x0b71") << "glEnable(GL_DEPTH_TEST) in exo1";
}

// ---- exo2 and exo3: the coloured cube ----------------------------------------------------

struct CubeCase {
    int exo;
    double portee;  // how far the axes reach
};

class CubeTest : public ::testing::TestWithParam<CubeCase> {};

TEST_P(CubeTest, ThreeFacesShowAndAxesReachTheirLength)
{
    const CubeCase cas = GetParam();
    const Frames f = RunFrames(Exo(cas.exo), {"3"}, 4);
    ASSERT_EQ(f.r.status, 0) << f.r.err;
    const Image im = f[3];
    const Mat mv = FixedEye();

    // From (2, 2, -5) only the +X, +Y and -Z faces face the eye.
    EXPECT_EQ(Count(im, vert, 60), 0);
    EXPECT_EQ(Count(im, bleu, 60), 0);
    EXPECT_EQ(Count(im, magenta, 60), 0);
    struct {
        Vec p;
        Rgb c;
    } sondes[] = {
        {{1, 0.5, -0.5}, rouge},  {{1, -0.5, -0.6}, rouge}, {{0.5, 1, -0.5}, cyan},
        {{-0.5, 1, 0.5}, cyan},   {{0.5, 0.5, -1}, jaune},  {{-0.5, 0.5, -1}, jaune},
    };
    for (const auto& s : sondes) {
        const Pixel p = Project(mv, s.p);
        EXPECT_TRUE(Near(im.At(p.x, p.y), s.c, 10)) << "(" << s.p.x << ", " << s.p.y << ", " << s.p.z
                                                   << "): " << Str(im.At(p.x, p.y));
    }
    // The parts of the axes inside the cube are hidden by its faces.
    for (Vec v : {Vec{0.5, 0, 0}, Vec{0, 0.5, 0}, Vec{0, 0, 0.5}, Vec{0, 0, -0.5}, Vec{0, 0, 0}}) {
        const Pixel p = Project(mv, v);
        EXPECT_TRUE(IsFaceColour(im.At(p.x, p.y))) << "inside at (" << v.x << ", " << v.y << ", "
                                                   << v.z << "): " << Str(im.At(p.x, p.y));
    }
    // The axes stick out and end at their length, white.
    // The +Z half-axis is the one whose end lies in the window, behind the cube from the
    // eye: walk out along it to the last point that shows white. The long axes show beyond
    // the cube up to 10; the short ones end at 5, still hidden by the cube.
    double dernier = 0;
    for (double t = 1.2; t < 12; t += 0.05) {
        const Pixel p = Project(mv, {0, 0, t});
        ExpectInside(p);
        if (AnyNear(im, p.x, p.y, 1, blanc, 10))
            dernier = t;
    }
    if (cas.portee == 10) {
        EXPECT_NEAR(dernier, 10, 0.3) << "the axes must reach 10";
    } else {
        EXPECT_EQ(dernier, 0) << "the axes must stop at 5";
    }
}

INSTANTIATE_TEST_SUITE_P(ImmediateAndLists, CubeTest,
                         ::testing::Values(CubeCase{2, 10}, CubeCase{3, 5}),
                         [](const auto& i) { return Exo(i.param.exo); });

// Which list holds what: exo3 compiles the cube first, the later programs the axes first.
struct ListCase {
    int exo;
    bool cubeDabord;
    const char* demi;   // the cube's half-size, as logged
};

class ListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTest, ListsAreCompiledOnceIntoBaseAndBasePlusOne)
{
    const ListCase cas = GetParam();
    const Frames f = RunFrames(Exo(cas.exo), {}, 3);
    ASSERT_EQ(f.r.status, 0) << f.r.err;
    const auto gen = Select(f.trace, "glGenLists");
    ASSERT_EQ(gen.size(), 1u);
    EXPECT_EQ(gen[0].args[0], "2");
    const unsigned base = std::stoul(gen[0].args[1]);
    const auto listes = Select(f.trace, "glNewList");
    ASSERT_EQ(listes.size(), 2u);
    EXPECT_EQ(listes[0].args[0], std::to_string(base));
    EXPECT_EQ(listes[1].args[0], std::to_string(base + 1));
    const unsigned cube = cas.cubeDabord ? base : base + 1, axes = cas.cubeDabord ? base + 1 : base;

    // The contents of each list, between its glNewList and glEndList.
    std::map<unsigned, std::vector<Call>> contenu;
    unsigned courante = 0;
    for (const Call& c : f.trace) {
        if (c.nom == "glNewList")
            courante = std::stoul(c.args[0]);
        else if (c.nom == "glEndList")
            courante = 0;
        else if (courante)
            contenu[courante].push_back(c);
    }
    EXPECT_EQ(Select(contenu[cube], "glBegin")[0].args[0], "0x0007");  // GL_QUADS
    EXPECT_EQ(Select(contenu[axes], "glBegin")[0].args[0], "0x0001");  // GL_LINES
    const auto sommets = Select(contenu[axes], "glVertex3f");
    ASSERT_EQ(sommets.size(), 6u);
    EXPECT_EQ(sommets[0].args, (std::vector<std::string>{"-5", "0", "0"}));
    EXPECT_EQ(sommets[5].args, (std::vector<std::string>{"0", "0", "5"}));
    for (const Call& v : Select(contenu[cube], "glVertex3f"))
        for (const std::string& a : v.args)
            EXPECT_TRUE(a == cas.demi || a == "-" + std::string(cas.demi)) << a;

    // Every frame calls exactly these two lists.
    for (const Call& c : Select(Frame(f.trace, 1), "glCallList"))
        EXPECT_TRUE(c.args[0] == std::to_string(base) || c.args[0] == std::to_string(base + 1));
}

INSTANTIATE_TEST_SUITE_P(Programs, ListTest,
                         ::testing::Values(ListCase{3, true, "1"}, ListCase{4, false, "0.25"},
                                           ListCase{6, false, "0.25"}),
                         [](const auto& i) { return Exo(i.param.exo); });

// With list names already taken before the program asks for its own, the base is not 1; the
// program must draw exactly the same frames.
class ListBaseTest : public ::testing::TestWithParam<int> {};

TEST_P(ListBaseTest, SameFramesWhateverBaseGlGenListsReturns)
{
    const std::string nom = Exo(GetParam());
    const Frames normal = RunFrames(nom, {"0", "40"}, 41);
    const Frames decale = RunFrames(nom, {"0", "40"}, 41, 7);
    ASSERT_EQ(normal.r.status, 0) << normal.r.err;
    ASSERT_EQ(decale.r.status, 0) << decale.r.err;
    EXPECT_EQ(Select(normal.trace, "glGenLists")[0].args[1], "1");
    EXPECT_EQ(Select(decale.trace, "glGenLists")[0].args[1], "8");
    for (long n : {0L, 40L}) {
        const Image a = normal[n], b = decale[n];
        EXPECT_EQ(a.rgb, b.rgb) << "frame " << n << " differs";
        EXPECT_GT(a.w * a.h - Count(a, noir, 0), 1000) << "frame " << n << " is nearly empty";
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramsWithLists, ListBaseTest, ::testing::Range(3, 10));

// ---- exo4 --------------------------------------------------------------------------------

TEST(Exo4, AnglesStartAtZeroAndGrowWithTheFrameCounter)
{
    const Frames f = RunFrames("exo4", {}, 1801);
    ASSERT_EQ(f.r.status, 0) << f.r.err;
    const auto zero = Select(Frame(f.trace, 0), "glRotated");
    ASSERT_EQ(zero.size(), 6u);
    for (const Call& c : zero)
        EXPECT_EQ(c.Arg(0), 0.0);
    // Cube A, cube B, then cube C's orbit and its three tumbles.
    const double taux[6] = {0.05, 0.04, 0.03, 0.01, 0.02, 0.03};
    for (long n : {1L, 1800L}) {
        const auto r = Select(Frame(f.trace, n), "glRotated");
        ASSERT_EQ(r.size(), 6u);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(r[i].Arg(0), static_cast<double>(n) * taux[i]) << "frame " << n << " rotation " << i;
        EXPECT_EQ(r[2].args[1], "-0.5");
        EXPECT_EQ(r[2].args[3], "0.5");
    }
    // The two saves are matched by two restores: the stack is as deep at every swap.
    int pousse = 0;
    for (const Call& c : f.trace) {
        if (c.nom == "glPushMatrix")
            pousse++;
        if (c.nom == "glPopMatrix")
            pousse--;
        if (c.nom == "stack") {
            ASSERT_EQ(c.args[0], "1") << "frame " << c.frame;
        }
    }
    EXPECT_EQ(pousse, 0);
}

TEST(Exo4, CubeBStaysInPlaceAndCubeCStaysOnItsCircle)
{
    const Frames f = RunFrames("exo4", {"0", "1800", "7200"}, 7201);
    ASSERT_EQ(f.r.status, 0) << f.r.err;
    const Mat mv = FixedEye();
    const Pixel depart = Project(mv, {0, 1.5, 0});
    for (long n : {0L, 1800L, 7200L}) {
        SCOPED_TRACE("frame " + std::to_string(n));
        const Image im = f[n];
        const Pixel b = Project(mv, {2, 0, 0});
        EXPECT_TRUE(IsFaceColour(im.At(b.x, b.y))) << "cube B: " << Str(im.At(b.x, b.y));
        // Cube C's centre: (0, 1.5, 0) turned by n x 0.03 degrees about (-0.5, 0, 0.5).
        const Vec c = Apply(Rotate(n * 0.03, {-0.5, 0, 0.5}), {0, 1.5, 0});
        const Pixel pc = Project(mv, c);
        ExpectInside(pc);
        EXPECT_TRUE(IsFaceColour(im.At(pc.x, pc.y))) << "cube C: " << Str(im.At(pc.x, pc.y));
        if (n != 0) {
            EXPECT_FALSE(IsFaceColour(im.At(depart.x, depart.y))) << "cube C left behind";
        }
        // Cube A at the origin.
        const Pixel a = Project(mv, {0, 0, 0});
        EXPECT_TRUE(IsFaceColour(im.At(a.x, a.y)));
    }
    // On frame 0 nothing is turned: cube B shows its -Z face (yellow) square to the eye's side.
    const Image zero = f[0];
    const Pixel jb = Project(mv, {2.1, 0.1, -0.25});
    EXPECT_TRUE(Near(zero.At(jb.x, jb.y), jaune, 10)) << Str(zero.At(jb.x, jb.y));
}

// ---- Reshape -----------------------------------------------------------------------------

class ReshapeTest : public ::testing::TestWithParam<int> {};

TEST_P(ReshapeTest, AspectIsAFloatingQuotientAndProjectionStaysSelected)
{
    const int n = GetParam();
    Options o = WithPictures();
    o.trace = true;
    Session s(Exo(n), o);
    s.Resize(100, 300);
    const Image im = s.Grab();
    EXPECT_EQ(im.w, 100);
    EXPECT_EQ(im.h, 300);
    const std::vector<Call> t = s.Trace();

    const auto persp = Select(t, "gluPerspective");
    ASSERT_GE(persp.size(), 2u);
    EXPECT_EQ(persp.front().Arg(1), 640.0 / 480.0);
    EXPECT_EQ(persp.back().Arg(1), 100.0 / 300.0) << "aspect of a 100 x 300 window";
    for (const Call& p : persp) {
        EXPECT_EQ(p.Arg(0), 45);
        EXPECT_EQ(p.Arg(2), 1);
        EXPECT_EQ(p.Arg(3), 500);
    }

    // Walk through every reshape: from its glViewport to its gluPerspective.
    int reshapes = 0, activations = 0;
    for (size_t i = 0; i < t.size(); i++) {
        if (t[i].nom != "glViewport")
            continue;
        reshapes++;
        EXPECT_EQ(t[i - 2].nom, "glMatrixMode");
        EXPECT_EQ(t[i - 2].args[0], "0x1700");  // GL_MODELVIEW, then the identity
        size_t j = i + 1;
        bool profondeur = false;
        std::string mode;
        for (; j < t.size() && t[j].nom != "gluPerspective"; j++) {
            if (t[j].nom == "glEnable" && t[j].args[0] == "0x0b71")
                profondeur = true;
            if (t[j].nom == "glDisable")
                ADD_FAILURE() << "reshape disables " << t[j].args[0];
            if (t[j].nom == "glMatrixMode")
                mode = t[j].args[0];
        }
        EXPECT_EQ(mode, "0x1701") << "gluPerspective must go to GL_PROJECTION";
        activations += profondeur;
        if (n >= 2 && n <= 5) {
            EXPECT_TRUE(profondeur) << "reshape must enable the depth test";
        } else {
            EXPECT_FALSE(profondeur) << "reshape must leave the depth test alone";
        }
        // Until the next frame clears, GL_PROJECTION stays the current matrix.
        for (j++; j < t.size() && t[j].nom != "glClear"; j++)
            EXPECT_NE(t[j].nom, "glMatrixMode");
    }
    EXPECT_GE(reshapes, 2);
    // From exo6 on, the depth test is enabled once, at start-up.
    int global = 0;
    for (const Call& c : Select(t, "glEnable"))
        global += c.args[0] == "0x0b71";
    EXPECT_EQ(global, n >= 6 ? 1 : n == 1 ? 0 : activations);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ReshapeTest, ::testing::Range(1, 10));
