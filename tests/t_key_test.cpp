// The t key: texturing switched, capital T doing nothing. The checks of "t key".

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "jpegfiles.h"
#include "textured.h"

using namespace harness;

namespace {

struct TextureKeyCase {
    int exo;
    double g, b;  // the material's green and blue over its red, which is 1
};

class TextureKeyTest : public ::testing::TestWithParam<TextureKeyCase> {};

}  // namespace

// With the light as the program has it: untextured, every pixel of the user cube's front face
// is the material's colour times the light (0.2 for the ambient alone, more where the light
// reaches, the red clamped first); textured, many are not (the checker's black squares, the
// picture's colours). Costs one run and four frames, 1 to 2 s.
TEST_P(TextureKeyTest, TSwitchesTexturingAndCapitalTDoesNothing)
{
    const TextureKeyCase c = GetParam();
    GX42_CHECKS(Seen, "t key", ExoName(c.exo));
    Session s(ExoName(c.exo), WithPictures());
    const Mat view = Translate({0, 0, -5});
    // Points of the user cube's front face, away from its edges.
    std::vector<Pixel> face;
    for (double u = 0.08; u < 0.93; u += 0.04)
        for (double v = 0.08; v < 0.93; v += 0.04)
            face.push_back(Project(view, OnFace(1, u, v)));
    auto Material = [&](Rgb p) {
        if (p.r < 44)
            return false;
        if (p.r >= 254)  // clamped: green and blue keep the material's ratio
            return c.b == 0 || std::abs(p.g * c.b - p.b * c.g) <= 6 * c.b;
        return std::abs(p.g - c.g * p.r) <= 6 && std::abs(p.b - c.b * p.r) <= 6;
    };
    auto Other = [&](const Image& im) {
        int n = 0;
        for (const Pixel& p : face)
            n += !Material(im.At(p.x, p.y));
        return n;
    };
    const int points = static_cast<int>(face.size());
    // Recorded as a look at the face's first point that differs (or its middle), for the
    // report to show.
    auto Judge = [&](const Image& im, const std::string& what, bool textured) {
        const int n = Other(im);
        Pixel at = Project(view, OnFace(1, 0.5, 0.5));
        for (const Pixel& p : face)
            if (!Material(im.At(p.x, p.y))) {
                at = p;
                break;
            }
        ProbeRecord r;
        r.image = im.path;
        r.x = at.x;
        r.y = at.y;
        r.observed = im.At(at.x, at.y);
        // Textured, the face must not show the material's own colour at any brightness: the
        // colour refused is the material at the brightness of the point shown.
        const int red = textured ? r.observed.r : 255;
        r.expected = {{red, static_cast<int>(std::lround(red * c.g)), static_cast<int>(std::lround(red * c.b))}};
        r.absent = textured;
        r.tolerance = 6;
        r.what = Phrase("point.material", {{"when", what}, {"n", std::to_string(n)}, {"all", std::to_string(points)}});
        r.passed = textured ? n > points / 10 : n == 0;
        return RecordProbe(r);
    };
    auto Textured = [&](const Image& im, const std::string& what) { return Judge(im, what, true); };
    auto Plain = [&](const Image& im, const std::string& what) { return Judge(im, what, false); };
    GX42_EXPECT_TRUE(Textured(s.Grab(), "@when.textured-start"));
    s.Key("t");
    GX42_EXPECT_TRUE(Plain(s.Grab(), "@when.t-off"));
    s.Key("T");
    GX42_EXPECT_TRUE(Plain(s.Grab(), "@when.capital-t"));
    s.Key("t");
    GX42_EXPECT_TRUE(Textured(s.Grab(), "@when.t-on"));
}

INSTANTIATE_TEST_SUITE_P(Programs, TextureKeyTest,
                         ::testing::Values(TextureKeyCase{7, 0.5, 0.8}, TextureKeyCase{8, 1, 1},
                                           TextureKeyCase{9, 1, 1}),
                         [](const auto& i) { return ExoName(i.param.exo); });
