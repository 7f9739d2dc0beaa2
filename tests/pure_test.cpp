// The frame counter's signed reading, shared by exo4 and exo5: it cannot be reached by
// running the programs (2^31 frames), so the routine itself is checked.

#include <climits>
#include <type_traits>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "motions.h"
#include "viewer.h"

namespace lab = harness::lab;

TEST(AsSigned, ReadsTheCounterBitsAsTwosComplement)
{
    GX42_OWN_CODE(Drawn, "animation", "exo4");
    struct {
        GLuint n;
        GLint expected;
    } cases[] = {
        {0u, 0},
        {1u, 1},
        {7200u, 7200},
        {0x7FFFFFFFu, INT_MAX},
        {0x80000000u, INT_MIN},  // after 2^31 frames the angles jump to large negative values
        {0x80000001u, INT_MIN + 1},
        {0xFFFFFFFFu, -1},
    };
    for (const auto& c : cases)
        GX42_EXPECT_EQ(AsSigned(c.n), c.expected) << c.n;
}

TEST(AsSigned, UnsignedCounterWrapsToZero)
{
    GX42_OWN_CODE(Drawn, "animation", "exo4");
    GLuint counter = 0xFFFFFFFFu;
    counter++;
    GX42_ASSERT_EQ(counter, 0u) << "set-up: a 32-bit unsigned counter wraps to 0";
    GX42_EXPECT_EQ(AsSigned(counter), 0);
}

// The pointer rule for jumps that no window of the tests is wide enough to make: the heading
// is brought back by one 360 at most.
template <typename T>
class TurnEyeTest : public ::testing::Test {};
using Types = ::testing::Types<double, float>;
TYPED_TEST_SUITE(TurnEyeTest, Types);

TYPED_TEST(TurnEyeTest, HeadingWrapsOnceAndPitchIsUnbounded)
{
    // exo5 keeps the view in doubles, the later programs in floats.
    const bool doubles = std::is_same<TypeParam, double>::value;
    GX42_OWN_CODE(Drawn, "pointer", doubles ? "exo5" : "exo6");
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
