// The interactive programs exo5 to exo9 driven by real X input: the walked eye, the pointer,
// the user cube, the light switch. The values that reach glRotated and glTranslated are read
// from the trace with 17 digits, so the number types show: doubles in exo5, floats from exo6.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "text.h"

using namespace harness;

namespace {

// The eye and the user cube as one frame hands them to GL (the programs' own names).
struct ViewState {
    Named<double> phi{0, "phi"}, theta{0, "theta"}, px{0, "px"}, py{0, "py"}, pz{0, "pz"};
    Named<double> cubepx{0, "cubepx"}, cubepy{0, "cubepy"}, cubepz{0, "cubepz"}, cuberot{0, "cuberot"};
    bool light = false;
};

ViewState ReadState(const std::vector<Call>& frame)
{
    // The viewpoint: the two turns and the move before the first save. The user cube: the
    // last move and turn before the second list called, the cube's after the axes', wherever
    // and however the light was placed.
    ViewState e{};
    e.light = !Select(frame, "glLightfv").empty();
    std::vector<const Call*> viewRot, viewTr;
    const Call *cubeRot = nullptr, *cubeTr = nullptr;
    bool saved = false;
    int lists = 0;
    for (const Call& c : frame) {
        if (c.name == "glPushMatrix")
            saved = true;
        else if (c.name == "glCallList" && ++lists == 2)
            break;
        else if (c.name == "glRotated" && saved)
            cubeRot = &c;
        else if (c.name == "glRotated")
            viewRot.push_back(&c);
        else if (c.name == "glTranslated" && saved)
            cubeTr = &c;
        else if (c.name == "glTranslated")
            viewTr.push_back(&c);
    }
    if (viewRot.size() < 2 || viewTr.empty() || !cubeRot || !cubeTr) {
        GX42_ADD_FAILURE() << Say("frame.noview", {{"program", "@program.any"}, {"variant", OtherCalls(frame)}});
        return e;
    }
    e.phi = viewRot[0]->Arg(0);
    e.theta = viewRot[1]->Arg(0);
    e.px = -viewTr[0]->Arg(0);
    e.py = -viewTr[0]->Arg(1);
    e.pz = -viewTr[0]->Arg(2);
    e.cubepx = cubeTr->Arg(0);
    e.cubepy = cubeTr->Arg(1);
    e.cubepz = cubeTr->Arg(2);
    e.cuberot = cubeRot->Arg(0);
    return e;
}

// Beside the sample pictures, which exo8 and exo9 read at start.
Options Traced()
{
    Options o = WithPictures();
    o.trace = true;
    return o;
}

// The state shown by the next whole frame.
ViewState Now(Session& s)
{
    long f;
    s.Grab(&f);
    return ReadState(Frame(s.Trace(), f));
}

// The value a program stores: exactly v in exo5, v rounded to a float once from exo6 on. The
// float is volatile: GCC 12's -O3 vectorizes a few inlined calls side by side and drops the
// rounding to a float (double to float to double folded to nothing).
double Stored(int exo, double v)
{
    volatile float f = static_cast<float>(v);
    return lab::DoubleState(exo) ? v : static_cast<double>(f);
}

// Between two frames only the input callbacks run: they may flip a capability, nothing else,
// and ask for no redisplay. Draw's own request for the next frame follows its swap at once.
void ExpectCallbacksDrawNothing(const std::vector<Call>& t)
{
    bool inDraw = false, swapped = false;
    for (const Call& c : t) {
        if (c.name == "glutMainLoop" || c.name == "swap") {
            inDraw = false;
            swapped = c.name == "swap";
            continue;
        }
        const bool drawsRequest = swapped && c.name == "glutPostRedisplay";
        swapped = false;
        if (c.name == "glClear")
            inDraw = true;
        if (inDraw || drawsRequest || c.frame == 0)
            continue;
        GX42_EXPECT_TRUE(MayRunBetweenFrames(c)) << Phrase("asks.between-frames", {{"call", c.name}, {"frame", std::to_string(c.frame)}});
    }
}

// Keys and buttons that must do nothing: capitals, accented letters, others, the buttons.
void PressIgnoredKeys(Session& s)
{
    for (const char* k : {"Z", "Q", "S", "D", "L", "T", "eacute", "agrave", "ccedilla", "egrave",
                          "ydiaeresis", "Agrave", "a", "x", "space", "Return"})
        s.Key(k);
    s.Click(1);
    s.Click(2);
    s.Click(3);
}

// The user cube 0.5 right and 0.3 up, the eye 0.6 left and 0.3 up.
void MoveCubeAndEye(Session& s)
{
    s.Key("Right", 5);
    s.Key("Prior", 3);
    s.Key("q", 2);
    s.Key("plus");
}

class EyeTest : public ::testing::TestWithParam<int> {};

}  // namespace

// ---- The walked eye ----------------------------------------------------------------------

TEST_P(EyeTest, MovementKeysFollowTheKeyTable)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "walking eye", ExoName(exo));
    struct {
        const char* key;
        double px, py, pz;
    } cases[] = {
        {"z", 0, 0, 4.7}, {"s", 0, 0, 5.3},   {"q", -0.3, 0, 5},
        {"d", 0.3, 0, 5}, {"plus", 0, 0.3, 5}, {"minus", 0, -0.3, 5},
    };
    for (const auto& c : cases) {
        GX42_SCOPED_PLACE(Phrase("where.key", {{"key", KeyInWords(c.key)}}));
        Session s(ExoName(exo), Traced());
        s.Key(c.key);
        const ViewState e = Now(s);
        // Each coordinate in the digits that tell the two places apart, and the number type
        // when it is the fault.
        const auto [prog, lab] = PlacesApart({e.px, e.py, e.pz}, {Stored(exo, c.px), Stored(exo, c.py), Stored(exo, c.pz)});
        std::string type = TypeFault(e.px, Stored(exo, c.px));
        type = type.empty() ? TypeFault(e.py, Stored(exo, c.py)) : type;
        type = type.empty() ? TypeFault(e.pz, Stored(exo, c.pz)) : type;
        const std::vector<std::pair<std::string, std::string>> eye = {{"key", c.key}, {"lab", lab}, {"prog", prog}, {"type", type}};
        GX42_EXPECT_EQ(e.px, Stored(exo, c.px)) << Say("key.eye", eye);
        GX42_EXPECT_EQ(e.py, Stored(exo, c.py)) << Say("key.eye", eye);
        GX42_EXPECT_EQ(e.pz, Stored(exo, c.pz)) << Say("key.eye", eye);
        GX42_EXPECT_EQ(e.phi, 0) << Phrase("asks.eye-no-turn");
        GX42_EXPECT_EQ(e.theta, 0) << Phrase("asks.eye-no-turn");
        ExpectCallbacksDrawNothing(s.Trace());
    }
}

TEST_P(EyeTest, CapitalsAccentsAndOtherKeysDoNothing)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "walking eye", ExoName(exo));
    Session s(ExoName(exo), Traced());
    PressIgnoredKeys(s);
    const ViewState e = Now(s);
    const std::string ignored = Phrase("asks.ignored-keys", {{"eye", lab::At(lab::eye)}});
    GX42_EXPECT_EQ(e.px, 0) << ignored;
    GX42_EXPECT_EQ(e.py, 0) << ignored;
    GX42_EXPECT_EQ(e.pz, lab::eye.z) << ignored;
    GX42_EXPECT_EQ(e.phi, 0) << ignored;
    GX42_EXPECT_EQ(e.theta, 0) << ignored;
    GX42_EXPECT_EQ(e.cubepx, 0) << ignored;
    GX42_EXPECT_EQ(e.cuberot, 0) << ignored;
    GX42_EXPECT_EQ(e.light, Has(exo, "light")) << Phrase("asks.capital-l");
    ExpectCallbacksDrawNothing(s.Trace());
}

TEST_P(EyeTest, IgnoredKeysPrintNothing)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "walking eye", ExoName(exo));
    // Whatever the program printed at start (the help text is checked on its own), the keys
    // add nothing to it.
    Session s(ExoName(exo), Traced());
    s.Grab();
    const std::string before = s.Out();
    PressIgnoredKeys(s);
    s.Grab();
    GX42_EXPECT_EQ(s.Out(), before) << Phrase("asks.keys-silent");
}

// With theta = 90 the angle 90/360 x 6.283185 falls just short of pi/2: 'z' moves pz by about
// -2.3e-8, which a double keeps and a float near 5 cannot hold.
TEST_P(EyeTest, ForwardAtNinetyDegreesShowsTheNumberType)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "walking eye", ExoName(exo));
    Session s(ExoName(exo), Traced());
    s.Resize(1000, lab::height);  // room for 90 degrees to the right of the centre
    s.PointerTo(lab::centreX, lab::centreY);
    s.PointerTo(lab::centreX + static_cast<int>(90 / lab::degreesPerPixel), lab::centreY);
    ViewState e = Now(s);
    // Set-up through the pointer, whose own checks say whether it turns right.
    if (e.theta != 90)
        GTEST_SKIP() << Phrase("skip.needs-heading", {{"theta", Num(e.theta)}});
    s.Key("z");
    e = Now(s);
    const double a = 90.0 / 360.0 * lab::twoPi;
    GX42_EXPECT_SAME_NUMBER(e.px, Stored(exo, lab::walk * std::sin(a)))
        << Phrase("asks.forward-90", {{"walk", text::Shortest(lab::walk)}, {"twopi", text::Shortest(lab::twoPi)}});
    if (lab::DoubleState(exo)) {
        GX42_EXPECT_LT(e.pz, lab::eye.z) << Phrase("asks.double-keeps");
        GX42_EXPECT_GT(e.pz, lab::eye.z - 1e-7) << Phrase("asks.double-keeps");
    } else {
        GX42_EXPECT_EQ(e.pz, lab::eye.z) << Phrase("asks.float-drops", {{"z", Num(lab::eye.z)}});
    }
}

TEST_P(EyeTest, PointerTurnsTheViewWithOneWrapOfTheHeading)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "pointer", ExoName(exo));
    Session s(ExoName(exo), Traced());
    // The program has seen no motion yet, so the first one is measured from (320, 240).
    const ViewState start = Now(s);
    GX42_ASSERT_TRUE(start.phi == 0 && start.theta == 0) << Phrase("asks.no-turn-before-motion");
    struct {
        int x, y;
        double phi, theta;
    } steps[] = {
        {0, 0, -67.5, 270},             // first motion, measured from (320, 240): -90 wraps
        {lab::centreX, lab::centreY, 0, 0},                       // a sum of exactly 360 becomes 0
        {lab::centreX - 1, lab::centreY, 0, 360 - lab::degreesPerPixel},  // a small negative sum becomes just below 360
        {lab::centreX + 10, lab::centreY + 110, 110 * lab::degreesPerPixel, 10 * lab::degreesPerPixel},
    };
    for (const auto& p : steps) {
        GX42_SCOPED_PLACE(Phrase("where.pointer", {{"x", std::to_string(p.x)}, {"y", std::to_string(p.y)}}));
        s.PointerTo(p.x, p.y);
        const ViewState e = Now(s);
        const std::string turn =
            Phrase("asks.pointer-turn", {{"phi", Num(p.phi)}, {"theta", Num(p.theta)}, {"pixels", Num(90 / lab::degreesPerPixel)}});
        GX42_EXPECT_SAME_NUMBER(e.phi, Stored(exo, p.phi)) << turn;
        GX42_EXPECT_SAME_NUMBER(e.theta, Stored(exo, p.theta)) << turn;
    }
    // Motion with a button held reaches no callback; the next passive motion brings the whole
    // displacement at once.
    s.PointerTo(lab::centreX + 80, lab::centreY + 110);
    GX42_ASSERT_SAME_NUMBER(Now(s).theta, Stored(exo, 80 * lab::degreesPerPixel))
        << Phrase("asks.pointer-turn", {{"phi", Num(110 * lab::degreesPerPixel)}, {"theta", Num(80 * lab::degreesPerPixel)},
                                        {"pixels", Num(90 / lab::degreesPerPixel)}});
    s.Press(1);
    s.PointerTo(500, 350);
    s.Release(1);
    GX42_EXPECT_SAME_NUMBER(Now(s).theta, Stored(exo, 80 * lab::degreesPerPixel)) << Phrase("asks.drag");
    s.PointerTo(501, 350);
    GX42_EXPECT_SAME_NUMBER(Now(s).theta, Stored(exo, 181 * lab::degreesPerPixel))
        << Phrase("asks.after-drag", {{"theta", Num(181 * lab::degreesPerPixel)}});
    ExpectCallbacksDrawNothing(s.Trace());
}

TEST_P(EyeTest, EightyPixelsRightTurnTheHeadingBy22Point5)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "pointer", ExoName(exo));
    Session s(ExoName(exo), Traced());
    s.PointerTo(lab::centreX, lab::centreY);
    s.PointerTo(lab::centreX + 80, lab::centreY);
    GX42_EXPECT_EQ(Now(s).theta, 80 * lab::degreesPerPixel) << Phrase("asks.eighty");
}

INSTANTIATE_TEST_SUITE_P(DoubleAndFloat, EyeTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });

// ---- The user cube -----------------------------------------------------------------------

class CubeKeysTest : public ::testing::TestWithParam<int> {};

TEST_P(CubeKeysTest, EachSpecialKeyChangesOneValueByOneStep)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "cube keys", ExoName(exo));
    struct {
        const char* key;
        double x, y, z, rot;
    } cases[] = {
        {"Left", -0.1, 0, 0, 0}, {"Up", 0, 0, -0.1, 0},  {"Right", 0.1, 0, 0, 0},
        {"Down", 0, 0, 0.1, 0},  {"Prior", 0, 0.1, 0, 0}, {"Next", 0, -0.1, 0, 0},
        {"Home", 0, 0, 0, 5},    {"End", 0, 0, 0, -5},
    };
    for (const auto& c : cases) {
        GX42_SCOPED_PLACE(Phrase("where.key", {{"key", KeyInWords(c.key)}}));
        Session s(ExoName(exo), Traced());
        s.Key(c.key);
        const ViewState e = Now(s);
        const auto [prog, lab] = PlacesApart({e.cubepx, e.cubepy, e.cubepz}, {Stored(exo, c.x), Stored(exo, c.y), Stored(exo, c.z)});
        const auto [progrot, labrot] = text::Apart(e.cuberot, c.rot);
        std::string type = TypeFault(e.cubepx, Stored(exo, c.x));
        type = type.empty() ? TypeFault(e.cubepy, Stored(exo, c.y)) : type;
        type = type.empty() ? TypeFault(e.cubepz, Stored(exo, c.z)) : type;
        const std::vector<std::pair<std::string, std::string>> cube = {
            {"key", c.key}, {"lab", lab}, {"labrot", labrot}, {"prog", prog}, {"progrot", progrot}, {"type", type},
            {"variant", OtherCalls(s.Trace())}};
        GX42_EXPECT_EQ(e.cubepx, Stored(exo, c.x)) << Say("key.cube", cube);
        GX42_EXPECT_EQ(e.cubepy, Stored(exo, c.y)) << Say("key.cube", cube);
        GX42_EXPECT_EQ(e.cubepz, Stored(exo, c.z)) << Say("key.cube", cube);
        GX42_EXPECT_EQ(e.cuberot, c.rot) << Say("key.cube", cube);
        GX42_EXPECT_EQ(e.pz, lab::eye.z) << Phrase("asks.cube-keys-eye", {{"z", Num(lab::eye.z)}});
        ExpectCallbacksDrawNothing(s.Trace());
    }
    Session s(ExoName(exo), Traced());
    // Function keys and Insert are special keys too, outside 100 to 107.
    for (const char* k : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
                          "F12", "Insert", "Shift_L", "Control_L"})
        s.Key(k);
    const ViewState e = Now(s);
    const std::string other = Phrase("asks.other-special", {{"eye", lab::At(lab::eye)}});
    GX42_EXPECT_EQ(e.cubepx, 0) << other;
    GX42_EXPECT_EQ(e.cubepy, 0) << other;
    GX42_EXPECT_EQ(e.cubepz, 0) << other;
    GX42_EXPECT_EQ(e.cuberot, 0) << other;
    GX42_EXPECT_EQ(e.pz, lab::eye.z) << other;
    ExpectCallbacksDrawNothing(s.Trace());
}

TEST_P(CubeKeysTest, RepeatedStepsRoundAsTheNumberTypeDoes)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "cube keys", ExoName(exo));
    Session s(ExoName(exo), Traced());
    s.Key("Right", 10);
    ViewState e = Now(s);
    if (lab::DoubleState(exo)) {
        GX42_EXPECT_SAME_NUMBER(e.cubepx, std::nextafter(1.0, 0.0)) << Phrase("asks.ten-double", {{"step", Num(lab::step)}});
    } else {
        GX42_EXPECT_SAME_NUMBER(e.cubepx, static_cast<double>(std::nextafter(1.0f, 2.0f)))
            << Phrase("asks.ten-float", {{"step", Num(lab::step)}});
    }
    s.Key("Home", 72);
    GX42_EXPECT_EQ(Now(s).cuberot, 360) << Phrase("asks.72-turns");
    s.Key("End", 144);
    GX42_EXPECT_EQ(Now(s).cuberot, -360) << Phrase("asks.144-turns");
}

TEST_P(CubeKeysTest, KeysSetTheCubeAndEyeTheFrameShows)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "cube keys", ExoName(exo));
    Session s(ExoName(exo), Traced());
    MoveCubeAndEye(s);
    const ViewState e = Now(s);
    GX42_EXPECT_NEAR(e.cubepx, 0.5, 1e-6) << Phrase("asks.keys-set");
    GX42_EXPECT_NEAR(e.px, -0.6, 1e-6) << Phrase("asks.keys-set");
}

INSTANTIATE_TEST_SUITE_P(DoubleAndFloat, CubeKeysTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });

// ---- The light ---------------------------------------------------------------------------

TEST(Light, OnAtStartOnCubeCsPathAndSwitchedByL)
{
    GX42_CHECKS(Drawn, "light", "exo6");
    Session s("exo6", Traced());
    long n;
    s.Grab(&n);
    std::vector<Call> f = Frame(s.Trace(), n);
    const std::string orbit = Phrase("asks.light-orbit", {{"rotation", lab::Numbers({lab::lightRate, lab::orbitAxis.x, lab::orbitAxis.y, lab::orbitAxis.z})},
                                                          {"start", lab::Numbers({lab::cubeCStart.x, lab::cubeCStart.y, lab::cubeCStart.z})}});
    GX42_ASSERT_EQ(Select(f, "glLightfv").size(), 1u) << Phrase("asks.light-on-start");
    GX42_EXPECT_EQ(Select(f, "glLightfv")[0].args, (std::vector<std::string>{Enum("GL_LIGHT0"), Enum("GL_POSITION"), "0", "0", "0", "1"}))
        << Phrase("asks.light-position");
    GX42_ASSERT_GE(Select(f, "glRotated").size(), 3u) << orbit;
    GX42_ASSERT_GE(Select(f, "glTranslated").size(), 2u) << orbit;
    GX42_EXPECT_EQ(Select(f, "glRotated")[2].Arg(0), n * lab::lightRate) << orbit;
    GX42_EXPECT_EQ(Select(f, "glRotated")[2].args[1], Num(lab::orbitAxis.x)) << orbit;
    GX42_EXPECT_EQ(Select(f, "glTranslated")[1].args,
              (std::vector<std::string>{Num(lab::cubeCStart.x), Num(lab::cubeCStart.y), Num(lab::cubeCStart.z)}))
        << orbit;

    s.Key("l");
    s.Grab(&n);
    f = Frame(s.Trace(), n);
    GX42_EXPECT_TRUE(Select(f, "glLightfv").empty()) << Phrase("asks.light-off");

    // Back on many frames later: the light keeps time through the frame counter.
    s.Key("l");
    s.Grab(&n);
    f = Frame(s.Trace(), n);
    GX42_ASSERT_EQ(Select(f, "glLightfv").size(), 1u) << Phrase("asks.lit-again");
    GX42_ASSERT_GE(Select(f, "glRotated").size(), 3u) << orbit;
    GX42_EXPECT_EQ(Select(f, "glRotated")[2].Arg(0), n * lab::lightRate) << orbit;
    ExpectCallbacksDrawNothing(s.Trace());
}

TEST(Light, LitAtStartAndSwitchedByL)
{
    GX42_CHECKS(Seen, "light", "exo6");
    Session s("exo6", Options{});
    Image im = s.Grab();
    GX42_EXPECT_GT(CountOther(im, {{black, 0}, {ambientPink, 2}}), 100)
        << Phrase("asks.lit");

    s.Key("l");
    im = s.Grab();
    // Lighting stays on: every surface, axes included, shows 0.2 x the material.
    GX42_EXPECT_GT(CountOther(im, {{black, 0}}), 2000) << Phrase("asks.unlit-drawn");
    GX42_EXPECT_EQ(CountOther(im, {{black, 0}, {ambientPink, 2}}), 0)
        << Phrase("asks.unlit-ambient");

    // Back on many frames later.
    s.Key("l");
    im = s.Grab();
    GX42_EXPECT_GT(CountOther(im, {{black, 0}, {ambientPink, 2}}), 100) << Phrase("asks.lit-again");
}

TEST(Light, TwoPressesBetweenFramesLeaveNoTrace)
{
    GX42_CHECKS(Drawn, "light", "exo6");
    Session s("exo6", Traced());
    s.Key("l", 2);
    s.Key("L");
    long n;
    s.Grab(&n);
    const std::vector<Call> t = s.Trace();
    GX42_EXPECT_EQ(Select(Frame(t, n), "glLightfv").size(), 1u) << Phrase("asks.two-presses-on");
    int off = 0, on = 0;
    for (const Call& c : t) {
        off += c.name == "glDisable" && c.args[0] == Enum("GL_LIGHT0");
        on += c.name == "glEnable" && c.args[0] == Enum("GL_LIGHT0");
    }
    GX42_EXPECT_EQ(off, 1) << Phrase("asks.one-disable");
    GX42_EXPECT_EQ(on, 2) << Phrase("asks.two-enables");
}

TEST(Light, TwoPressesBetweenFramesLeaveItOn)
{
    GX42_CHECKS(Seen, "light", "exo6");
    Session s("exo6", Options{});
    s.Key("l", 2);
    s.Key("L");
    GX42_EXPECT_GT(CountOther(s.Grab(), {{black, 0}, {ambientPink, 2}}), 100) << Phrase("asks.two-presses-lit");
}

TEST(Light, ExoFiveHasNoLight)
{
    GX42_CHECKS(Drawn, "light", "exo5");
    Session s("exo5", Traced());
    s.Key("l");
    s.Grab();
    for (const Call& c : s.Trace()) {
        GX42_EXPECT_NE(c.name, "glLightfv") << Phrase("asks.exo5-no-light");
        GX42_EXPECT_NE(c.name, "glIsEnabled") << Phrase("asks.exo5-no-light");
        GX42_EXPECT_FALSE(c.name == "glEnable" && c.args[0] == Enum("GL_LIGHTING")) << Phrase("asks.exo5-no-light");
    }
}

TEST(Light, ResizingKeepsDepthTestAndLighting)
{
    GX42_CHECKS(Drawn, "light", "exo6");
    Session s("exo6", Traced());
    s.Resize(400, 300);
    const Image im = s.Grab();
    GX42_ASSERT_EQ(im.w, 400) << Phrase("asks.frame-size", {{"w", "400"}, {"h", "300"}});
    for (const Call& c : s.Trace()) {
        if (c.frame > 0) {
            GX42_EXPECT_TRUE(c.name != "glDisable" && c.name != "glEnable")
                << Phrase("asks.resize-keeps", {{"call", c.name}, {"arg", c.args.empty() ? "" : c.args[0]}});
        }
    }
}

TEST(Light, ResizedSceneStaysLit)
{
    GX42_CHECKS(Seen, "light", "exo6");
    Session s("exo6", Options{});
    // Larger, so that the lit cubes stay in the window even where the reshape is wrong (a
    // forgotten glViewport keeps the picture 640 x 480 in a corner): that is the reshape's
    // own check, not the light's.
    s.Resize(800, 600);
    const Image im = s.Grab();
    GX42_ASSERT_EQ(im.w, 800) << Phrase("asks.frame-size", {{"w", "800"}, {"h", "600"}});
    GX42_EXPECT_GT(CountOther(im, {{black, 0}, {ambientPink, 2}}), 100) << Phrase("asks.resized-lit");
}
