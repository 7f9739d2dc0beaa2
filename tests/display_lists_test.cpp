// The display lists: compiled once, called at every frame, whatever names GL gives them. The checks of "display lists".

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

namespace {

// Which list holds what: exo3 compiles the cube first, the later programs the axes first.
struct ListCase {
    int exo;
    bool cubeFirst;
    const char* half;  // the cube's half-size, as logged
    bool textured;     // texture coordinates instead of colours
    bool perFace;      // a texture bound before each face, each face a batch of its own
};

class ListTest : public ::testing::TestWithParam<ListCase> {};

}  // namespace

TEST_P(ListTest, ListsAreCompiledOnceIntoBaseAndBasePlusOne)
{
    const ListCase c = GetParam();
    GX42_CHECKS(Drawn, "display lists", ExoName(c.exo));
    const FrameRun f = TracedRun(ExoName(c.exo));
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const auto gen = Select(f.trace, "glGenLists");
    GX42_ASSERT_EQ(gen.size(), 1u) << Phrase("asks.gen-two");
    GX42_EXPECT_EQ(gen[0].args[0], "2") << Phrase("asks.gen-two");
    const unsigned base = std::stoul(gen[0].args[1]);
    const auto compiled = Select(f.trace, "glNewList");
    GX42_ASSERT_EQ(compiled.size(), 2u) << Phrase("asks.new-lists");
    GX42_EXPECT_EQ(compiled[0].args[0], std::to_string(base)) << Phrase("asks.new-lists");
    GX42_EXPECT_EQ(compiled[1].args[0], std::to_string(base + 1)) << Phrase("asks.new-lists");
    // GL_COMPILE (0x1300): a list built in GL_COMPILE_AND_EXECUTE also draws once, at start-up,
    // into a frame that the first clear wipes, so no frame shows it.
    for (const Call& call : compiled)
        GX42_EXPECT_EQ(call.args[1], Enum("GL_COMPILE")) << Phrase("asks.list-compile-only", {{"list", call.args[0]}});
    const unsigned cube = c.cubeFirst ? base : base + 1, axes = c.cubeFirst ? base + 1 : base;

    // Each list whole, call by call: the axes, white, from -5 to 5 on X, Y and Z (half the
    // length 10 the axes are built with); the cube's six faces in the face table's order, in
    // one batch of quads, each with its colour, or a texture coordinate before every corner;
    // in exo9 each face a batch of its own after a bind of its texture, since no texture can
    // be bound inside a batch.
    auto lists = ListContents(f.trace);
    std::vector<std::string> axisCalls, cubeCalls;
    for (const Call& call : lists[axes]) {
        std::string line = call.name;
        for (const std::string& a : call.args)
            line += " " + a;
        axisCalls.push_back(line);
    }
    // Which coordinate each corner takes is the textured cube's own check
    // (TexturedCubeTest), and which texture each face binds that of the pictures on the
    // faces (PerFace): here, that one comes before every corner, and one before every face.
    for (const Call& call : lists[cube]) {
        std::string line = call.name;
        if (call.name != "glTexCoord2i" && call.name != "glBindTexture")
            for (const std::string& a : call.args)
                line += " " + a;
        cubeCalls.push_back(line);
    }
    const std::string a = Num(lab::AxesReach(c.exo));
    GX42_EXPECT_TRUE(SameCalls({"glBegin " + Enum("GL_LINES"), "glColor3d 1 1 1", "glVertex3f -" + a + " 0 0", "glVertex3f " + a + " 0 0",
                           "glVertex3f 0 -" + a + " 0", "glVertex3f 0 " + a + " 0", "glVertex3f 0 0 -" + a, "glVertex3f 0 0 " + a, "glEnd"},
                          axisCalls, Phrase("calls.axis-list")));
    const char* colours[6] = {"1 0 0", "0 1 0", "0 0 1", "1 1 0", "0 1 1", "1 0 1"};
    std::vector<std::string> expected;
    if (!c.perFace)
        expected.push_back("glBegin " + Enum("GL_QUADS"));
    for (int face = 0; face < 6; face++) {
        if (c.perFace)
            expected.insert(expected.end(), {"glBindTexture", "glBegin " + Enum("GL_QUADS")});
        if (!c.textured)
            expected.push_back(std::string("glColor3d ") + colours[face]);
        for (int k = 0; k < 4; k++) {
            if (c.textured)
                expected.push_back("glTexCoord2i");
            std::string v = "glVertex3f";
            for (int i = 0; i < 3; i++)
                v += std::string(" ") + (faceCorners[face][k][i] < 0 ? "-" : "") + c.half;
            expected.push_back(v);
        }
        if (c.perFace)
            expected.push_back("glEnd");
    }
    if (!c.perFace)
        expected.push_back("glEnd");
    GX42_EXPECT_TRUE(SameCalls(expected, cubeCalls, Phrase("calls.cube-list")));

    // Every frame calls exactly these two lists.
    for (const Call& call : Select(Frame(f.trace, 1), "glCallList"))
        GX42_EXPECT_TRUE(call.args[0] == std::to_string(base) || call.args[0] == std::to_string(base + 1))
            << Phrase("asks.call-lists");
}

INSTANTIATE_TEST_SUITE_P(Programs, ListTest,
                         ::testing::Values(ListCase{3, true, "1", false, false},
                                           ListCase{4, false, "0.25", false, false},
                                           ListCase{5, false, "0.25", false, false},
                                           ListCase{6, false, "0.25", false, false},
                                           ListCase{7, false, "0.25", true, false},
                                           ListCase{8, false, "0.25", true, false},
                                           ListCase{9, false, "0.25", true, true}),
                         [](const auto& i) { return ExoName(i.param.exo); });

namespace {

// With list names already taken before the program asks for its own, the base is not 1; the
// program must draw exactly the same frames.
class ListBaseTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(ListBaseTest, SameFramesWhateverBaseGlGenListsReturns)
{
    const std::string name = ExoName(GetParam());
    GX42_CHECKS(Drawn, "display lists", name);
    const FrameRun plain = TracedRun(name);
    const FrameRun shifted = TracedRun(name, 7);
    GX42_ASSERT_EQ(plain.result.status, 0) << Phrase("asks.ends-0");
    GX42_ASSERT_EQ(shifted.result.status, 0) << Phrase("asks.ends-0");
    const auto plainGen = Select(plain.trace, "glGenLists"), shiftedGen = Select(shifted.trace, "glGenLists");
    GX42_ASSERT_FALSE(plainGen.empty()) << Phrase("asks.gen-lists");
    GX42_ASSERT_FALSE(shiftedGen.empty()) << Phrase("asks.gen-lists");
    GX42_EXPECT_EQ(plainGen[0].args[1], "1") << Phrase("asks.base", {{"base", "1"}});
    GX42_EXPECT_EQ(shiftedGen[0].args[1], "8") << Phrase("asks.base", {{"base", "8"}});
    for (long n : {0L, 40L}) {
        const Image a = plain[n], b = shifted[n];
        GX42_EXPECT_EQ(a.rgb, b.rgb) << Phrase("asks.same-frames", {{"frame", std::to_string(n)}});
        GX42_EXPECT_GT(CountOther(a, {{black, 0}}), 1000) << Phrase("asks.not-empty", {{"frame", std::to_string(n)}});
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramsWithLists, ListBaseTest, ::testing::ValuesIn(Exercises("lists")));
