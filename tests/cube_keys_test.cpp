// The user cube moved and turned with the arrows, the page keys, Home and End. The checks of "cube keys".

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "text.h"
#include "seen.h"
#include "viewer_state.h"

using namespace harness;

// Each special key ten times (1 unit, or 30 degrees for six turns) one way then the other; the
// cube turns about its own centre wherever it is, seen from the side where a turn one way and
// the other differ. Cube B and cube C stay where they are: only room for them is left, at
// their own places. Costs one run and twelve frames, 3 to 5 s.
TEST_P(ControlsTest, EachCubeKeyMovesOrTurnsTheUserCubeAlone)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "cube keys", ExoName(exo));
    // Ten moves of the cube, m, and where the last keys take it, (cx, 0, cz) turned by t.
    const double m = 10 * lab::step, cx = -m + 4 * lab::step, cz = 30 * lab::step, t = 6 * lab::turn;
    // Set-up: a turn of 30 degrees one way and the other look different, for the cube brought
    // near the eye and to its left, where the eye sees it at an angle.
    {
        const Mat v = View(State{});
        const Outline a = BoxOutline(v, Mul(Translate({cx, 0, cz}), Rotate(t, {0, 1, 0})), half, lab::width, lab::height);
        const Outline b = BoxOutline(v, Mul(Translate({cx, 0, cz}), Rotate(-t, {0, 1, 0})), half, lab::width, lab::height);
        int differ = 0;
        for (int y = 0; y < lab::height; y++)
            for (int x = 0; x < lab::width; x++) {
                const P2 c{x + 0.5, y + 0.5};
                // Inside(a) > 3 and Inside(b) < -3, or the other way round.
                differ += (InsideAbove(a, c, 3) && !InsideAbove(b, c, -3, true)) ||
                          (InsideAbove(b, c, 3) && !InsideAbove(a, c, -3, true));
            }
        GX42_ASSERT_GT(differ, 400) << "set-up: turns of +30 and -30 degrees must look different";
    }
    Session s(ExoName(exo), WithPictures());
    Drive(s, exo, {
                 {"Right", 10, Cube(m, 0, 0)},
                 {"Left", 20, Cube(-m, 0, 0)},
                 {"Up", 10, Cube(-m, 0, -m)},
                 {"Down", 20, Cube(-m, 0, m)},
                 {"Up", 10, Cube(-m, 0, 0)},
                 {"Prior", 10, Cube(-m, m, 0)},
                 {"Next", 20, Cube(-m, -m, 0)},
                 {"Prior", 10, Cube(-m, 0, 0)},
                 {"Right", 4, Cube(cx, 0, 0)},
                 {"Down", 30, Cube(cx, 0, cz)},
                 {"Home", 6, Cube(cx, 0, cz, t)},
                 {"End", 12, Cube(cx, 0, cz, -t)},
             });
}

INSTANTIATE_TEST_SUITE_P(Interactive, ControlsTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });

namespace {

// The user cube 0.5 right and 0.3 up, the eye 0.6 left and 0.3 up.
void MoveCubeAndEye(Session& s)
{
    s.Key("Right", 5);
    s.Key("Prior", 3);
    s.Key("q", 2);
    s.Key("plus");
}

class CubeKeysTest : public ::testing::TestWithParam<int> {};

}  // namespace

// Each key once from the start, where the value it changes is still 0: the keys of a run
// change four different values, so a run serves four keys, and each key is judged on the
// value it changes and on the others staying as the keys before it left them.
TEST_P(CubeKeysTest, EachSpecialKeyChangesOneValueByOneStep)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "cube keys", ExoName(exo));
    struct Case {
        const char* key;
        double x, y, z, rot;
    };
    const std::vector<Case> runs[] = {
        {{"Left", -0.1, 0, 0, 0}, {"Up", 0, 0, -0.1, 0}, {"Prior", 0, 0.1, 0, 0}, {"Home", 0, 0, 0, 5}},
        {{"Right", 0.1, 0, 0, 0}, {"Down", 0, 0, 0.1, 0}, {"Next", 0, -0.1, 0, 0}, {"End", 0, 0, 0, -5}},
    };
    for (const std::vector<Case>& run : runs) {
        Session s(ExoName(exo), Traced());
        ViewState before{};
        for (const Case& c : run) {
            GX42_SCOPED_PLACE(Phrase("where.key", {{"key", KeyInWords(c.key)}}));
            s.Key(c.key);
            const ViewState e = Now(s);
            // The value the key changes goes from 0 to its step; the others stay.
            const double x = c.x != 0 ? Stored(exo, c.x) : before.cubepx, y = c.y != 0 ? Stored(exo, c.y) : before.cubepy;
            const double z = c.z != 0 ? Stored(exo, c.z) : before.cubepz, rot = c.rot != 0 ? c.rot : before.cuberot;
            const auto [prog, lab] = PlacesApart({e.cubepx, e.cubepy, e.cubepz}, {x, y, z});
            const auto [progrot, labrot] = text::Apart(e.cuberot, rot);
            std::string type = TypeFault(e.cubepx, x);
            type = type.empty() ? TypeFault(e.cubepy, y) : type;
            type = type.empty() ? TypeFault(e.cubepz, z) : type;
            const std::vector<std::pair<std::string, std::string>> cube = {
                {"key", c.key}, {"lab", lab}, {"labrot", labrot}, {"prog", prog}, {"progrot", progrot}, {"type", type},
                {"variant", OtherCalls(s.Trace())}};
            GX42_EXPECT_EQ(e.cubepx, x) << Say("key.cube", cube);
            GX42_EXPECT_EQ(e.cubepy, y) << Say("key.cube", cube);
            GX42_EXPECT_EQ(e.cubepz, z) << Say("key.cube", cube);
            GX42_EXPECT_EQ(e.cuberot, rot) << Say("key.cube", cube);
            GX42_EXPECT_EQ(e.pz, lab::eye.z) << Phrase("asks.cube-keys-eye", {{"z", Num(lab::eye.z)}});
            before = e;
        }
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
        GX42_EXPECT_SAME_NUMBER(e.cubepx, std::nextafter(1.0, 0.0)) << Phrase("asks.ten-double", {{"step", Num(lab::step)}, {"program", ExoName(exo)}});
    } else {
        GX42_EXPECT_SAME_NUMBER(e.cubepx, static_cast<double>(std::nextafter(1.0f, 2.0f)))
            << Phrase("asks.ten-float", {{"step", Num(lab::step)}, {"first", lab::FirstHolding(false)}});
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
