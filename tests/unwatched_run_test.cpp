// The window of a program run with nothing preloaded, against the frames grabbed. The checks of "unwatched run".

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

using namespace harness;

namespace {

// The frames saved, and how they are compared. llvmpipe draws the same frame alike on one
// machine; a few levels allow for a light that moves between the frames compared.
const std::vector<long> stillFrames = {0, 1, 200};

const std::vector<long> animatedFrames = {0, 1, 200, 400, 600, 800, 1000};

constexpr int stillSpread = 8;  // a pixel is still when the frames differ by no more there

constexpr int margin = 2;       // pixels next to one that moves are not compared

constexpr int tolerance = 8;    // the unwatched picture may lie this far outside their range

constexpr int seconds = 3;      // how long the unwatched window is read for a matching picture

struct Reference {
    int w = 0, h = 0;
    std::vector<Rgb> lo, hi, first;  // each pixel's range over the frames, and frame 0's
    std::vector<bool> compared;
    long still = 0;  // the pixels compared
};

Reference Build(const std::vector<Image>& frames)
{
    Reference r;
    r.w = frames[0].w;
    r.h = frames[0].h;
    const size_t n = static_cast<size_t>(r.w) * r.h;
    r.lo.resize(n);
    r.hi.resize(n);
    r.first.resize(n);
    std::vector<bool> moves(n, false);
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++) {
            const size_t i = static_cast<size_t>(y) * r.w + x;
            Rgb lo = frames[0].At(x, y), hi = lo;
            r.first[i] = lo;
            for (const Image& f : frames) {
                const Rgb c = f.At(x, y);
                lo = {std::min(lo.r, c.r), std::min(lo.g, c.g), std::min(lo.b, c.b)};
                hi = {std::max(hi.r, c.r), std::max(hi.g, c.g), std::max(hi.b, c.b)};
            }
            r.lo[i] = lo;
            r.hi[i] = hi;
            moves[i] = std::max({hi.r - lo.r, hi.g - lo.g, hi.b - lo.b}) > stillSpread;
        }
    r.compared.assign(n, true);
    for (int y = 0; y < r.h; y++)
        for (int x = 0; x < r.w; x++) {
            if (!moves[static_cast<size_t>(y) * r.w + x])
                continue;
            for (int dy = -margin; dy <= margin; dy++)
                for (int dx = -margin; dx <= margin; dx++)
                    if (x + dx >= 0 && x + dx < r.w && y + dy >= 0 && y + dy < r.h)
                        r.compared[static_cast<size_t>(y + dy) * r.w + x + dx] = false;
        }
    r.still = std::count(r.compared.begin(), r.compared.end(), true);
    return r;
}

// How far the channel c lies outside [lo - tolerance, hi + tolerance].
int Outside(int c, int lo, int hi)
{
    return std::max({0, lo - tolerance - c, c - hi - tolerance});
}

struct Miss {
    long count = 0;
    Pixel at{0, 0};  // the pixel that differs most
    int by = 0;
};

// The grabber saves the viewport, read from its bottom-left corner, which is the window's
// unless the program sets another: the window's rows are matched to the frames' from the
// bottom, and its pixels outside the viewport are not compared.
Pixel InFrames(const Reference& r, const Image& window, int x, int y)
{
    return {x, y + r.h - window.h};
}

Miss Compare(const Reference& r, const Image& im)
{
    Miss m;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            const Pixel f = InFrames(r, im, x, y);
            if (f.x >= r.w || f.y < 0 || f.y >= r.h)
                continue;
            const size_t i = static_cast<size_t>(f.y) * r.w + f.x;
            if (!r.compared[i])
                continue;
            const Rgb c = im.At(x, y);
            const int d = std::max({Outside(c.r, r.lo[i].r, r.hi[i].r), Outside(c.g, r.lo[i].g, r.hi[i].g),
                                    Outside(c.b, r.lo[i].b, r.hi[i].b)});
            if (d > 0) {
                m.count++;
                if (d > m.by) {
                    m.by = d;
                    m.at = {x, y};
                }
            }
        }
    return m;
}

// One grabbed and one unwatched run of a program, kept for both of its tests.
struct Pair {
    std::string failure;  // the grabbed run went wrong: why
    Reference reference;
    UnwatchedRun unwatched;
    Miss miss;
};

const Pair& Runs(int exo)
{
    static std::map<int, Pair> pairs;
    if (auto p = pairs.find(exo); p != pairs.end())
        return p->second;
    Pair& p = pairs[exo];
    const std::vector<int> animated = Exercises("animation");
    const std::vector<long>& frames =
        std::find(animated.begin(), animated.end(), exo) != animated.end() ? animatedFrames : stillFrames;
    Options o = WithPictures();
    for (long f : frames)
        o.frames.push_back(std::to_string(f));
    o.exitAfter = static_cast<unsigned long>(frames.back() + 1);
    RunProgram(ExoName(exo), o);
    std::vector<Image> grabbed;
    for (long f : frames) {
        if (!Exists(o.dir + "/frame-" + std::to_string(f) + ".png")) {
            p.failure = Phrase("unwatched.frame", {{"program", ExoName(exo)}, {"frame", std::to_string(f)}});
            return p;
        }
        grabbed.push_back(LoadFrame(o.dir, f));
    }
    p.reference = Build(grabbed);
    // Both tests of the program compare its window with the same frames, which name what the
    // unwatched run looks for: it is made once for both.
    std::string lookingFor = "frames";
    for (const Image& g : grabbed)
        lookingFor += ' ' + std::to_string(std::hash<std::string>{}(std::string(g.rgb.begin(), g.rgb.end())));
    // A second unwatched run when the first shows no matching picture: a machine too busy for
    // a moment may read an animated window only once it has moved on.
    for (int run = 0; run < 2 && (run == 0 || !p.unwatched.shown || p.miss.count > 0); run++) {
        p.unwatched = RunUnwatched(ExoName(exo), [&](const Image& im) { return Compare(p.reference, im).count; }, seconds,
                                   lookingFor);
        if (p.unwatched.shown)
            p.miss = Compare(p.reference, p.unwatched.picture);
    }
    return p;
}

void Check(int exo)
{
    const std::string program = ExoName(exo);
    const Pair& p = Runs(exo);
    GX42_ASSERT_TRUE(p.failure.empty()) << p.failure;
    const Reference& r = p.reference;
    // A picture that the whole frame moves in would compare nothing.
    GX42_ASSERT_GT(r.still, static_cast<long>(r.w) * r.h / 4) << Phrase("asks.unwatched-still", {{"program", program}});
    GX42_ASSERT_TRUE(p.unwatched.shown) << Say("unwatched.nowindow", {{"program", program},
                                                                  {"seconds", std::to_string(static_cast<int>(p.unwatched.seconds + 0.5))},
                                                                  {"code", std::to_string(p.unwatched.status)}});
    const Image& u = p.unwatched.picture;
    if (p.miss.count == 0)
        return;
    const Pixel at = p.miss.at;
    const Pixel f = InFrames(r, u, at.x, at.y);
    const Rgb watched = r.first[static_cast<size_t>(f.y) * r.w + f.x], seen = u.At(at.x, at.y);
    // The unwatched picture, beside the colour the grabbed frames show there.
    ProbeRecord probe;
    probe.image = u.path;
    probe.x = at.x;
    probe.y = at.y;
    probe.expected = {watched};
    probe.observed = seen;
    probe.tolerance = tolerance;
    probe.what = Phrase("point.unwatched", {{"program", program}});
    probe.passed = false;
    RecordProbe(probe);
    GX42_ADD_FAILURE() << Say("unwatched.differs", {{"program", program},
                                               {"x", std::to_string(at.x)},
                                               {"y", std::to_string(at.y)},
                                               {"watched", Str(watched)},
                                               {"unwatched", Str(seen)},
                                               {"n", std::to_string(p.miss.count)}});
}

class UnwatchedTest : public ::testing::TestWithParam<int> {};

}  // namespace

// What a user sees of the program is what the seen checks saw.
TEST_P(UnwatchedTest, ShowsWhatItShowsWatched)
{
    const int n = GetParam();
    GX42_CHECKS(Seen, "unwatched run", ExoName(n));
    Check(n);
}

// The calls the drawn checks read draw what the program draws when nothing logs them.
TEST_P(UnwatchedTest, DrawsAsWhenItsCallsAreLogged)
{
    const int n = GetParam();
    GX42_CHECKS(Drawn, "unwatched run", ExoName(n));
    Check(n);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, UnwatchedTest, ::testing::ValuesIn(Exercises()),
                         [](const ::testing::TestParamInfo<int>& i) { return ExoName(i.param); });
