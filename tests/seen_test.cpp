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

using namespace harness;

namespace {

const double half = 0.25;  // the cubes' half-size from exo3 on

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
    l.room.push_back(BoxOutline(l.view, Translate({2, 0, 0}), half * std::sqrt(2.0) + 0.01, w, h));
    for (int a = 0; a < 360; a += 3) {
        const Mat c = Mul(Rotate(a, {-0.5, 0, 0.5}), Translate({0, 1.5, 0}));
        l.room.push_back(BoxOutline(l.view, c, half * std::sqrt(3.0) + 0.01, w, h));
    }
}

bool Dark(Rgb c)
{
    return std::max({c.r, c.g, c.b}) <= 8;
}

// The frame against the layout. Each cube must show (not black) over at least `fill` of its
// outline, 2 pixels in from its edge; every pixel 3 or more pixels away from all outlines and
// axes must be black.
void ExpectLayout(const Image& im, const Layout& l, const std::string& what, double fill = 0.25)
{
    const int w = im.w, h = im.h;
    std::vector<Outline> cubes;
    for (const auto& c : l.cubes) {
        cubes.push_back(BoxOutline(l.view, c.model, half, w, h));
        ASSERT_FALSE(cubes.back().empty()) << "set-up: " << c.name << " lies behind the eye in " << what;
    }
    std::vector<std::pair<P2, P2>> axes;
    if (l.axes > 0)
        for (int k = 0; k < 3; k++) {
            // Each axis cut where it passes behind the near plane.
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
    // Where the frame may show something: each outline and axis with its margin, marked over
    // the pixels of its bounding box only.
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
    for (const auto& [a, b] : axes) {
        const int x0 = static_cast<int>(std::min(a.x, b.x)) - 4, x1 = static_cast<int>(std::max(a.x, b.x)) + 5;
        const int y0 = static_cast<int>(std::min(a.y, b.y)) - 4, y1 = static_cast<int>(std::max(a.y, b.y)) + 5;
        for (int y = std::max(0, y0); y < std::min(h, y1); y++)
            for (int x = std::max(0, x0); x < std::min(w, x1); x++)
                if (!room[y * w + x] && SegmentDistance({x + 0.5, y + 0.5}, a, b) < 3)
                    room[y * w + x] = 1;
    }
    std::vector<int> shown(cubes.size(), 0), inner(cubes.size(), 0);
    for (size_t k = 0; k < cubes.size(); k++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (room[y * w + x] && Inside(cubes[k], {x + 0.5, y + 0.5}) >= 2) {
                    inner[k]++;
                    shown[k] += !Dark(im.At(x, y));
                }
    int stray = 0;
    P2 first{-1, -1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (!room[y * w + x] && !Dark(im.At(x, y)) && stray++ == 0)
                first = {x + 0.5, y + 0.5};
    for (size_t k = 0; k < cubes.size(); k++) {
        ASSERT_GT(inner[k], 20) << "set-up: " << l.cubes[k].name << " too small to see in " << what;
        ProbeRecord r;
        r.image = im.path;
        double cx = 0, cy = 0;
        for (const P2& q : cubes[k]) {
            cx += q.x / cubes[k].size();
            cy += q.y / cubes[k].size();
        }
        r.x = static_cast<int>(cx);
        r.y = static_cast<int>(cy);
        r.absent = true;
        r.expected = {black};
        r.observed = im.At(std::clamp(r.x, 0, w - 1), std::clamp(r.y, 0, h - 1));
        r.tolerance = 8;
        std::ostringstream m;
        m << what << ": " << l.cubes[k].name << " fills its outline (" << shown[k] << " of " << inner[k]
          << " pixels inside it show)";
        r.what = m.str();
        r.passed = shown[k] >= fill * inner[k];
        EXPECT_TRUE(RecordProbe(r));
    }
    ProbeRecord r;
    r.image = im.path;
    r.x = static_cast<int>(first.x);
    r.y = static_cast<int>(first.y);
    r.expected = {black};
    r.tolerance = 8;
    r.observed = stray ? im.At(r.x, r.y) : black;
    std::ostringstream m;
    m << what << ": black away from the cubes and axes (" << stray << " pixels show something there)";
    r.what = m.str();
    r.passed = stray == 0;
    EXPECT_TRUE(RecordProbe(r));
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
        {"the user cube", Mul(Translate({s.cubepx, s.cubepy, s.cubepz}), Rotate(s.cuberot, {0, 1, 0}))});
    RoomForCubesBAndC(l, w, h);
    return l;
}

std::string Describe(const State& s, const std::string& keys)
{
    std::ostringstream m;
    m << "after " << keys << " (eye at (" << s.px << ", " << s.py << ", " << s.pz << "), pitch " << s.phi
      << ", heading " << s.theta << "; user cube at (" << s.cubepx << ", " << s.cubepy << ", " << s.cubepz
      << ") turned " << s.cuberot << ")";
    return m.str();
}

// One step of a control test: the keys pressed, and the state they lead to.
struct Step {
    const char* key;
    int times;
    State then;
};

void Drive(Session& s, const std::vector<Step>& steps)
{
    for (const Step& st : steps) {
        s.Key(st.key, st.times);
        const Image im = s.Grab();
        ExpectLayout(im, Controlled(st.then, im.w, im.h),
                     Describe(st.then, std::to_string(st.times) + " x " + st.key));
    }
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
// one way then the other: the scene grows, shrinks and slides as the eye walks.
// Costs one run and seven frames, 2 to 4 s.
TEST_P(ControlsTest, EachWalkingKeyMovesTheEyeItsWayByItsStep)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "walking eye", ExoName(exo));
    Session s(ExoName(exo), WithPictures());
    const Image im = s.Grab();
    ExpectLayout(im, Controlled(State{}, im.w, im.h), Describe(State{}, "no key"));
    Drive(s, {
                 {"z", 5, Eye(0, 0, 3.5)},
                 {"s", 10, Eye(0, 0, 6.5)},
                 {"q", 5, Eye(-1.5, 0, 6.5)},
                 {"d", 10, Eye(1.5, 0, 6.5)},
                 {"plus", 5, Eye(1.5, 1.5, 6.5)},
                 {"minus", 10, Eye(1.5, -1.5, 6.5)},
             });
}

// The pointer 80 pixels right turns the view 22.5 degrees right, 80 down tilts it 22.5 down,
// then both back past the start. Costs one run and four frames, 2 to 3 s.
TEST_P(ControlsTest, PointerTurnsTheViewOnBothAxes)
{
    const int exo = GetParam();
    GX42_CHECKS(Seen, "pointer", ExoName(exo));
    Session s(ExoName(exo), WithPictures());
    struct {
        int x, y;
        double phi, theta;
    } moves[] = {{320, 240, 0, 0}, {400, 240, 0, 22.5}, {400, 320, 22.5, 22.5}, {240, 160, -22.5, -22.5}};
    for (const auto& m : moves) {
        s.PointerTo(m.x, m.y);
        const Image im = s.Grab();
        State st;
        st.phi = m.phi;
        st.theta = m.theta;
        std::ostringstream k;
        k << "the pointer to (" << m.x << ", " << m.y << ")";
        ExpectLayout(im, Controlled(st, im.w, im.h), Describe(st, k.str()));
    }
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
        const Outline a = BoxOutline(v, Mul(Translate({-0.6, 0, 3}), Rotate(30, {0, 1, 0})), half, 640, 480);
        const Outline b = BoxOutline(v, Mul(Translate({-0.6, 0, 3}), Rotate(-30, {0, 1, 0})), half, 640, 480);
        int differ = 0;
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) {
                const double da = Inside(a, {x + 0.5, y + 0.5}), db = Inside(b, {x + 0.5, y + 0.5});
                differ += (da > 3 && db < -3) || (db > 3 && da < -3);
            }
        ASSERT_GT(differ, 400) << "set-up: turns of +30 and -30 degrees must look different";
    }
    Session s(ExoName(exo), WithPictures());
    Drive(s, {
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

INSTANTIATE_TEST_SUITE_P(Interactive, ControlsTest, ::testing::Range(5, 10),
                         [](const auto& i) { return ExoName(i.param); });
