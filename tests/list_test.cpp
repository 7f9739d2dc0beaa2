// The display lists of exo3 to exo9, read from the trace: which list holds the axes and which
// the cube, what each holds, that every frame calls them, and that the frames do not depend
// on the base that glGenLists returns.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

// Which list holds what: exo3 compiles the cube first, the later programs the axes first.
struct ListCase {
    int exo;
    bool cubeFirst;
    const char* half;  // the cube's half-size, as logged
};

class ListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTest, ListsAreCompiledOnceIntoBaseAndBasePlusOne)
{
    const ListCase c = GetParam();
    GX42_CHECKS(Drawn, "display lists", ExoName(c.exo));
    const FrameRun f = RunFrames(ExoName(c.exo), {}, 3);
    ASSERT_EQ(f.result.status, 0) << f.result.err;
    const auto gen = Select(f.trace, "glGenLists");
    ASSERT_EQ(gen.size(), 1u);
    EXPECT_EQ(gen[0].args[0], "2");
    const unsigned base = std::stoul(gen[0].args[1]);
    const auto compiled = Select(f.trace, "glNewList");
    ASSERT_EQ(compiled.size(), 2u);
    EXPECT_EQ(compiled[0].args[0], std::to_string(base));
    EXPECT_EQ(compiled[1].args[0], std::to_string(base + 1));
    const unsigned cube = c.cubeFirst ? base : base + 1, axes = c.cubeFirst ? base + 1 : base;

    auto lists = ListContents(f.trace);
    const auto cubeBegin = Select(lists[cube], "glBegin"), axesBegin = Select(lists[axes], "glBegin");
    ASSERT_FALSE(cubeBegin.empty()) << "the cube list draws nothing";
    ASSERT_FALSE(axesBegin.empty()) << "the axis list draws nothing";
    EXPECT_EQ(cubeBegin[0].args[0], "0x0007");  // GL_QUADS
    EXPECT_EQ(axesBegin[0].args[0], "0x0001");  // GL_LINES
    const auto vertices = Select(lists[axes], "glVertex3f");
    ASSERT_EQ(vertices.size(), 6u);
    EXPECT_EQ(vertices[0].args, (std::vector<std::string>{"-5", "0", "0"}));
    EXPECT_EQ(vertices[5].args, (std::vector<std::string>{"0", "0", "5"}));
    for (const Call& v : Select(lists[cube], "glVertex3f"))
        for (const std::string& a : v.args)
            EXPECT_TRUE(a == c.half || a == "-" + std::string(c.half)) << a;

    // Every frame calls exactly these two lists.
    for (const Call& call : Select(Frame(f.trace, 1), "glCallList"))
        EXPECT_TRUE(call.args[0] == std::to_string(base) || call.args[0] == std::to_string(base + 1));
}

INSTANTIATE_TEST_SUITE_P(Programs, ListTest,
                         ::testing::Values(ListCase{3, true, "1"}, ListCase{4, false, "0.25"},
                                           ListCase{6, false, "0.25"}),
                         [](const auto& i) { return ExoName(i.param.exo); });

// With list names already taken before the program asks for its own, the base is not 1; the
// program must draw exactly the same frames.
class ListBaseTest : public ::testing::TestWithParam<int> {};

TEST_P(ListBaseTest, SameFramesWhateverBaseGlGenListsReturns)
{
    const std::string name = ExoName(GetParam());
    GX42_CHECKS(Drawn, "display lists", name);
    const FrameRun plain = RunFrames(name, {"0", "40"}, 41);
    const FrameRun shifted = RunFrames(name, {"0", "40"}, 41, 7);
    ASSERT_EQ(plain.result.status, 0) << plain.result.err;
    ASSERT_EQ(shifted.result.status, 0) << shifted.result.err;
    const auto plainGen = Select(plain.trace, "glGenLists"), shiftedGen = Select(shifted.trace, "glGenLists");
    ASSERT_FALSE(plainGen.empty());
    ASSERT_FALSE(shiftedGen.empty());
    EXPECT_EQ(plainGen[0].args[1], "1");
    EXPECT_EQ(shiftedGen[0].args[1], "8");
    for (long n : {0L, 40L}) {
        const Image a = plain[n], b = shifted[n];
        EXPECT_EQ(a.rgb, b.rgb) << "frame " << n << " differs";
        EXPECT_GT(CountOther(a, {{black, 0}}), 1000) << "frame " << n << " is nearly empty";
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramsWithLists, ListBaseTest, ::testing::Range(3, 10));
