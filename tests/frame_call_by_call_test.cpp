// A frame's calls, in order, and the one request for the next frame. The checks of "frame, call by call".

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

class FrameTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(FrameTest, DrawMakesItsCallsInOrderThenAsksOnceForTheNext)
{
    const int exo = GetParam();
    GX42_CHECKS(Drawn, "frame, call by call", ExoName(exo));
    const FrameRun f = TracedRun(ExoName(exo));
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const unsigned base = ListBase(f.trace);
    if (Has(exo, "lists")) {
        GX42_ASSERT_NE(base, 0u) << Phrase("asks.gen-lists");
    }
    const auto [first, last] = FaceNames(f.trace);
    // Frame 1 shows each rate as it is; frame 30 its product with the counter.
    for (long n : {1L, 30L})
        GX42_EXPECT_TRUE(SameCalls(ExpectedDraw(exo, n, State{}, base, first, last), ObservedDraw(f.trace, n),
                              Phrase("calls.frame", {{"n", std::to_string(n)}})));
    GX42_EXPECT_TRUE(OneRequestAfterEachSwap(f.trace));
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, FrameTest, ::testing::ValuesIn(Exercises()),
                         [](const auto& i) { return ExoName(i.param); });
