// The walked eye: z, s, q, d, + and -, the steps and the number types. The checks of "walking eye".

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

namespace {

State Eye(double px, double py, double pz)
{
    State s;
    s.px = px;
    s.py = py;
    s.pz = pz;
    return s;
}

}  // namespace

// Each movement key, five or ten times (1.5 or 3 units, far beyond the outlines' margins),
// one way then the other: the scene grows, shrinks and slides as the eye walks; the capitals
// do nothing; turned by the pointer, z and d walk along and across the heading.
// Costs one run and sixteen frames, 2 to 4 s.
TEST_P(ControlsTest, EachWalkingKeyMovesTheEyeItsWayByItsStep)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "walking eye", ExoName(exo));
    Session s(ExoName(exo), WithPictures());
    const Image im = s.Grab();
    ExpectLayout(im, Controlled(State{}, im.w, im.h), Describe(State{}, "@keys.none"), 0);
    // Five steps of the walk from the start, the eye at (x0, y0, z0).
    const double w = 5 * lab::walk, x0 = lab::eye.x, y0 = lab::eye.y, z0 = lab::eye.z;
    Drive(s, exo, {
                 {"z", 5, Eye(x0, y0, z0 - w)},
                 {"s", 10, Eye(x0, y0, z0 + w)},
                 {"q", 5, Eye(x0 - w, y0, z0 + w)},
                 {"d", 10, Eye(x0 + w, y0, z0 + w)},
                 {"plus", 5, Eye(x0 + w, y0 + w, z0 + w)},
                 {"minus", 10, Eye(x0 + w, y0 - w, z0 + w)},
                 {"q", 5, Eye(x0, y0 - w, z0 + w)},
                 {"plus", 5, Eye(x0, y0, z0 + w)},
                 // Capitals do nothing: with Caps Lock on, the eye stays.
                 {"Z", 5, Eye(x0, y0, z0 + w)},
                 {"Q", 5, Eye(x0, y0, z0 + w)},
                 {"S", 5, Eye(x0, y0, z0 + w)},
                 {"D", 5, Eye(x0, y0, z0 + w)},
             });

    // Along the heading: turned 18 degrees right (64 pixels of the pointer), z walks along
    // (sin, 0, -cos) of it and d across. The turn is the pointer's, checked on its own: when
    // the frame does not show it, walking along a heading cannot be seen here. 64 x 90 / 320
    // is whole, so a pointer step computed in integers turns the same: its fault is the
    // pointer's alone.
    s.PointerTo(lab::centreX, lab::centreY);
    s.PointerTo(lab::centreX + 64, lab::centreY);
    State turned = Eye(x0, y0, z0 + w);
    turned.theta = 18;
    {
        const Image t = s.Grab();
        bool agrees = true;
        // The user cube must show where the turn puts it: a view turned elsewhere may show
        // nothing at all, and nothing out of place.
        ExpectLayout(t, Controlled(turned, t.w, t.h), "", 0.1, nullptr, &agrees);
        if (!agrees)
            GX42_SKIP("skip.needs-pointer-turn-18");
    }
    const double a = 18.0 / 360 * lab::twoPi;
    State forward = turned, across = turned;
    forward.px += 5 * lab::walk * std::sin(a);
    forward.pz -= 5 * lab::walk * std::cos(a);
    across.px = forward.px + 2 * lab::walk * std::cos(a);
    across.pz = forward.pz + 2 * lab::walk * std::sin(a);
    Drive(s, exo, {{"z", 5, forward}, {"d", 2, across}});
}

INSTANTIATE_TEST_SUITE_P(Interactive, ControlsTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });

namespace {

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

}  // namespace

TEST_P(EyeTest, MovementKeysFollowTheKeyTable)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "walking eye", ExoName(exo));
    // Each key once from the start, where the coordinate it changes still has its first
    // value: the keys of a run change three different coordinates, so a run serves three keys,
    // each judged on its coordinate and on the others staying as the keys before it left them.
    struct Case {
        const char* key;
        double px, py, pz;
    };
    const double x0 = 0, y0 = 0, z0 = lab::eye.z;
    const std::vector<Case> runs[] = {
        {{"z", x0, y0, 4.7}, {"q", -0.3, y0, z0}, {"plus", x0, 0.3, z0}},
        {{"s", x0, y0, 5.3}, {"d", 0.3, y0, z0}, {"minus", x0, -0.3, z0}},
    };
    for (const std::vector<Case>& run : runs) {
        Session s(ExoName(exo), Traced());
        ViewState before{};
        before.pz = z0;
        for (const Case& c : run) {
            GX42_SCOPED_PLACE(Phrase("where.key", {{"key", KeyInWords(c.key)}}));
            s.Key(c.key);
            const ViewState e = Now(s);
            const double px = c.px != x0 ? Stored(exo, c.px) : before.px, py = c.py != y0 ? Stored(exo, c.py) : before.py;
            const double pz = c.pz != z0 ? Stored(exo, c.pz) : before.pz;
            // Each coordinate in the digits that tell the two places apart, and the number type
            // when it is the fault.
            const auto [prog, lab] = PlacesApart({e.px, e.py, e.pz}, {px, py, pz});
            std::string type = TypeFault(e.px, px);
            type = type.empty() ? TypeFault(e.py, py) : type;
            type = type.empty() ? TypeFault(e.pz, pz) : type;
            const std::vector<std::pair<std::string, std::string>> eye = {{"key", c.key}, {"lab", lab}, {"prog", prog}, {"type", type}};
            GX42_EXPECT_EQ(e.px, px) << Say("key.eye", eye);
            GX42_EXPECT_EQ(e.py, py) << Say("key.eye", eye);
            GX42_EXPECT_EQ(e.pz, pz) << Say("key.eye", eye);
            GX42_EXPECT_EQ(e.phi, 0) << Phrase("asks.eye-no-turn");
            GX42_EXPECT_EQ(e.theta, 0) << Phrase("asks.eye-no-turn");
            before = e;
        }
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
        GX42_SKIP("skip.needs-heading", {{"theta", Num(e.theta)}});
    s.Key("z");
    e = Now(s);
    const double a = 90.0 / 360.0 * lab::twoPi;
    GX42_EXPECT_SAME_NUMBER(e.px, Stored(exo, lab::walk * std::sin(a)))
        << Phrase("asks.forward-90", {{"walk", text::Shortest(lab::walk)}, {"twopi", text::Shortest(lab::twoPi)}});
    if (lab::DoubleState(exo)) {
        GX42_EXPECT_LT(e.pz, lab::eye.z) << Phrase("asks.double-keeps", {{"program", ExoName(exo)}});
        GX42_EXPECT_GT(e.pz, lab::eye.z - 1e-7) << Phrase("asks.double-keeps", {{"program", ExoName(exo)}});
    } else {
        GX42_EXPECT_EQ(e.pz, lab::eye.z) << Phrase("asks.float-drops", {{"z", Num(lab::eye.z)}, {"first", lab::FirstHolding(false)}});
    }
}

INSTANTIATE_TEST_SUITE_P(DoubleAndFloat, EyeTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });
