// The textured programs exo7, exo8 and exo9, seen on screen: the checker and the pictures on
// every face of the three cubes, their orientation, nearest filtering, and the t key.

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

using namespace harness;

namespace {

const double halfSize = lab::half;
// Pixels per world unit one unit in front of the eye: half the window's height over the tangent
// of half the field of view, 240 / tan(22.5 degrees).
const double pixelsPerUnit = lab::height / 2.0 / std::tan(lab::fovy / 2 * M_PI / 180);
// A cube's bounding sphere: half its diagonal.
const double boundingRadius = halfSize * std::sqrt(3.0);

// The point of face f at texture coordinate (s, t).
Vec OnFace(int f, double s, double t)
{
    const double w[4] = {(1 - s) * (1 - t), (1 - s) * t, s * t, s * (1 - t)};
    Vec p{0, 0, 0};
    for (int k = 0; k < 4; k++) {
        p.x += w[k] * faceCorners[f][k][0] * halfSize;
        p.y += w[k] * faceCorners[f][k][1] * halfSize;
        p.z += w[k] * faceCorners[f][k][2] * halfSize;
    }
    return p;
}

// Where the three cubes are on frame n, nothing pressed: the user cube at the origin, cube B
// turning at (2, 0, 0), cube C on its orbit.
std::vector<Mat> Cubes(long n)
{
    return {Identity(), lab::CubeBAt(n), lab::CubeCAt(n)};
}

// A point of a face at texture coordinate (s, t), where frame `frame` shows it.
struct FacePoint {
    long frame;
    int cube, face;
    double s, t;
    Pixel p;
};

std::string Describe(const FacePoint& q)
{
    const char* const cubes[] = {"@cube.user", "@cube.b", "@cube.c"};
    return Phrase("point.face-at", {{"frame", std::to_string(q.frame)}, {"cube", q.cube >= 0 && q.cube < 3 ? cubes[q.cube] : "?"},
                                    {"face", std::to_string(q.face + 1)}, {"s", Num(q.s)}, {"t", Num(q.t)}});
}

// Points of the faces that the eye at (0, 0, 5) sees squarely, away from the edges of their
// cube, from the axes (the row and column through the window's centre) and from the other
// cubes.
std::vector<FacePoint> VisiblePoints(long n, const std::vector<std::pair<double, double>>& st)
{
    const Vec eye{0, 0, 5};
    const Mat view = Translate({0, 0, -5});
    const std::vector<Mat> cubes = Cubes(n);
    std::vector<FacePoint> r;
    for (int c = 0; c < 3; c++)
        for (int f = 0; f < 6; f++) {
            const Vec centre = Apply(cubes[c], OnFace(f, 0.5, 0.5));
            const Vec middle = Apply(cubes[c], {0, 0, 0});
            const Vec normal{centre.x - middle.x, centre.y - middle.y, centre.z - middle.z};
            const Vec toEye{eye.x - centre.x, eye.y - centre.y, eye.z - centre.z};
            const double cosine = (normal.x * toEye.x + normal.y * toEye.y + normal.z * toEye.z) /
                                  (halfSize * std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z));
            if (cosine < 0.3)
                continue;
            for (auto [s, t] : st) {
                const Vec world = Apply(cubes[c], OnFace(f, s, t));
                const Pixel p = Project(view, world);
                if (std::abs(p.x - lab::centreX) < 4 || std::abs(p.y - lab::centreY) < 4)
                    continue;
                bool hidden = false;
                for (int o = 0; o < 3; o++) {
                    if (o == c)
                        continue;
                    const Vec m = Apply(cubes[o], {0, 0, 0});
                    const Pixel q = Project(view, m);
                    const double dist = std::hypot(p.x - q.x, p.y - q.y);
                    hidden = hidden || (dist < boundingRadius * pixelsPerUnit / (5 - m.z) + 3 && m.z > world.z - 0.5);
                }
                if (!hidden)
                    r.push_back({n, c, f, s, t, p});
            }
        }
    return r;
}

// Light times texel: with a white light the lit colour is a grey k, so the pixel is k times the
// texel, for one k per pixel. The probe records k times the texel as the expected colour.
::testing::AssertionResult ProbeModulated(const Image& im, Pixel at, const unsigned char* t,
                                          const std::string& what)
{
    const Rgb p = im.At(at.x, at.y);
    ProbeRecord r;
    r.image = im.path;
    r.x = at.x;
    r.y = at.y;
    r.observed = p;
    r.what = Phrase("point.texel", {{"at", what}, {"texel", Str({t[0], t[1], t[2]})}});
    const double tr = t[0], tg = t[1], tb = t[2];
    const double largest = std::max(tr, std::max(tg, tb));
    if (largest < 30) {
        r.expected = {black};
        r.tolerance = 12;
        r.passed = std::max(p.r, std::max(p.g, p.b)) <= 12;
        return RecordProbe(std::move(r));
    }
    const double k = (p.r * tr + p.g * tg + p.b * tb) / (tr * tr + tg * tg + tb * tb);
    const double shown = std::clamp(k, 0.12, 1.1);
    const double tol = 5 + 0.08 * shown * largest;
    r.expected = {{static_cast<int>(std::lround(shown * tr)), static_cast<int>(std::lround(shown * tg)),
                   static_cast<int>(std::lround(shown * tb))}};
    r.tolerance = static_cast<int>(tol);
    r.passed = k >= 0.12 && k <= 1.1 && std::abs(p.r - k * tr) <= tol && std::abs(p.g - k * tg) <= tol &&
               std::abs(p.b - k * tb) <= tol;
    return RecordProbe(std::move(r));
}

// A texel whose neighbours look alike: a probe there does not depend on the last texel.
bool Flat(const Decoded& d, int row, int column)
{
    const unsigned char* c = &d.pixels[(row * 256 + column) * 3];
    for (int dr = -4; dr <= 4; dr++)
        for (int dc = -4; dc <= 4; dc++) {
            const int r = std::clamp(row + dr, 0, 255), k = std::clamp(column + dc, 0, 255);
            const unsigned char* v = &d.pixels[(r * 256 + k) * 3];
            for (int i = 0; i < 3; i++)
                if (std::abs(v[i] - c[i]) > 20)
                    return false;
        }
    return true;
}

// Set-up: the points reach every face and every cube, and are many.
::testing::AssertionResult CoverEveryFace(const std::vector<FacePoint>& points, size_t minimum)
{
    std::set<int> faces, cubes;
    for (const FacePoint& q : points) {
        faces.insert(q.face);
        cubes.insert(q.cube);
    }
    if (faces.size() == 6 && cubes.size() == 3 && points.size() > minimum)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "set-up: the points reach " << faces.size() << " faces of "
                                         << cubes.size() << " cubes at " << points.size()
                                         << " places; every face and cube, and more than " << minimum
                                         << " places, are needed";
}

// The frames a run saved, each read once as the points come to it in order.
class SavedFrames {
public:
    explicit SavedFrames(std::string dir) : dir_(std::move(dir)) {}
    const Image& operator[](long n)
    {
        if (n != loaded_) {
            image_ = LoadFrame(dir_, n);
            loaded_ = n;
        }
        return image_;
    }

private:
    std::string dir_;
    long loaded_ = -1;
    Image image_;
};

// Frames at which, between them, every face of the tumbling cube C comes round to the eye
// (its -Y face only after 18000 frames).
const std::vector<std::string> tumbleFrames = {"0",    "700",  "1400", "2100", "2800",  "3500",
                                               "4200", "4900", "5600", "6300", "18600", "19200"};

}  // namespace

// ---- The checker -------------------------------------------------------------------------

TEST(Checker, BlackSquaresAtTheFirstAndThirdCornerOfEveryFace)
{
    GX42_CHECKS(Seen, "checker texture", "exo7");
    std::vector<FacePoint> points;
    for (const std::string& n : tumbleFrames)
        for (const FacePoint& q : VisiblePoints(std::stol(n), {{0.25, 0.25}, {0.25, 0.75}, {0.75, 0.25}, {0.75, 0.75}}))
            points.push_back(q);
    GX42_ASSERT_TRUE(CoverEveryFace(points, 100));

    Options o;
    o.dir = MakeTempDir();
    o.frames = tumbleFrames;
    o.exitAfter = 19201;
    const Result r = RunProgram("exo7", o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    SavedFrames frames(o.dir);
    for (const FacePoint& q : points) {
        const Image& im = frames[q.frame];
        // Black at texture coordinates (0, 0) and (1, 1); at the others, lit.
        if ((q.s < 0.5) == (q.t < 0.5))
            GX42_EXPECT_TRUE(ProbePixel(im, q.p, black, 4, Phrase("point.black-square", {{"at", Describe(q)}})));
        else
            GX42_EXPECT_TRUE(ProbePixelNoneOf(im, q.p, {black}, 4, Phrase("point.white-square", {{"at", Describe(q)}})));
    }
}

TEST(Checker, SharpUpCloseAndFarAway)
{
    GX42_CHECKS(Seen, "checker texture", "exo7");
    Session s("exo7");
    s.Key("z", 12);  // the eye at z = 1.4, 1.15 in front of the user cube's face
    // The light as the program has it: a texel is black or white, and the light gives every
    // surface at least 0.2 of the material's red (51), so a red between black and that is
    // a blend of two texels.
    auto Blended = [](const Image& im) {
        int n = 0;
        for (int y = 0; y < im.h; y++)
            for (int x = 0; x < im.w; x++)
                n += im.At(x, y).r > 8 && im.At(x, y).r < 46;
        return n;
    };
    // The walking keys bring the eye there; their own checks say whether they walk right, so
    // a view they did not bring is skipped here, not failed.
    Image im = s.Grab();
    if (im.w * im.h - Count(im, black, 8) < 20000)
        GTEST_SKIP() << Phrase("skip.needs-near");
    GX42_EXPECT_EQ(Blended(im), 0) << Phrase("asks.sharp-near");
    GX42_EXPECT_GT(Count(im, black, 0), 20000) << Phrase("asks.black-near");
    s.Key("s", 112);  // 30 away
    im = s.Grab();
    if (im.w * im.h - Count(im, black, 8) < 10)
        GTEST_SKIP() << Phrase("skip.needs-far");
    GX42_EXPECT_EQ(Blended(im), 0) << Phrase("asks.sharp-far");
}

// ---- The t key ---------------------------------------------------------------------------

struct TextureKeyCase {
    int exo;
    double g, b;  // the material's green and blue over its red, which is 1
};

class TextureKeyTest : public ::testing::TestWithParam<TextureKeyCase> {};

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

// ---- The pictures ------------------------------------------------------------------------

class PictureTest : public ::testing::TestWithParam<int> {};

TEST_P(PictureTest, EachFaceShowsItsPictureTheRightWayRound)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "pictures on the faces", ExoName(exo));
    Options o = WithPictures();
    o.frames = tumbleFrames;
    o.exitAfter = 19201;
    std::vector<Decoded> pictures;
    for (int k = 1; k <= 6; k++) {
        const std::string name = Has(exo, "faces") ? "face" + std::to_string(k) + ".jpg" : std::string("texture.jpg");
        pictures.push_back(DecodeJpeg(ReadFile(o.dir + "/" + name)));
        GX42_ASSERT_TRUE(pictures.back().w == 256 && pictures.back().h == 256 && pictures.back().components == 3)
            << "set-up: " << name << " must be a 256 x 256 colour picture";
    }
    std::vector<std::pair<double, double>> st;
    for (double s : {0.06, 0.3, 0.5, 0.7, 0.94})
        for (double t : {0.06, 0.3, 0.5, 0.7, 0.94})
            st.push_back({s, t});
    // The points to probe, on flat parts of the pictures.
    std::vector<FacePoint> points;
    std::set<int> marks;
    for (const std::string& n : tumbleFrames)
        for (const FacePoint& q : VisiblePoints(std::stol(n), st)) {
            // Row 0, the picture's top, lies along t = 0; column 0, its left edge, along s = 0.
            if (!Flat(pictures[q.face], static_cast<int>(q.t * 256), static_cast<int>(q.s * 256)))
                continue;
            points.push_back(q);
            if (q.s < 0.1 && q.t < 0.1)
                marks.insert(q.face);
        }
    GX42_ASSERT_TRUE(CoverEveryFace(points, 200));
    // The mark of each picture's top-left corner is probed where (0, 0) lies, on face 1 at
    // corner (0.25, 0.25, 0.25) among others.
    GX42_ASSERT_TRUE(marks.count(0)) << "set-up: face 1's top-left corner must be probed";
    GX42_ASSERT_GE(marks.size(), 4u) << "set-up: the top-left corners of four faces must be probed";

    const Result r = RunProgram(ExoName(exo), o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    SavedFrames frames(o.dir);
    for (const FacePoint& q : points) {
        const Image& im = frames[q.frame];
        const int row = static_cast<int>(q.t * 256), column = static_cast<int>(q.s * 256);
        GX42_EXPECT_TRUE(ProbeModulated(im, q.p, &pictures[q.face].pixels[(row * 256 + column) * 3], Describe(q)))
            << TexelSeen(ExoName(exo), q.face, pictures, row, column, im, q.p);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, PictureTest, ::testing::ValuesIn(Exercises("jpeg")),
                         [](const auto& i) { return ExoName(i.param); });

// Each face of exo9's cube list binds its own texture; the frame adds two binds that the list
// overrides.
TEST(PerFace, ListBindsBeforeEveryFaceAndFrameBindsTwice)
{
    GX42_CHECKS(Drawn, "pictures on the faces", "exo9");
    Options o = WithPictures();
    o.trace = true;
    o.exitAfter = 3;
    GX42_ASSERT_EQ(RunProgram("exo9", o).status, 0) << Phrase("asks.ends-0");
    const std::vector<Call> t = ReadTrace(o.dir + "/trace.log");
    const auto gen = Select(t, "glGenTextures");
    GX42_ASSERT_EQ(gen.size(), 1u) << Phrase("asks.gen-textures");
    GX42_ASSERT_EQ(gen[0].args.size(), 7u) << Phrase("asks.gen-textures");
    const std::vector<std::string> names(gen[0].args.begin() + 1, gen[0].args.end());
    const auto lists = Select(t, "glGenLists");
    GX42_ASSERT_FALSE(lists.empty()) << Phrase("asks.gen-lists");
    const unsigned axes = std::stoul(lists[0].args[1]);

    // Every list but the axis list, with the calls that are not coordinates or vertices.
    std::vector<std::string> compiled;
    for (const auto& [list, calls] : ListContents(t)) {
        if (list == axes)
            continue;
        for (const Call& c : calls)
            if (c.name != "glTexCoord2i" && c.name != "glVertex3f")
                compiled.push_back(c.name + (c.name == "glBindTexture" ? " " + c.args[1] : ""));
    }
    std::vector<std::string> expected;
    for (const std::string& n : names)
        expected.insert(expected.end(), {"glBindTexture " + n, "glBegin", "glEnd"});
    GX42_EXPECT_TRUE(SameCalls(expected, compiled, Phrase("calls.binds")));

    // In the frame: bind name[0] before cube B's translation, name[5] before cube C's orbit.
    const std::vector<Call> f = Frame(t, 1);
    std::vector<std::string> binds;
    for (size_t i = 0; i + 1 < f.size(); i++)
        if (f[i].name == "glBindTexture")
            binds.push_back("glBindTexture " + f[i].args[1] + ", " + f[i + 1].name +
                            (f[i + 1].args.empty() ? "" : " " + f[i + 1].args[0]));
    GX42_EXPECT_TRUE(SameCalls({"glBindTexture " + names[0] + ", glTranslated 2",
                           "glBindTexture " + names[5] + ", glRotated 0.029999999999999999"},
                          binds, Phrase("calls.frame-binds")));
}
