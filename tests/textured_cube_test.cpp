// The textured cube's calls: coordinates before every vertex, no colour. The checks of "textured cube".

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "jpegfiles.h"
#include "lab.h"

using namespace harness;

namespace {

// The textured cube of exo7 and exo8: texture coordinates instead of colours, the same four on
// every face, each given before its vertex.
class TexturedCubeTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(TexturedCubeTest, CoordinatesBeforeEveryVertexAndNoColour)
{
    const std::string name = ExoName(GetParam());
    GX42_CHECKS(Drawn, "textured cube", name);
    const FrameRun f = TracedRun(name);
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const std::vector<Call>& t = f.trace;
    // The cube list, compiled second, after the axes.
    const auto compiled = Select(t, "glNewList");
    GX42_ASSERT_GE(compiled.size(), 2u) << Phrase("asks.cube-list-second");
    const auto lists = ListContents(t);
    std::vector<std::string> cube;
    for (const Call& c : lists.at(std::stoul(compiled[1].args[0])))
        cube.push_back(c.name + (c.args.empty() ? "" : " " + c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "")));
    GX42_ASSERT_EQ(cube.size(), 2u + 48u) << Phrase("asks.textured-cube");
    GX42_EXPECT_EQ(cube.front(), "glBegin " + Enum("GL_QUADS")) << Phrase("asks.textured-cube");
    GX42_EXPECT_EQ(cube.back(), "glEnd") << Phrase("asks.textured-cube");
    const char* st[4] = {"glTexCoord2i 0 0", "glTexCoord2i 0 1", "glTexCoord2i 1 1", "glTexCoord2i 1 0"};
    for (int v = 0; v < 24; v++) {
        GX42_EXPECT_EQ(cube[1 + 2 * v], st[v % 4]) << Phrase("asks.tex-coord", {{"n", std::to_string(v + 1)}, {"st", std::string(st[v % 4]).substr(13)}});
        GX42_EXPECT_EQ(cube[2 + 2 * v].substr(0, 10), "glVertex3f") << Phrase("asks.textured-cube");
    }
}

INSTANTIATE_TEST_SUITE_P(TexturedCube, TexturedCubeTest, ::testing::ValuesIn(lab::ExercisesWith("texture", "faces")),
                         [](const auto& i) { return ExoName(i.param); });
