// Where input reaches a frame's calls. The checks of "input in the frame".

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "frame_calls.h"

using namespace harness;

namespace {

// What a program of number type T holds after the input of InputTakesItsPlaceInTheFrame:
// each new value computed in double precision from the stored one and stored once.
template <typename T>
State AfterInput()
{
    T phi = 0, theta = 0, px = 0, py = 0, pz = static_cast<T>(lab::eye.z), cubepx = 0, cubepy = 0, cuberot = 0;
    // The pointer from the centre, where the first motion is measured from, 32 pixels right
    // and 16 down.
    phi = static_cast<T>(phi + static_cast<double>(16) * lab::degreesPerPixel);
    theta = static_cast<T>(theta + static_cast<double>(32) * lab::degreesPerPixel);
    // z walks along the heading, then + rises.
    const double a = theta / 360.0 * lab::twoPi;
    px = static_cast<T>(px + lab::walk * std::sin(a));
    pz = static_cast<T>(pz - lab::walk * std::cos(a));
    py = static_cast<T>(py + lab::walk);
    // Two right arrows, a page up, a home.
    cubepx = static_cast<T>(cubepx + lab::step);
    cubepx = static_cast<T>(cubepx + lab::step);
    cubepy = static_cast<T>(cubepy + lab::step);
    cuberot = static_cast<T>(cuberot + lab::turn);
    State s;
    s.phi = phi, s.theta = theta, s.px = px, s.py = py, s.pz = pz;
    s.cubepx = cubepx, s.cubepy = cubepy, s.cuberot = cuberot;
    return s;
}

class InteractiveFrameTest : public ::testing::TestWithParam<int> {};

}  // namespace

// The eye turned by the pointer and walked, the user cube moved and turned: each value in its
// place in the frame, in the program's number type; then light 0 switched off (and texturing,
// which leaves the frame's calls as they are).
TEST_P(InteractiveFrameTest, InputTakesItsPlaceInTheFrame)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "input in the frame", ExoName(exo));
    Options o = WithPictures();
    o.trace = true;
    Session s(ExoName(exo), o);
    s.PointerTo(lab::centreX, lab::centreY);
    s.PointerTo(lab::centreX + 32, lab::centreY + 16);
    s.Key("z");
    s.Key("plus");
    s.Key("Right", 2);
    s.Key("Prior");
    s.Key("Home");
    long n;
    s.Grab(&n);
    std::vector<Call> t = s.Trace();
    const unsigned base = ListBase(t);
    GX42_ASSERT_NE(base, 0u) << Phrase("asks.gen-lists");
    const auto [first, last] = FaceNames(t);
    State e = lab::DoubleState(exo) ? AfterInput<double>() : AfterInput<float>();
    GX42_EXPECT_TRUE(SameCalls(ExpectedDraw(exo, n, e, base, first, last), ObservedDraw(t, n),
                          Phrase("calls.frame-input", {{"n", std::to_string(n)}})));
    if (Has(exo, "light")) {
        s.Key("l");
        if (Has(exo, "texture"))
            s.Key("t");
        s.Grab(&n);
        t = s.Trace();
        e.light = false;
        GX42_EXPECT_TRUE(SameCalls(ExpectedDraw(exo, n, e, base, first, last), ObservedDraw(t, n),
                              Phrase("calls.frame-unlit", {{"n", std::to_string(n)}})));
    }
    GX42_EXPECT_TRUE(OneRequestAfterEachSwap(t));
}

INSTANTIATE_TEST_SUITE_P(InteractivePrograms, InteractiveFrameTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });
