// The view turned by the pointer. The checks of "pointer".

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "motions.h"
#include "viewer.h"
#include "text.h"
#include "seen.h"
#include "viewer_state.h"

using namespace harness;

namespace {

namespace lab = harness::lab;

// The pointer rule for jumps that no window of the tests is wide enough to make: the heading
// is brought back by one 360 at most.
template <typename T>
class TurnEyeTest : public ::testing::Test {};

using Types = ::testing::Types<double, float>;

}  // namespace

TYPED_TEST_SUITE(TurnEyeTest, Types);

TYPED_TEST(TurnEyeTest, HeadingWrapsOnceAndPitchIsUnbounded)
{
    // The first program that keeps the view in this type.
    const bool doubles = std::is_same<TypeParam, double>::value;
    GX42_OWN_CODE(Drawn, "pointer", lab::FirstHolding(doubles));
    const double r = lab::degreesPerPixel;
    struct {
        double theta;
        int dx;
        double expected;
    } cases[] = {
        {300, 1500, 300 + 1500 * r - 360},  // above 720: stays above 360
        {300, 300, 300 + 300 * r - 360},
        {10, -1400, 10 - 1400 * r + 360},   // below -360: stays below 0
        {0, 1280, 0},                       // exactly 360 becomes 0
        {0, -1, 360 - r},
        {0, 0, 0},
    };
    const int down = static_cast<int>(180 / r);
    for (const auto& c : cases) {
        TypeParam phi = 0, theta = static_cast<TypeParam>(c.theta);
        GLint oldx = lab::centreX, oldy = lab::centreY;
        TurnEye(lab::centreX + c.dx, lab::centreY + down, phi, theta, oldx, oldy);
        GX42_EXPECT_EQ(theta, static_cast<TypeParam>(c.expected)) << c.theta << " + " << c.dx;
        GX42_EXPECT_EQ(phi, static_cast<TypeParam>(180.0)) << "640 pixels down: 180 degrees, not clamped";
        GX42_EXPECT_EQ(oldx, lab::centreX + c.dx);
        GX42_EXPECT_EQ(oldy, lab::centreY + down);
    }
}

// The pointer 80 pixels right turns the view 22.5 degrees right, 80 down tilts it 22.5 down,
// then both back past the start; a drag with a button held turns nothing, and the next move
// without one counts from where the last one ended. Costs one run and six frames, 2 to 3 s.
TEST_P(ControlsTest, PointerTurnsTheViewOnBothAxes)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "pointer", ExoName(exo));
    Session s(ExoName(exo), WithPictures());
    struct {
        int x, y;
        double phi, theta;
        bool drag;  // moved there with a button held
    } moves[] = {{lab::centreX, lab::centreY, 0, 0, false},
                 {lab::centreX + 80, lab::centreY, 0, 80 * lab::degreesPerPixel, false},
                 {lab::centreX + 80, lab::centreY + 80, 80 * lab::degreesPerPixel, 80 * lab::degreesPerPixel, false},
                 {lab::centreX - 80, lab::centreY - 80, -80 * lab::degreesPerPixel, -80 * lab::degreesPerPixel, false},
                 {lab::centreX + 160, lab::centreY, -80 * lab::degreesPerPixel, -80 * lab::degreesPerPixel, true},
                 {lab::centreX + 80, lab::centreY, 0, 80 * lab::degreesPerPixel, false}};
    int seen = 0;
    for (const auto& m : moves) {
        // A drag turns nothing; the next passive move measures from the last passive one.
        if (m.drag)
            s.Press(1);
        s.PointerTo(m.x, m.y);
        if (m.drag)
            s.Release(1);
        const Image im = s.Grab();
        State st;
        st.phi = m.phi;
        st.theta = m.theta;
        const std::string k = Phrase(m.drag ? "keys.drag" : "keys.pointer", {{"x", std::to_string(m.x)}, {"y", std::to_string(m.y)}});
        double part = 0;
        ExpectLayout(im, Controlled(st, im.w, im.h), Describe(st, k), Has(exo, "texture") ? 0 : 0.25, &part);
        seen += part >= 0.25;
    }
    // As in Drive: a textured cube may be black where the eye looks.
    GX42_EXPECT_GE(2 * seen, 6) << Phrase("asks.cube-quarter", {{"seen", std::to_string(seen)}, {"n", "6"}});
}

INSTANTIATE_TEST_SUITE_P(Interactive, ControlsTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });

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
