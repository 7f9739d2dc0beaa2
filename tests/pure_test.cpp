// The frame counter's signed reading, shared by exo4 and exo5: it cannot be reached by
// running the programs (2^31 frames), so the routine itself is checked.

#include <climits>

#include <gtest/gtest.h>

#include "motions.h"

TEST(AsSigned, ReadsTheCounterBitsAsTwosComplement)
{
    struct {
        GLuint n;
        GLint attendu;
    } cas[] = {
        {0u, 0},
        {1u, 1},
        {7200u, 7200},
        {0x7FFFFFFFu, INT_MAX},
        {0x80000000u, INT_MIN},  // after 2^31 frames the angles jump to large negative values
        {0x80000001u, INT_MIN + 1},
        {0xFFFFFFFFu, -1},
    };
    for (const auto& c : cas)
        EXPECT_EQ(AsSigned(c.n), c.attendu) << c.n;
}

TEST(AsSigned, UnsignedCounterWrapsToZero)
{
    GLuint cpt = 0xFFFFFFFFu;
    cpt++;
    EXPECT_EQ(cpt, 0u);
    EXPECT_EQ(AsSigned(cpt), 0);
}
