// What a user sees the controls do, and the animated scene at far frames, in the programs'
// own state (the light and texturing as each program starts them). A frame is checked against
// silhouettes computed from the lab's geometry: the thing a control moves must cover its
// predicted outline, and every pixel away from all the outlines must stay black, so a wrong
// direction, axis or amount shows, and so does anything else that moves (cube B following
// the user cube). Where a check does not judge a part of the scene it leaves room for it
// whatever that part does: the axes, cube B's turn, cube C's place on its circle. So a
// mistake in the animation or the axes does not fail a check of the controls.

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

namespace {

const double half = lab::half;  // the cubes' half-size from exo3 on

struct P2 {
    double x, y;  // window coordinates, from the top-left corner, pixel (i, j) covering [i, i+1)
};

// Where the point p of the model `mv` shows in a w x h window, or false when it lies behind
// the near plane.
bool ToWindow(const Mat& mv, Vec p, int w, int h, P2* out)
{
    const Vec e = Apply(mv, p);
    if (e.z > -1.0001)
        return false;
    const double f = 1 / std::tan(22.5 * M_PI / 180);
    const double nx = f * h / w * e.x / -e.z, ny = f * e.y / -e.z;
    *out = {(nx + 1) / 2 * w, h - (ny + 1) / 2 * h};
    return true;
}

double Cross(P2 o, P2 a, P2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// A convex outline, counter-clockwise in window coordinates as the hull makes it.
using Outline = std::vector<P2>;

Outline Hull(std::vector<P2> p)
{
    std::sort(p.begin(), p.end(), [](P2 a, P2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    Outline h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); i++) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0)
            k--;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; i--) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            k--;
        h[k++] = p[i - 1];
    }
    h.resize(k > 0 ? k - 1 : 0);
    return h;
}

double SegmentDistance(P2 p, P2 a, P2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
    const double t = l == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// How far p lies inside the outline (negative: outside).
double Inside(const Outline& o, P2 p)
{
    if (o.size() < 3)
        return -1e9;
    bool in = true;
    double d = 1e9;
    for (size_t i = 0; i < o.size(); i++) {
        const P2 a = o[i], b = o[(i + 1) % o.size()];
        in = in && Cross(a, b, p) >= 0;
        d = std::min(d, SegmentDistance(p, a, b));
    }
    return in ? d : -d;
}

// The outline of the box of half-size h about the origin of `model`, seen through `view`;
// empty when part of it lies behind the near plane.
Outline BoxOutline(const Mat& view, const Mat& model, double h, int w, int hh)
{
    std::vector<P2> p;
    const Mat mv = Mul(view, model);
    for (int i = 0; i < 8; i++) {
        P2 q;
        if (!ToWindow(mv, {i & 1 ? h : -h, i & 2 ? h : -h, i & 4 ? h : -h}, w, hh, &q))
            return {};
        p.push_back(q);
    }
    return Hull(p);
}

// What a frame must show: cubes whose outline it must fill, and room left for parts of the
// scene the check does not judge; everywhere else, black.
struct Layout {
    Mat view;
    struct Cube {
        std::string name;
        Mat model;
    };
    std::vector<Cube> cubes;      // each must fill its outline
    std::vector<Outline> room;    // may show anything there
    double axes = 5;              // the axes' half-length, left room for; 0: no room
};

// The room cube B needs at (2, 0, 0) whatever its turn, and cube C anywhere on its circle.
void RoomForCubesBAndC(Layout& l, int w, int h)
{
    l.room.push_back(BoxOutline(l.view, Translate(lab::cubeB), half * std::sqrt(2.0) + 0.01, w, h));
    for (int a = 0; a < 360; a += 3) {
        const Mat c = Mul(Rotate(a, lab::orbitAxis), Translate(lab::cubeCStart));
        l.room.push_back(BoxOutline(l.view, c, half * std::sqrt(3.0) + 0.01, w, h));
    }
}

bool Dark(Rgb c)
{
    return std::max({c.r, c.g, c.b}) <= 8;
}

// The layout's axes in the window, each cut where it passes behind the near plane.
std::vector<std::pair<P2, P2>> AxisSegments(const Layout& l, int w, int h)
{
    std::vector<std::pair<P2, P2>> axes;
    if (l.axes > 0)
        for (int k = 0; k < 3; k++) {
            Vec a{0, 0, 0}, b{0, 0, 0};
            (&a.x)[k] = -l.axes;
            (&b.x)[k] = l.axes;
            const Vec ea = Apply(l.view, a), eb = Apply(l.view, b);
            const double za = ea.z, zb = eb.z, cut = -1.01;
            if (za > cut && zb > cut)
                continue;
            double ta = 0, tb = 1;
            if (za > cut)
                ta = (cut - za) / (zb - za);
            if (zb > cut)
                tb = (cut - za) / (zb - za);
            auto At = [&](double t) { return Vec{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)}; };
            P2 pa, pb;
            if (ToWindow(l.view, At(ta), w, h, &pa) && ToWindow(l.view, At(tb), w, h, &pb))
                axes.push_back({pa, pb});
        }
    return axes;
}

// A probe of pixel (x, y) of `im` against black, within 8 levels: black must be there, or with
// `absent` must not.
ProbeRecord BlackProbe(const Image& im, int x, int y, bool absent, const std::string& what)
{
    ProbeRecord r;
    r.image = im.path;
    r.x = x;
    r.y = y;
    r.absent = absent;
    r.expected = {black};
    r.tolerance = 8;
    r.what = what;
    return r;
}

// Where a frame of the layout may show something: each outline and axis with its margin, marked
// over the pixels of its bounding box only.
std::vector<char> Room(const Layout& l, const std::vector<Outline>& cubes, int w, int h)
{
    std::vector<char> room(static_cast<size_t>(w) * h, 0);
    auto Mark = [&](const Outline& o) {
        if (o.empty())
            return;
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (const P2& q : o) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        for (int y = std::max(0, static_cast<int>(y0) - 4); y < std::min(h, static_cast<int>(y1) + 5); y++)
            for (int x = std::max(0, static_cast<int>(x0) - 4); x < std::min(w, static_cast<int>(x1) + 5); x++)
                if (!room[y * w + x] && Inside(o, {x + 0.5, y + 0.5}) > -3)
                    room[y * w + x] = 1;
    };
    for (const Outline& o : cubes)
        Mark(o);
    for (const Outline& o : l.room)
        Mark(o);
    for (const auto& [a, b] : AxisSegments(l, w, h)) {
        const int x0 = static_cast<int>(std::min(a.x, b.x)) - 4, x1 = static_cast<int>(std::max(a.x, b.x)) + 5;
        const int y0 = static_cast<int>(std::min(a.y, b.y)) - 4, y1 = static_cast<int>(std::max(a.y, b.y)) + 5;
        for (int y = std::max(0, y0); y < std::min(h, y1); y++)
            for (int x = std::max(0, x0); x < std::min(w, x1); x++)
                if (!room[y * w + x] && SegmentDistance({x + 0.5, y + 0.5}, a, b) < 3)
                    room[y * w + x] = 1;
    }
    return room;
}

// The frame against the layout. Each cube must show (not black) over at least `fill` of its
// outline, 2 pixels in from its edge; every pixel 3 or more pixels away from all outlines and
// axes must be black. Returns the part of each outline that shows (the first cube's in
// *shownPart); with `fill` 0 that is only measured. Given `agrees`, it checks nothing and
// says there whether the frame fits the layout: for a check's set-up.
void ExpectLayout(const Image& im, const Layout& l, const std::string& what, double fill = 0.25,
                  double* shownPart = nullptr, bool* agrees = nullptr)
{
    const int w = im.w, h = im.h;
    std::vector<Outline> cubes;
    for (const auto& c : l.cubes) {
        cubes.push_back(BoxOutline(l.view, c.model, half, w, h));
        GX42_ASSERT_FALSE(cubes.back().empty()) << "set-up: " << c.name << " lies behind the eye in " << what;
    }
    const std::vector<char> room = Room(l, cubes, w, h);
    std::vector<int> shown(cubes.size(), 0), inner(cubes.size(), 0);
    for (size_t k = 0; k < cubes.size(); k++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (room[y * w + x] && Inside(cubes[k], {x + 0.5, y + 0.5}) >= 2) {
                    inner[k]++;
                    shown[k] += !Dark(im.At(x, y));
                }
    int stray = 0, placed = 0;
    P2 first{-1, -1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool dark = Dark(im.At(x, y));
            placed += room[y * w + x] && !dark;
            if (!room[y * w + x] && !dark && stray++ == 0)
                first = {x + 0.5, y + 0.5};
        }
    // Where the user cube need not show (a textured cube may be black where the eye looks),
    // the frame must still show something where the layout puts the scene: a view turned or
    // moved away shows nothing at all, and nothing out of place either.
    if (fill == 0) {
        ProbeRecord r = BlackProbe(im, w / 2, h / 2, true,
                                   Phrase("point.scene-placed", {{"what", what}, {"n", std::to_string(placed)}}));
        r.observed = im.At(r.x, r.y);
        r.passed = placed >= 200;
        if (agrees)
            *agrees = *agrees && r.passed;
        else
            GX42_EXPECT_TRUE(RecordProbe(r));
    }
    for (size_t k = 0; k < cubes.size(); k++) {
        GX42_ASSERT_GT(inner[k], 20) << "set-up: " << l.cubes[k].name << " too small to see in " << what;
        double cx = 0, cy = 0;
        for (const P2& q : cubes[k]) {
            cx += q.x / cubes[k].size();
            cy += q.y / cubes[k].size();
        }
        ProbeRecord r = BlackProbe(im, static_cast<int>(cx), static_cast<int>(cy), true,
                                   Phrase("point.cube-fills", {{"what", what},
                                                               {"cube", l.cubes[k].name},
                                                               {"shown", std::to_string(shown[k])},
                                                               {"inner", std::to_string(inner[k])}}));
        r.observed = im.At(std::clamp(r.x, 0, w - 1), std::clamp(r.y, 0, h - 1));
        r.passed = shown[k] >= fill * inner[k];
        if (shownPart && k == 0)
            *shownPart = static_cast<double>(shown[k]) / inner[k];
        if (agrees)
            *agrees = r.passed;
        else if (fill > 0) {
            GX42_EXPECT_TRUE(RecordProbe(r));
        }
    }
    ProbeRecord r = BlackProbe(im, static_cast<int>(first.x), static_cast<int>(first.y), false,
                               Phrase("point.black-elsewhere", {{"what", what}, {"n", std::to_string(stray)}}));
    r.observed = stray ? im.At(r.x, r.y) : black;
    r.passed = stray == 0;
    if (agrees)
        *agrees = *agrees && r.passed;
    else
        GX42_EXPECT_TRUE(RecordProbe(r));
}

// The eye and user cube as the controls set them (the programs' own names).
struct State {
    double phi = 0, theta = 0, px = 0, py = 0, pz = 5;
    double cubepx = 0, cubepy = 0, cubepz = 0, cuberot = 0;
};

Mat View(const State& s)
{
    return Mul(Mul(Rotate(s.phi, {1, 0, 0}), Rotate(s.theta, {0, 1, 0})), Translate({-s.px, -s.py, -s.pz}));
}

Layout Controlled(const State& s, int w, int h)
{
    Layout l;
    l.view = View(s);
    l.cubes.push_back(
        {"@cube.user", Mul(Translate({s.cubepx, s.cubepy, s.cubepz}), Rotate(s.cuberot, {0, 1, 0}))});
    RoomForCubesBAndC(l, w, h);
    return l;
}

// Where a check looks: after which keys, with the eye and the user cube where they put them.
std::string Describe(const State& s, const std::string& keys)
{
    return Phrase("where.state", {{"keys", keys}, {"px", Num(s.px)}, {"py", Num(s.py)}, {"pz", Num(s.pz)}, {"phi", Num(s.phi)},
                                  {"theta", Num(s.theta)}, {"cx", Num(s.cubepx)}, {"cy", Num(s.cubepy)},
                                  {"cz", Num(s.cubepz)}, {"rot", Num(s.cuberot)}});
}

// One step of a control test: the keys pressed, and the state they lead to.
struct Step {
    const char* key;
    int times;
    State then;
};

// In exo7 to exo9 the cube is textured, and a texture may be black where the eye looks: there
// the frame cannot tell the cube from the background. So each frame is only held to show
// nothing away from the cubes, and the user cube must show over a quarter of its outline in
// most of them, not in each.
void Drive(Session& s, int exo, const std::vector<Step>& steps)
{
    int seen = 0;
    for (const Step& st : steps) {
        s.Key(st.key, st.times);
        const Image im = s.Grab();
        double part = 0;
        ExpectLayout(im, Controlled(st.then, im.w, im.h),
                     Describe(st.then, Phrase("keys.times", {{"n", std::to_string(st.times)}, {"key", KeyInWords(st.key)}})),
                     Has(exo, "texture") ? 0 : 0.25, &part);
        seen += part >= 0.25;
    }
    GX42_EXPECT_GE(2 * seen, static_cast<int>(steps.size()))
        << Phrase("asks.cube-quarter", {{"seen", std::to_string(seen)}, {"n", std::to_string(steps.size())}});
}

State Eye(double px, double py, double pz)
{
    State s;
    s.px = px;
    s.py = py;
    s.pz = pz;
    return s;
}

State Cube(double x, double y, double z, double rot = 0)
{
    State s;
    s.cubepx = x;
    s.cubepy = y;
    s.cubepz = z;
    s.cuberot = rot;
    return s;
}

class ControlsTest : public ::testing::TestWithParam<int> {};

}  // namespace

// ---- The controls ------------------------------------------------------------------------

// Each movement key, five or ten times (1.5 or 3 units, far beyond the outlines' margins),
// one way then the other: the scene grows, shrinks and slides as the eye walks; the capitals
// do nothing; turned by the pointer, z and d walk along and across the heading.
// Costs one run and sixteen frames, 2 to 4 s.
TEST_P(ControlsTest, EachWalkingKeyMovesTheEyeItsWayByItsStep)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "walking eye", ExoName(exo));
    Session s(ExoName(exo), WithPictures());
    const Image im = s.Grab();
    ExpectLayout(im, Controlled(State{}, im.w, im.h), Describe(State{}, "@keys.none"), 0);
    Drive(s, exo, {
                 {"z", 5, Eye(0, 0, 3.5)},
                 {"s", 10, Eye(0, 0, 6.5)},
                 {"q", 5, Eye(-1.5, 0, 6.5)},
                 {"d", 10, Eye(1.5, 0, 6.5)},
                 {"plus", 5, Eye(1.5, 1.5, 6.5)},
                 {"minus", 10, Eye(1.5, -1.5, 6.5)},
                 {"q", 5, Eye(0, -1.5, 6.5)},
                 {"plus", 5, Eye(0, 0, 6.5)},
                 // Capitals do nothing: with Caps Lock on, the eye stays.
                 {"Z", 5, Eye(0, 0, 6.5)},
                 {"Q", 5, Eye(0, 0, 6.5)},
                 {"S", 5, Eye(0, 0, 6.5)},
                 {"D", 5, Eye(0, 0, 6.5)},
             });

    // Along the heading: turned 18 degrees right (64 pixels of the pointer), z walks along
    // (sin, 0, -cos) of it and d across. The turn is the pointer's, checked on its own: when
    // the frame does not show it, walking along a heading cannot be seen here. 64 x 90 / 320
    // is whole, so a pointer step computed in integers turns the same: its fault is the
    // pointer's alone.
    s.PointerTo(lab::centreX, lab::centreY);
    s.PointerTo(lab::centreX + 64, lab::centreY);
    State turned = Eye(0, 0, 6.5);
    turned.theta = 18;
    {
        const Image t = s.Grab();
        bool agrees = true;
        // The user cube must show where the turn puts it: a view turned elsewhere may show
        // nothing at all, and nothing out of place.
        ExpectLayout(t, Controlled(turned, t.w, t.h), "", 0.1, nullptr, &agrees);
        if (!agrees)
            GTEST_SKIP() << Phrase("skip.needs-pointer-turn-18");
    }
    const double a = 18.0 / 360 * lab::twoPi;
    State forward = turned, across = turned;
    forward.px += 5 * lab::walk * std::sin(a);
    forward.pz -= 5 * lab::walk * std::cos(a);
    across.px = forward.px + 2 * lab::walk * std::cos(a);
    across.pz = forward.pz + 2 * lab::walk * std::sin(a);
    Drive(s, exo, {{"z", 5, forward}, {"d", 2, across}});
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

// Each special key ten times (1 unit, or 30 degrees for six turns) one way then the other; the
// cube turns about its own centre wherever it is, seen from the side where a turn one way and
// the other differ. Cube B and cube C stay where they are: only room for them is left, at
// their own places. Costs one run and twelve frames, 3 to 5 s.
TEST_P(ControlsTest, EachCubeKeyMovesOrTurnsTheUserCubeAlone)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "cube keys", ExoName(exo));
    // Set-up: a turn of 30 degrees one way and the other look different, for the cube brought
    // near the eye and to its left, where the eye sees it at an angle.
    {
        const Mat v = View(State{});
        const Outline a = BoxOutline(v, Mul(Translate({-0.6, 0, 3}), Rotate(30, {0, 1, 0})), half, lab::width, lab::height);
        const Outline b = BoxOutline(v, Mul(Translate({-0.6, 0, 3}), Rotate(-30, {0, 1, 0})), half, lab::width, lab::height);
        int differ = 0;
        for (int y = 0; y < lab::height; y++)
            for (int x = 0; x < lab::width; x++) {
                const double da = Inside(a, {x + 0.5, y + 0.5}), db = Inside(b, {x + 0.5, y + 0.5});
                differ += (da > 3 && db < -3) || (db > 3 && da < -3);
            }
        GX42_ASSERT_GT(differ, 400) << "set-up: turns of +30 and -30 degrees must look different";
    }
    Session s(ExoName(exo), WithPictures());
    Drive(s, exo, {
                 {"Right", 10, Cube(1, 0, 0)},
                 {"Left", 20, Cube(-1, 0, 0)},
                 {"Up", 10, Cube(-1, 0, -1)},
                 {"Down", 20, Cube(-1, 0, 1)},
                 {"Up", 10, Cube(-1, 0, 0)},
                 {"Prior", 10, Cube(-1, 1, 0)},
                 {"Next", 20, Cube(-1, -1, 0)},
                 {"Prior", 10, Cube(-1, 0, 0)},
                 {"Right", 4, Cube(-0.6, 0, 0)},
                 {"Down", 30, Cube(-0.6, 0, 3)},
                 {"Home", 6, Cube(-0.6, 0, 3, 30)},
                 {"End", 12, Cube(-0.6, 0, 3, -30)},
             });
}

INSTANTIATE_TEST_SUITE_P(Interactive, ControlsTest, ::testing::ValuesIn(Exercises("input")),
                         [](const auto& i) { return ExoName(i.param); });

namespace {

// The three cubes of frame n: cube A (exo4) or the user cube, untouched, at the origin; cube B
// turning at (2, 0, 0); cube C on its circle, tumbling.
std::vector<Layout::Cube> CubesAt(int exo, long frame)
{
    const double n = static_cast<double>(frame);
    const bool a = !Has(exo, "input");
    return {{a ? "@cube.a" : "@cube.user", a ? Rotate(n * lab::cubeARate, {0, 1, 0}) : Identity()},
            {"@cube.b", lab::CubeBAt(frame)},
            {"@cube.c", lab::CubeCAt(frame)}};
}

Mat EyeOf(int exo)
{
    return Has(exo, "input") ? Translate({-lab::eye.x, -lab::eye.y, -lab::eye.z}) : FixedEye();
}

// The face colours of the coloured cube, in the face table's order +X, +Z, -X, -Z, +Y, -Y.
const Rgb faceColour[6] = {red, green, blue, yellow, cyan, magenta};

// A face of a cube as the eye sees it: its corners in eye coordinates and in the window.
struct SeenFace {
    Vec corner[4];
    Outline outline;  // empty when part of it lies behind the near plane
};

// Every face of the layout's cubes in drawing order: cube by cube, each in the face table's.
std::vector<SeenFace> SeenFaces(const Layout& l, int w, int h)
{
    std::vector<SeenFace> r;
    for (const auto& c : l.cubes) {
        const Mat mv = Mul(l.view, c.model);
        for (int f = 0; f < 6; f++) {
            SeenFace s;
            std::vector<P2> p;
            for (int v = 0; v < 4; v++) {
                const Vec m{faceCorners[f][v][0] * half, faceCorners[f][v][1] * half, faceCorners[f][v][2] * half};
                s.corner[v] = Apply(mv, m);
                P2 q;
                if (ToWindow(mv, m, w, h, &q))
                    p.push_back(q);
            }
            if (p.size() == 4)
                s.outline = Hull(p);
            r.push_back(s);
        }
    }
    return r;
}

// How far down the eye's ray through the window point p the face's plane lies, or -1 when
// the ray runs along it.
double DepthAt(const SeenFace& s, P2 p, int w, int h)
{
    const double f = 1 / std::tan(22.5 * M_PI / 180);
    const Vec d{(2 * p.x / w - 1) * w / (f * h), (1 - 2 * p.y / h) / f, -1};
    const Vec a = s.corner[0], b = s.corner[1], c = s.corner[3];
    const Vec u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    const Vec n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double nd = n.x * d.x + n.y * d.y + n.z * d.z;
    return std::fabs(nd) < 1e-12 ? -1 : (n.x * a.x + n.y * a.y + n.z * a.z) / nd;
}

// Where the faces are probed: at the middle only, or at a point of the face that shows the
// same whether or not the depth test is on.
enum class Probe { middle, anyDepth };

// On face i, at a point of a 12 x 12 grid 3 pixels or more inside it and away from the axes
// where every other face lies clearly over the point or clearly away and those over it lie
// behind it: the point deepest inside (`best`, at `p`) where none of those is drawn later and,
// failing that, the deepest (`second`, at `other`) where `last` is the last drawn over it.
// Each stays below 0 where there is none.
void FindPoints(const std::vector<SeenFace>& faces, size_t i, const std::vector<std::pair<P2, P2>>& axes, int w,
                int h, double& best, P2& p, double& second, P2& other, size_t& last)
{
    const Vec* c = faces[i].corner;
    for (int a = 1; a < 13; a++)
        for (int b = 1; b < 13; b++) {
            const double s = a / 13.0, t = b / 13.0;
            const Vec e{c[0].x + s * (c[1].x - c[0].x) + t * (c[3].x - c[0].x),
                        c[0].y + s * (c[1].y - c[0].y) + t * (c[3].y - c[0].y),
                        c[0].z + s * (c[1].z - c[0].z) + t * (c[3].z - c[0].z)};
            P2 q;
            if (!ToWindow(Identity(), e, w, h, &q))
                continue;
            q = {std::floor(q.x) + 0.5, std::floor(q.y) + 0.5};
            const double inside = Inside(faces[i].outline, q);
            if (inside < 3 || (inside <= best && inside <= second))
                continue;
            bool sure = true;
            for (const auto& [a0, a1] : axes)
                sure = sure && SegmentDistance(q, a0, a1) >= 3;
            const double depth = DepthAt(faces[i], q, w, h);
            size_t over = i;  // the last drawn of the faces over q
            for (size_t j = 0; j < faces.size() && sure; j++) {
                if (j == i)
                    continue;
                const double in = faces[j].outline.empty() ? 0 : Inside(faces[j].outline, q);
                if (in <= -3)
                    continue;
                sure = in >= 3 && DepthAt(faces[j], q, w, h) > depth * 1.001;
                over = std::max(over, j);
            }
            if (!sure)
                continue;
            if (over == i && inside > best) {
                best = inside;
                p = q;
            } else if (over != i && inside > second) {
                second = inside;
                other = q;
                last = over;
            }
        }
}

// Every face of a cube that turns to the eye shows its colour at the point probed, which
// tells the cube's angles. At the middle (for the depth test), on the faces within 60 degrees
// of the eye's direction, where no other cube comes near: a face behind, drawn later, shows
// there unless the depth test hides it. With `anyDepth` (for the animation), on every face not
// within 11 degrees of edge-on, at a point of a 12 x 12 grid on it, 3 pixels or more inside
// it and away from the axes, where every other face lies clearly over the point or clearly
// away and those over it lie behind it: the point deepest inside the face where none of those
// is drawn later, which shows the face's colour with or without the depth test; failing that
// (behind every point of a face in sight lies a face of the same cube turned away, which may
// be drawn later), the deepest other, which shows the face's colour or, without the depth
// test, that of the last drawn over it. So the check of the animation does not lean on the
// depth test.
void ExpectFaceColours(const Image& im, const Layout& l, Vec eye, const std::string& what, Probe at)
{
    const std::vector<SeenFace> faces = SeenFaces(l, im.w, im.h);
    const std::vector<std::pair<P2, P2>> axes = AxisSegments(l, im.w, im.h);
    std::vector<Outline> outlines;
    for (const auto& c : l.cubes)
        outlines.push_back(BoxOutline(l.view, c.model, half, im.w, im.h));
    int probed = 0;
    for (size_t k = 0; k < l.cubes.size(); k++)
        for (int f = 0; f < 6; f++) {
            const size_t i = k * 6 + f;
            Vec mid{0, 0, 0};
            for (int v = 0; v < 4; v++) {
                mid.x += faceCorners[f][v][0] * half / 4;
                mid.y += faceCorners[f][v][1] * half / 4;
                mid.z += faceCorners[f][v][2] * half / 4;
            }
            const Vec m = Apply(l.cubes[k].model, mid), o = Apply(l.cubes[k].model, {0, 0, 0});
            const Vec nrm{m.x - o.x, m.y - o.y, m.z - o.z}, to{eye.x - m.x, eye.y - m.y, eye.z - m.z};
            const double cosine = (nrm.x * to.x + nrm.y * to.y + nrm.z * to.z) /
                                  (half * std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z));
            P2 p;
            if (cosine < (at == Probe::middle ? 0.5 : 0.2) || !ToWindow(l.view, m, im.w, im.h, &p))
                continue;
            std::string where = "point.face-middle";
            if (at == Probe::middle) {
                bool covered = false;
                for (size_t j = 0; j < outlines.size(); j++)
                    covered = covered || (j != k && Inside(outlines[j], p) > -4);
                if (covered)
                    continue;
            } else {
                if (faces[i].outline.empty())
                    continue;
                double best = -1, second = -1;
                P2 other{0, 0};
                size_t last = i;
                FindPoints(faces, i, axes, im.w, im.h, best, p, second, other, last);
                if (best < 0 && second < 0)
                    continue;
                if (best < 0) {
                    probed++;
                    GX42_EXPECT_TRUE(ProbePixelOneOf(im, {static_cast<int>(other.x), static_cast<int>(other.y)},
                                                {faceColour[f], faceColour[last % 6]}, 12,
                                                Phrase("point.face-before", {{"what", what},
                                                                             {"cube", l.cubes[k].name},
                                                                             {"n", std::to_string(f + 1)},
                                                                             {"other", l.cubes[last / 6].name},
                                                                             {"m", std::to_string(last % 6 + 1)}})));
                    continue;
                }
                where = "point.face-point";
            }
            probed++;
            GX42_EXPECT_TRUE(ProbePixel(im, {static_cast<int>(p.x), static_cast<int>(p.y)}, faceColour[f], 12,
                                   Phrase(where, {{"what", what}, {"cube", l.cubes[k].name}, {"n", std::to_string(f + 1)}})));
        }
    GX42_EXPECT_GE(probed, 1) << "set-up: no face in sight in " << what;
}

}  // namespace

// ---- The animation -----------------------------------------------------------------------

class AnimationTest : public ::testing::TestWithParam<int> {};

// Cube A (exo4) or the untouched user cube, cube B and cube C, where and how far turned their
// rates put them at two far frames: each fills its outline and nothing shows elsewhere but
// the axes; in exo4 and exo5, whose faces keep their colours, each face in sight shows its
// own where it shows with or without the depth test (that is the depth test's own check).
// Costs one run of 4001 frames, 3 to 6 s.
TEST_P(AnimationTest, CubesStandWhereTheirRatesPutThemAtFarFrames)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "animation", ExoName(exo));
    Options o = WithPictures();
    o.frames = {"1125", "4000"};
    o.exitAfter = 4001;
    const Result r = RunProgram(ExoName(exo), o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    for (long n : {1125L, 4000L}) {
        const Image im = LoadFrame(o.dir, n);
        Layout l;
        l.view = EyeOf(exo);
        l.cubes = CubesAt(exo, n);
        const std::string what = Phrase("where.frame", {{"n", std::to_string(n)}});
        ExpectLayout(im, l, what);
        if (!Has(exo, "light"))
            ExpectFaceColours(im, l, Has(exo, "input") ? lab::eye : lab::fixedEye, what, Probe::anyDepth);
    }
}

INSTANTIATE_TEST_SUITE_P(Animated, AnimationTest, ::testing::ValuesIn(Exercises("animation")),
                         [](const auto& i) { return ExoName(i.param); });

// ---- The axes ----------------------------------------------------------------------------

namespace {

// The pixels within 1 of the axes of the layout that lie away from every cube, and from the
// room it leaves.
std::vector<Pixel> AxisPixels(const Layout& l, int w, int h)
{
    std::vector<Outline> away = l.room;
    for (const auto& c : l.cubes)
        away.push_back(BoxOutline(l.view, c.model, half, w, h));
    std::vector<Pixel> r;
    for (int k = 0; k < 3; k++)
        for (double t = -l.axes; t <= l.axes; t += 0.01) {
            Vec p{0, 0, 0};
            (&p.x)[k] = t;
            P2 q;
            if (!ToWindow(l.view, p, w, h, &q) || q.x < 2 || q.y < 2 || q.x > w - 2 || q.y > h - 2)
                continue;
            bool clear = true;
            for (const Outline& o : away)
                clear = clear && Inside(o, q) < -4;
            const Pixel px{static_cast<int>(q.x), static_cast<int>(q.y)};
            if (clear && (r.empty() || r.back().x != px.x || r.back().y != px.y))
                r.push_back(px);
        }
    return r;
}

}  // namespace

// exo4's axes are white on every frame, whatever colour the cube list leaves current.
// Costs one run of 3 frames, under 1 s.
TEST(Axes, WhiteInTheAnimatedScene)
{
    GX42_CHECKS(Seen, "axes", "exo4");
    Options o;
    o.dir = MakeTempDir();
    o.frames = {"2"};
    o.exitAfter = 3;
    const Result r = RunProgram("exo4", o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image im = LoadFrame(o.dir, 2);
    Layout l;
    l.view = FixedEye();
    l.cubes = CubesAt(4, 2);
    const std::vector<Pixel> axis = AxisPixels(l, im.w, im.h);
    GX42_ASSERT_GT(axis.size(), 300u) << "set-up: the axes must show away from the cubes";
    int white_ = 0;
    Pixel wrong{-1, -1};
    for (const Pixel& p : axis) {
        if (NearAround(im, p, 1, white, 12))
            white_++;
        else if (wrong.x < 0)
            wrong = p;
    }
    ProbeRecord rec;
    rec.image = im.path;
    rec.x = wrong.x < 0 ? axis[0].x : wrong.x;
    rec.y = wrong.x < 0 ? axis[0].y : wrong.y;
    rec.radius = 1;
    rec.expected = {white};
    rec.tolerance = 12;
    rec.observed = im.At(rec.x, rec.y);
    rec.what = Phrase("point.axes-white", {{"frame", "2"}, {"white", std::to_string(white_)}, {"n", std::to_string(axis.size())}});
    rec.passed = white_ == static_cast<int>(axis.size());
    GX42_EXPECT_TRUE(RecordProbe(rec));
}

// exo7 textures the axes with texel (0, 0) of the checker, which is black: they do not show,
// on the first frame (texture coordinate (0, 0)) or later ((1, 0) left by the cube list,
// which the repeat wrap brings back to column 0). Costs one run of 301 frames, under 2 s.
TEST(Axes, VanishInTheCheckeredScene)
{
    GX42_CHECKS(Seen, "checker texture", "exo7");
    Options o;
    o.dir = MakeTempDir();
    o.frames = {"0", "300"};
    o.exitAfter = 301;
    const Result r = RunProgram("exo7", o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    for (long n : {0L, 300L}) {
        const Image im = LoadFrame(o.dir, n);
        Layout l;
        l.view = Translate({0, 0, -5});
        l.cubes = {CubesAt(7, n)[0]};
        RoomForCubesBAndC(l, im.w, im.h);
        const std::vector<Pixel> axis = AxisPixels(l, im.w, im.h);
        GX42_ASSERT_GT(axis.size(), 150u) << "set-up: the axes must pass away from the cubes";
        int shown = 0;
        Pixel first{-1, -1};
        for (const Pixel& p : axis)
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    if (!Dark(im.At(p.x + dx, p.y + dy)) && shown++ == 0)
                        first = {p.x + dx, p.y + dy};
        ProbeRecord rec;
        rec.image = im.path;
        rec.x = first.x < 0 ? axis[0].x : first.x;
        rec.y = first.x < 0 ? axis[0].y : first.y;
        rec.expected = {black};
        rec.tolerance = 8;
        rec.observed = im.At(rec.x, rec.y);
        rec.what = Phrase("point.no-axis", {{"frame", std::to_string(n)}, {"n", std::to_string(shown)}});
        rec.passed = shown == 0;
        GX42_EXPECT_TRUE(RecordProbe(rec));
    }
}

// ---- The light ---------------------------------------------------------------------------

class LightKeyTest : public ::testing::TestWithParam<int> {};

// Textured or not, as the program starts: lit, some surfaces are brighter than the light
// model's ambient alone (0.2 times the material, at most 51 in any channel); with the light
// off, none is, and the scene is still drawn; on again, lit again. Costs one run and three
// frames, 1 to 2 s.
TEST_P(LightKeyTest, LSwitchesTheLightOffAndOn)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "light", ExoName(exo));
    Session s(ExoName(exo), WithPictures());
    auto Count = [](const Image& im, int above) {
        int n = 0;
        for (int y = 0; y < im.h; y++)
            for (int x = 0; x < im.w; x++) {
                const Rgb c = im.At(x, y);
                n += std::max({c.r, c.g, c.b}) > above;
            }
        return n;
    };
    GX42_EXPECT_GT(Count(s.Grab(), 60), 200) << Phrase("asks.lit-start");
    s.Key("l");
    const Image off = s.Grab();
    GX42_EXPECT_EQ(Count(off, 55), 0) << Phrase("asks.off-ambient");
    GX42_EXPECT_GT(Count(off, 8), 2000) << Phrase("asks.unlit-drawn");
    s.Key("l");
    GX42_EXPECT_GT(Count(s.Grab(), 60), 200) << Phrase("asks.lit-again");
}


// ---- Running and closing -----------------------------------------------------------------

class RunTest : public ::testing::TestWithParam<int> {};

// A program that ended at once may have opened pictures of other names than the lab's
// ("face0.jpg"): said, with what it printed last, from a short run of its calls logged (the
// grabber logs each picture file a program opens). "" when it opened only the lab's. One
// short run, only after a failure.
std::string OpenedOthers(const std::string& program)
{
    Options o = WithPictures();
    o.trace = true;
    o.exitAfter = 1;
    const Result r = RunProgram(program, o, 60);
    std::vector<std::string> lab;
    if (program == "exo8")
        lab = {"texture.jpg"};
    if (program == "exo9")
        for (int k = 1; k <= 6; k++)
            lab.push_back("face" + std::to_string(k) + ".jpg");
    std::string opened, labNames;
    bool other = false;
    for (const Call& c : ReadTrace(o.dir + "/trace.log"))
        if (c.name == "open") {
            std::string name;
            for (const std::string& a : c.args)
                name += (name.empty() ? "" : " ") + a;
            other = other || std::find(lab.begin(), lab.end(), name) == lab.end();
            if (opened.find(name) == std::string::npos)
                opened += (opened.empty() ? "" : ", ") + name;
        }
    for (const std::string& n : lab)
        labNames += (labNames.empty() ? "" : ", ") + n;
    if (!other || r.status == 0)
        return "";
    // Its last line, where a program says why it stops.
    std::string printed = r.err.empty() ? r.out : r.err;
    while (!printed.empty() && printed.back() == '\n')
        printed.pop_back();
    printed = printed.substr(printed.rfind('\n') == std::string::npos ? 0 : printed.rfind('\n') + 1);
    return Say("start.opened", {{"program", program}, {"code", std::to_string(r.status)}, {"opened_bytes", opened},
                                {"lab", labNames.empty() ? "@start.no-pictures" : labNames}, {"printed_bytes", printed.substr(0, 200)}});
}

// A long run, with the controls pressed where the program has them, ends well and writes
// nothing to standard error; closing the window ends the program with status 0. Costs one run
// of 3000 frames and one short one, 3 to 6 s.
TEST_P(RunTest, LongRunAndCloseEndCleanlyWithNothingOnStandardError)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "runs and closes", ExoName(exo));
    {
        Options o = WithPictures();
        o.exitAfter = 3000;
        const Result r = RunProgram(ExoName(exo), o, 240);
        GX42_EXPECT_EQ(r.status, 0) << (r.status == 0 ? "" : OpenedOthers(ExoName(exo))) << Phrase("asks.long-run");
        GX42_EXPECT_EQ(r.err, "") << Phrase("asks.long-run-quiet");
    }
    Session s(ExoName(exo), WithPictures());
    s.Grab();
    if (Has(exo, "input")) {
        for (const char* k : {"z", "q", "plus", "Right", "Prior", "Home", "l", "t", "s", "d", "minus", "Left"})
            s.Key(k);
        s.PointerTo(400, 300);
        s.Grab();
    }
    GX42_EXPECT_EQ(s.Close(), 0) << Phrase("asks.close");
    GX42_EXPECT_EQ(s.Err(), "") << Phrase("asks.close-quiet");
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, RunTest, ::testing::ValuesIn(Exercises()),
                         [](const auto& i) { return ExoName(i.param); });

// ---- The depth test ----------------------------------------------------------------------

class DepthTest : public ::testing::TestWithParam<int> {};

// On the first frame, nothing turned yet, the faces that turn to the eye hide those behind
// them, which are drawn later: in exo4, seen from (2, 2, -5), cube A shows +X, +Y and -Z; in
// exo5, seen from (0, 0, 5), the user cube shows +Z. Costs one run of 2 frames, under 1 s.
TEST_P(DepthTest, NearFacesHideFarOnesOnTheFirstFrame)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "depth test", ExoName(exo));
    Options o;
    o.dir = MakeTempDir();
    o.frames = {"0"};
    o.exitAfter = 2;
    const Result r = RunProgram(ExoName(exo), o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image im = LoadFrame(o.dir, 0);
    Layout l;
    l.view = EyeOf(exo);
    l.cubes = {CubesAt(exo, 0)[0]};
    ExpectFaceColours(im, l, Has(exo, "input") ? lab::eye : lab::fixedEye, Phrase("where.frame", {{"n", "0"}}), Probe::middle);
}

INSTANTIATE_TEST_SUITE_P(Animated, DepthTest, ::testing::ValuesIn(lab::ExercisesWith("animation", "light")),
                         [](const auto& i) { return ExoName(i.param); });

// On its orbit, light 0 starts at (0, 1.5, 0) and passes behind the user cube for its first
// half turn (9000 frames): the cube's front face, which faces the eye, turns away from it and
// shows the ambient light alone (at most 51 in any channel, 0.2 times the material and the
// texture), while other surfaces are lit. A light left where GL puts it by default, shining
// from the eye, lights that face fully. Costs one run of 301 frames, under 2 s.
TEST_P(LightKeyTest, OnItsOrbitTheLightStartsAboveTheUserCube)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "light", ExoName(exo));
    Options o = WithPictures();
    o.frames = {"300"};
    o.exitAfter = 301;
    const Result r = RunProgram(ExoName(exo), o);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image im = LoadFrame(o.dir, 300);
    const Mat view = Translate({-lab::eye.x, -lab::eye.y, -lab::eye.z});
    int bright = 0, points = 0;
    Pixel first{-1, -1};
    for (double u = -0.22; u <= 0.22; u += 0.02)
        for (double v = -0.22; v <= 0.22; v += 0.02) {
            const Pixel p = Project(view, {u, v, half});
            const Rgb c = im.At(p.x, p.y);
            points++;
            if (std::max({c.r, c.g, c.b}) > 55 && bright++ == 0)
                first = p;
        }
    ProbeRecord rec;
    rec.image = im.path;
    rec.x = first.x < 0 ? lab::centreX : first.x;
    rec.y = first.x < 0 ? lab::centreY : first.y;
    rec.expected = {lab::Material(exo) == lab::whiteMaterial ? ambientWhite : ambientPink};
    rec.tolerance = 4;
    rec.observed = im.At(rec.x, rec.y);
    rec.what = Phrase("point.front-ambient", {{"n", std::to_string(bright)}, {"all", std::to_string(points)}});
    rec.passed = bright == 0;
    GX42_EXPECT_TRUE(RecordProbe(rec));
    int lit = 0;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            const Rgb c = im.At(x, y);
            lit += std::max({c.r, c.g, c.b}) > 60;
        }
    GX42_EXPECT_GT(lit, 200) << Phrase("asks.other-lit");
}

// Where the light's orbit puts it, from the shading of the user cube's front face: on frame
// 300 the light is behind the face, which shows the ambient light alone (0.2 x the material,
// times the texel where there is a texture); on frames 11000 (220 degrees round, below and in
// front) and 13500 (270 degrees, to the right and in front) each corner takes
// min(1, m (0.2 + N.L)) with N = (0, 0, 1), GL's initial normal, and L towards the light. A
// pixel's lit colour is then its ambient colour times the ratio at its place, whatever texel
// it shows: relative to the program's own frame 300, not to a texture or material of the lab's.
// GL may split the quad along either diagonal, so either interpolation is accepted. A light
// turning at another rate, or placed elsewhere, lights the face otherwise on at least one of
// the two frames. Costs one run of 13501 frames, 2 to 4 s.
TEST_P(LightKeyTest, TheFrontFaceShadesAsTheOrbitPutsTheLight)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "light", ExoName(exo));
    const long reference = 300, lit[2] = {11000, 13500};
    Options o = WithPictures();
    o.frames = {std::to_string(reference), std::to_string(lit[0]), std::to_string(lit[1])};
    o.exitAfter = lit[1] + 1;
    const Result r = RunProgram(ExoName(exo), o, 240);
    GX42_ASSERT_EQ(r.status, 0) << Phrase("asks.ends-0");
    const Image ambient = LoadFrame(o.dir, reference);
    const Mat view = Translate({-lab::eye.x, -lab::eye.y, -lab::eye.z});
    const double* m = lab::Material(exo);
    // The face's corners in the face's own coordinates (s, t), each from -1 to 1.
    const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // The five points of the face brightest on frame 300, of a grid of 81: a dark texel has
    // too few levels to scale. A face dark all over there is the pictures' or the frame's
    // fault, which their own checks tell.
    std::vector<std::pair<int, std::pair<double, double>>> bright;
    for (int i = -4; i <= 4; i++)
        for (int j = -4; j <= 4; j++) {
            const Pixel p = Project(view, {half * i / 5, half * j / 5, half});
            const Rgb a = ambient.At(p.x, p.y);
            if (std::max({a.r, a.g, a.b}) >= 8)
                bright.push_back({std::max({a.r, a.g, a.b}), {i / 5.0, j / 5.0}});
        }
    std::stable_sort(bright.begin(), bright.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (bright.empty())
        GTEST_SKIP() << Phrase("skip.front-face-dark", {{"frame", std::to_string(reference)}});
    std::vector<std::pair<double, double>> points;
    for (size_t k = 0; k < bright.size() && k < 5; k++)
        points.push_back(bright[k].second);
    for (long n : lit) {
        const Image im = LoadFrame(o.dir, n);
        const Vec light = Apply(view, Apply(Rotate(static_cast<double>(n) * lab::lightRate, lab::orbitAxis),
                                            lab::cubeCStart));
        double ratio[4][3];
        for (int k = 0; k < 4; k++) {
            const Vec v = Apply(view, {half * corner[k][0], half * corner[k][1], half});
            const Vec l{light.x - v.x, light.y - v.y, light.z - v.z};
            const double d = std::max(0.0, l.z / std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z));
            for (int c = 0; c < 3; c++)
                ratio[k][c] = std::min(1.0, m[c] * (0.2 + d)) / (0.2 * m[c]);
        }
        // The ratio at (s, t) in the triangle (a, b, c) of the face's corners.
        auto Within = [&](double s, double t, int a, int b, int c, int ch) {
            const double* A = corner[a];
            const double* B = corner[b];
            const double* C = corner[c];
            const double det = (B[1] - C[1]) * (A[0] - C[0]) + (C[0] - B[0]) * (A[1] - C[1]);
            const double wa = ((B[1] - C[1]) * (s - C[0]) + (C[0] - B[0]) * (t - C[1])) / det;
            const double wb = ((C[1] - A[1]) * (s - C[0]) + (A[0] - C[0]) * (t - C[1])) / det;
            return wa * ratio[a][ch] + wb * ratio[b][ch] + (1 - wa - wb) * ratio[c][ch];
        };
        for (const auto& [s, t] : points) {
            const Pixel p = Project(view, {half * s, half * t, half});
            const Rgb a = ambient.At(p.x, p.y);
            Rgb expected[2];
            for (int split = 0; split < 2; split++) {
                double q[3];
                for (int ch = 0; ch < 3; ch++)
                    q[ch] = split == 0 ? (s >= t ? Within(s, t, 0, 1, 2, ch) : Within(s, t, 0, 2, 3, ch))
                                       : (s + t <= 0 ? Within(s, t, 0, 1, 3, ch) : Within(s, t, 1, 2, 3, ch));
                expected[split] = {std::min(255, static_cast<int>(std::lround(a.r * q[0]))),
                                   std::min(255, static_cast<int>(std::lround(a.g * q[1]))),
                                   std::min(255, static_cast<int>(std::lround(a.b * q[2])))};
            }
            GX42_EXPECT_TRUE(ProbePixelOneOf(im, p, {expected[0], expected[1]}, 8,
                                        Phrase("point.front-lit", {{"frame", std::to_string(n)},
                                                                   {"ambient", std::to_string(reference)}})));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lit, LightKeyTest, ::testing::ValuesIn(Exercises("light")),
                         [](const auto& i) { return ExoName(i.param); });
