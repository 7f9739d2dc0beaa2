// What a frame shows of the scene: the cubes' outlines and places, the axes, the faces, from the
// lab's geometry; shared by the seen checks of several behaviours.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

const double half = lab::half;  // the cubes' half-size from exo3 on

struct P2 {
    double x, y;  // window coordinates, from the top-left corner, pixel (i, j) covering [i, i+1)
};

// Where the point p of the model `mv` shows in a w x h window, or false when it lies behind
// the near plane.
inline bool ToWindow(const Mat& mv, Vec p, int w, int h, P2* out)
{
    const Vec e = Apply(mv, p);
    if (e.z > -1.0001)
        return false;
    const double f = 1 / std::tan(lab::fovy / 2 * M_PI / 180);
    const double nx = f * h / w * e.x / -e.z, ny = f * e.y / -e.z;
    *out = {(nx + 1) / 2 * w, h - (ny + 1) / 2 * h};
    return true;
}

inline double Cross(P2 o, P2 a, P2 b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// A convex outline, counter-clockwise in window coordinates as the hull makes it.
using Outline = std::vector<P2>;

inline Outline Hull(std::vector<P2> p)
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

// From p to the nearest point of the segment ab.
inline P2 SegmentOffset(P2 p, P2 a, P2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
    const double t = l == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l, 0.0, 1.0);
    return {p.x - a.x - t * dx, p.y - a.y - t * dy};
}

inline double SegmentDistance(P2 p, P2 a, P2 b)
{
    const P2 e = SegmentOffset(p, a, b);
    return std::hypot(e.x, e.y);
}

// Whether std::hypot(e.x, e.y) < r (with `orAt`, <= r), mostly without calling it: the sum of
// squares lies within 4e-16 (relative) of the exact square and std::hypot within a few ulps
// of the exact length, so outside a band of 1e-9 about r * r the sum is on hypot's side of r.
// In the band, for NaN, and for r where squares could leave the range of doubles, hypot decides.
inline bool LengthBelow(P2 e, double r, bool orAt)
{
    if (r > 1e-100 && r < 1e100) {
        const double s = e.x * e.x + e.y * e.y, r2 = r * r;
        if (s < r2 * (1 - 1e-9))
            return true;
        if (s > r2 * (1 + 1e-9))
            return false;
    }
    const double d = std::hypot(e.x, e.y);
    return orAt ? d <= r : d < r;
}

// Whether p lies farther than r >= 0 from the segment ab, told by the segment's bounding box
// alone, to save SegmentOffset's division: p lies beyond the box along x or y by more than
// r (1 + 1e-9) and 1e-9 of the coordinates' size there. SegmentOffset's rounding moves its
// coordinate on that axis by under 7e-16 of that size, so that coordinate stays above r and
// std::hypot, within an ulp of a length at least as long, above r too. With a NaN it may say
// so or not: the offset's length is then NaN, which is not below r either.
inline bool FarFromSegment(P2 p, P2 a, P2 b, double r)
{
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    const double sx = r * (1 + 1e-9) + 1e-9 * (std::fabs(x0) + std::fabs(x1) + std::fabs(p.x));
    const double sy = r * (1 + 1e-9) + 1e-9 * (std::fabs(y0) + std::fabs(y1) + std::fabs(p.y));
    return x0 - p.x > sx || p.x - x1 > sx || y0 - p.y > sy || p.y - y1 > sy;
}

// How far p lies inside the outline (negative: outside).
inline double Inside(const Outline& o, P2 p)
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

// Whether Inside counts p as inside the outline of 3 or more corners: no edge's cross product
// is negative.
inline bool InHull(const Outline& o, P2 p)
{
    for (size_t i = 0; i < o.size(); i++)
        if (!(Cross(o[i], o[(i + 1) % o.size()], p) >= 0))
            return false;
    return true;
}

// Inside(o, p) > t (with `orAt`, >= t), decided edge by edge and stopping at the first edge
// that settles it. Inside is +-d with d the least of 1e9 and every edge's distance (std::min
// passes over a NaN), positive when no edge's cross product is negative; so inside it is
// above t when no edge lies at t or nearer, outside when some edge lies nearer than -t.
inline bool InsideAbove(const Outline& o, P2 p, double t, bool orAt = false)
{
    if (o.size() < 3)
        return orAt ? -1e9 >= t : -1e9 > t;
    if (InHull(o, p)) {
        if (t < 0)
            return true;
        if (orAt ? !(1e9 >= t) : !(1e9 > t))
            return false;
        for (size_t i = 0; i < o.size(); i++) {
            const P2 a = o[i], b = o[(i + 1) % o.size()];
            if (!FarFromSegment(p, a, b, t) && LengthBelow(SegmentOffset(p, a, b), t, !orAt))
                return false;
        }
        return true;
    }
    if (t > 0)  // -d is at most 0
        return false;
    if (orAt ? 1e9 <= -t : 1e9 < -t)
        return true;
    for (size_t i = 0; i < o.size(); i++) {
        const P2 a = o[i], b = o[(i + 1) % o.size()];
        if (!FarFromSegment(p, a, b, -t) && LengthBelow(SegmentOffset(p, a, b), -t, orAt))
            return true;
    }
    return false;
}

// The outline of the box of half-size h about the origin of `model`, seen through `view`;
// empty when part of it lies behind the near plane.
inline Outline BoxOutline(const Mat& view, const Mat& model, double h, int w, int hh)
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
    double axes = lab::axes / 2;  // the axes' half-length, left room for; 0: no room
};

// The room cube B needs at (2, 0, 0) whatever its turn, and cube C anywhere on its circle.
inline void RoomForCubesBAndC(Layout& l, int w, int h)
{
    l.room.push_back(BoxOutline(l.view, Translate(lab::cubeB), half * std::sqrt(2.0) + 0.01, w, h));
    for (int a = 0; a < 360; a += 3) {
        const Mat c = Mul(Rotate(a, lab::orbitAxis), Translate(lab::cubeCStart));
        l.room.push_back(BoxOutline(l.view, c, half * std::sqrt(3.0) + 0.01, w, h));
    }
}

inline bool Dark(Rgb c)
{
    return std::max({c.r, c.g, c.b}) <= 8;
}

// The layout's axes in the window, each cut where it passes behind the near plane.
inline std::vector<std::pair<P2, P2>> AxisSegments(const Layout& l, int w, int h)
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
inline ProbeRecord BlackProbe(const Image& im, int x, int y, bool absent, const std::string& what)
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

// Whether the outline's coordinates are small enough for runs of rows in whole pixels.
inline bool Tame(const Outline& o)
{
    for (const P2& q : o)
        if (!(std::fabs(q.x) < 1e8 && std::fabs(q.y) < 1e8))
            return false;
    return true;
}

// The pixels x of [lo, hi) on row y whose centres InHull counts inside the outline (3 corners
// or more), as a run [first, end): along a row an edge's cross product with the centre is
// C - k (x - a.x), with C and k fixed by the row, and each rounded operation keeps the order of
// x, so it is >= 0 on one run of the row, found by halving it; the pixels inside are those of
// every edge's run.
inline std::pair<int, int> InsideRun(const Outline& o, int y, int lo, int hi)
{
    const size_t n = o.size();
    for (size_t i = 0; i < n && lo < hi; i++) {
        const P2 a = o[i], b = o[(i + 1) % n];
        auto In = [&](int x) { return Cross(a, b, {x + 0.5, y + 0.5}) >= 0; };
        const double k = b.y - a.y;
        if (k > 0) {  // >= 0 up to a point
            int l = lo, r = hi;
            while (l < r) {
                const int m = l + (r - l) / 2;
                (In(m) ? l = m + 1 : r = m);
            }
            hi = l;
        } else if (k < 0) {  // >= 0 from a point on
            int l = lo, r = hi;
            while (l < r) {
                const int m = l + (r - l) / 2;
                (In(m) ? r = m : l = m + 1);
            }
            lo = l;
        } else if (!In(lo)) {  // the same along the row
            hi = lo;
        }
    }
    return {lo, std::max(lo, hi)};
}

// Marks in `room` where the outlines with their margin of 3 lie, over the pixels of each one's
// bounding box only: where Inside(o, p) > -3, that is inside o or nearer than 3 to one of its
// edges. A pixel is marked when any outline wants it, so first every outline marks the pixels
// inside it, then the pixels still left get the distances: outlines that overlap, as cube C's
// on its circle do, measure only what lies outside all of them.
// Inside, along a row, is one run (InsideRun). Near, along a row: an edge can be nearer than 3 only to pixels within 3 of its part that
// passes within 3 of the row, a run of the row too; elsewhere every edge is farther, and the
// pixel, not inside (it was left), is not near.
inline void MarkOutlines(std::vector<char>& room, const std::vector<Outline>& outlines, int w, int h)
{
    for (int pass = 0; pass < 2; pass++)
        for (const Outline& o : outlines) {
            if (o.size() < 3)  // Inside is -1e9 for all
                continue;
            double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
            for (const P2& q : o) {
                x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
            }
            const bool tame = Tame(o);  // for the runs' bounds in whole pixels
            const int bx0 = std::max(0, static_cast<int>(x0) - 4), bx1 = std::min(w, static_cast<int>(x1) + 5);
            const size_t n = o.size();
            for (int y = std::max(0, static_cast<int>(y0) - 4); y < std::min(h, static_cast<int>(y1) + 5); y++) {
                char* row = &room[static_cast<size_t>(y) * w];
                if (!tame) {
                    for (int x = bx0; x < bx1; x++)
                        if (!row[x] && InsideAbove(o, {x + 0.5, y + 0.5}, -3))
                            row[x] = 1;
                    continue;
                }
                if (pass == 0) {
                    const auto [lo, hi] = InsideRun(o, y, bx0, bx1);
                    for (int x = lo; x < hi; x++)
                        row[x] = 1;
                    continue;
                }
                // The runs where some edge may lie nearer than 3: about the part of the edge
                // within 3 of the row, a pixel more (SegmentOffset's rounding is far smaller
                // for coordinates under 1e8), merged.
                std::vector<std::pair<int, int>> runs;
                const double py = y + 0.5;
                for (size_t i = 0; i < n; i++) {
                    const P2 a = o[i], b = o[(i + 1) % n];
                    if (std::min(a.y, b.y) > py + 4 || std::max(a.y, b.y) < py - 4)
                        continue;
                    double ta = 0, tb = 1;
                    const double dy = b.y - a.y;
                    if (std::fabs(dy) > 1e-6) {
                        ta = std::clamp((py - 4 - a.y) / dy, 0.0, 1.0);
                        tb = std::clamp((py + 4 - a.y) / dy, 0.0, 1.0);
                    }
                    const double xa = a.x + ta * (b.x - a.x), xb = a.x + tb * (b.x - a.x);
                    runs.push_back({std::max(bx0, static_cast<int>(std::floor(std::min(xa, xb))) - 5),
                                    std::min(bx1, static_cast<int>(std::ceil(std::max(xa, xb))) + 5)});
                }
                std::sort(runs.begin(), runs.end());
                int done = bx0;
                for (const auto& [l, r] : runs)
                    for (int x = std::max(l, done); x < r; x++) {
                        if (!row[x] && InsideAbove(o, {x + 0.5, y + 0.5}, -3))
                            row[x] = 1;
                        done = x + 1;
                    }
            }
        }
}

template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Where a frame of the layout may show something: each outline and axis with its margin, marked
// over the pixels of its bounding box only. A pixel is marked when any outline or axis wants
// it, whatever the order, so the part of the layout's room and axes is kept from the last few
// calls and used again when they and the window are the same to the bit: the cube keys move
// the user cube alone under one view, the pointer comes back to views it had.
inline std::vector<char> Room(const Layout& l, const std::vector<Outline>& cubes, int w, int h)
{
    struct Kept {
        int w = -1, h = -1;
        std::vector<Outline> room;
        std::vector<std::pair<P2, P2>> axes;
        std::vector<char> marked;
    };
    static std::vector<Kept> kept;  // the latest first
    const std::vector<std::pair<P2, P2>> axes = AxisSegments(l, w, h);
    size_t k = 0;
    for (; k < kept.size(); k++) {
        bool same = kept[k].w == w && kept[k].h == h && SameBits(kept[k].axes, axes) &&
                    kept[k].room.size() == l.room.size();
        for (size_t i = 0; same && i < l.room.size(); i++)
            same = SameBits(kept[k].room[i], l.room[i]);
        if (same)
            break;
    }
    if (k == kept.size()) {
        kept.resize(std::min<size_t>(kept.size() + 1, 4));
        k = kept.size() - 1;
        Kept& last = kept[k];
        last.w = w, last.h = h, last.room = l.room, last.axes = axes;
        last.marked.assign(static_cast<size_t>(w) * h, 0);
        MarkOutlines(last.marked, l.room, w, h);
        for (const auto& [a, b] : axes) {
            const int x0 = static_cast<int>(std::min(a.x, b.x)) - 4, x1 = static_cast<int>(std::max(a.x, b.x)) + 5;
            const int y0 = static_cast<int>(std::min(a.y, b.y)) - 4, y1 = static_cast<int>(std::max(a.y, b.y)) + 5;
            for (int y = std::max(0, y0); y < std::min(h, y1); y++)
                for (int x = std::max(0, x0); x < std::min(w, x1); x++)
                    if (!last.marked[y * w + x] && LengthBelow(SegmentOffset({x + 0.5, y + 0.5}, a, b), 3, false))
                        last.marked[y * w + x] = 1;
        }
    }
    std::rotate(kept.begin(), kept.begin() + k, kept.begin() + k + 1);
    const Kept& last = kept.front();
    std::vector<char> room = last.marked;
    MarkOutlines(room, cubes, w, h);
    return room;
}

// The frame against the layout. Each cube must show (not black) over at least `fill` of its
// outline, 2 pixels in from its edge; every pixel 3 or more pixels away from all outlines and
// axes must be black. Returns the part of each outline that shows (the first cube's in
// *shownPart); with `fill` 0 that is only measured. Given `agrees`, it checks nothing and
// says there whether the frame fits the layout: for a check's set-up.
inline void ExpectLayout(const Image& im, const Layout& l, const std::string& what, double fill = 0.25,
                         double* shownPart = nullptr, bool* agrees = nullptr)
{
    const int w = im.w, h = im.h;
    std::vector<Outline> cubes;
    for (const auto& c : l.cubes) {
        cubes.push_back(BoxOutline(l.view, c.model, half, w, h));
        GX42_ASSERT_FALSE(cubes.back().empty()) << "set-up: " << c.name << " lies behind the eye in " << what;
    }
    const std::vector<char> room = Room(l, cubes, w, h);
    std::vector<char> dark(static_cast<size_t>(w) * h);  // Dark(im.At(x, y)), read once
    for (size_t i = 0; i < dark.size(); i++)
        dark[i] = Dark({im.rgb[3 * i], im.rgb[3 * i + 1], im.rgb[3 * i + 2]});
    // Inside a cube's outline 2 pixels in, each row only within its run inside the outline.
    std::vector<int> shown(cubes.size(), 0), inner(cubes.size(), 0);
    for (size_t k = 0; k < cubes.size(); k++)
        for (int y = 0; y < h && cubes[k].size() >= 3; y++) {
            const auto [lo, hi] = Tame(cubes[k]) ? InsideRun(cubes[k], y, 0, w) : std::make_pair(0, w);
            for (int x = lo; x < hi; x++)
                if (room[y * w + x] && InsideAbove(cubes[k], {x + 0.5, y + 0.5}, 2, true)) {
                    inner[k]++;
                    shown[k] += !dark[y * w + x];
                }
        }
    int stray = 0, placed = 0;
    P2 first{-1, -1};
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const bool isDark = dark[y * w + x];
            placed += room[y * w + x] && !isDark;
            if (!room[y * w + x] && !isDark && stray++ == 0)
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

inline Mat View(const State& s)
{
    return Mul(Mul(Rotate(s.phi, {1, 0, 0}), Rotate(s.theta, {0, 1, 0})), Translate({-s.px, -s.py, -s.pz}));
}

inline Layout Controlled(const State& s, int w, int h)
{
    Layout l;
    l.view = View(s);
    l.cubes.push_back(
        {"@cube.user", Mul(Translate({s.cubepx, s.cubepy, s.cubepz}), Rotate(s.cuberot, {0, 1, 0}))});
    RoomForCubesBAndC(l, w, h);
    return l;
}

// Where a check looks: after which keys, with the eye and the user cube where they put them.
inline std::string Describe(const State& s, const std::string& keys)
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
inline void Drive(Session& s, int exo, const std::vector<Step>& steps)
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

inline State Cube(double x, double y, double z, double rot = 0)
{
    State s;
    s.cubepx = x;
    s.cubepy = y;
    s.cubepz = z;
    s.cuberot = rot;
    return s;
}

class ControlsTest : public ::testing::TestWithParam<int> {};

// The three cubes of frame n: cube A (exo4) or the user cube, untouched, at the origin; cube B
// turning at (2, 0, 0); cube C on its circle, tumbling.
inline std::vector<Layout::Cube> CubesAt(int exo, long frame)
{
    const double n = static_cast<double>(frame);
    const bool a = !Has(exo, "input");
    return {{a ? "@cube.a" : "@cube.user", a ? Rotate(n * lab::cubeARate, {0, 1, 0}) : Identity()},
            {"@cube.b", lab::CubeBAt(frame)},
            {"@cube.c", lab::CubeCAt(frame)}};
}

inline Mat EyeOf(int exo)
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
inline std::vector<SeenFace> SeenFaces(const Layout& l, int w, int h)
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
inline double DepthAt(const SeenFace& s, P2 p, int w, int h)
{
    const double f = 1 / std::tan(lab::fovy / 2 * M_PI / 180);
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
inline void FindPoints(const std::vector<SeenFace>& faces, size_t i, const std::vector<std::pair<P2, P2>>& axes, int w,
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
inline void ExpectFaceColours(const Image& im, const Layout& l, Vec eye, const std::string& what, Probe at)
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
                    covered = covered || (j != k && InsideAbove(outlines[j], p, -4));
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

// The pixels within 1 of the axes of the layout that lie away from every cube, and from the
// room it leaves.
inline std::vector<Pixel> AxisPixels(const Layout& l, int w, int h)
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
                clear = clear && !InsideAbove(o, q, -4, true);
            const Pixel px{static_cast<int>(q.x), static_cast<int>(q.y)};
            if (clear && (r.empty() || r.back().x != px.x || r.back().y != px.y))
                r.push_back(px);
        }
    return r;
}
