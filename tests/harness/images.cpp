// Frames as images, and the probes that look at them and record what they looked at.

#include "internal.h"
#include "messages.h"
#include "pngfile.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harness::detail {

// Loads PNG frames into images and compares their pixels with expected colours, by the largest
// channel difference. The public probes differ only in the arguments they hand to Probe, which
// picks the pixel to judge, decides pass or fail and hands a filled record to RecordProbe. That
// appends the record to this shared list, passed or not, and words the gtest result. Near, Count,
// CountOther and NearAround measure colours the same way but leave no record.
std::vector<ProbeRecord> probes;

// ---- Probes ------------------------------------------------------------------------------

// How far c is from the nearest of `colours`, as the largest channel difference.
int Distance(Rgb c, const std::vector<Rgb>& colours)
{
    // With an empty list this stays INT_MAX, so no colour counts as near.
    int best = INT_MAX;
    // For example, (10, 20, 30) against (12, 20, 27) differs by 2, 0 and 3, which gives 3; the
    // smallest such figure over the list wins.
    for (const Rgb& e : colours)
        best = std::min(best, std::max({std::abs(c.r - e.r), std::abs(c.g - e.g), std::abs(c.b - e.b)}));
    return best;
}

// The pixel within `radius` of p closest to one of `colours` (outside the image: far away).
Rgb Closest(const Image& im, Pixel p, int radius, const std::vector<Rgb>& colours)
{
    // Starting from the centre and replacing only on a strictly smaller distance keeps the centre
    // on a tie, and otherwise the first pixel found row by row.
    Rgb best = im.At(p.x, p.y);
    // The area is a square of 2 * radius + 1 pixels a side: radius 2 looks at 25 pixels, radius 0
    // at p alone.
    for (int dy = -radius; dy <= radius; dy++)
        for (int dx = -radius; dx <= radius; dx++) {
            const Rgb c = im.At(p.x + dx, p.y + dy);
            if (Distance(c, colours) < Distance(best, colours))
                best = c;
        }
    return best;
}

std::string List(const std::vector<Rgb>& colours)
{
    std::string r;
    for (const Rgb& c : colours)
        r += (r.empty() ? "" : ", ") + Str(c);
    return r;
}

::testing::AssertionResult Probe(const Image& im, Pixel p, int radius, const std::vector<Rgb>& colours,
                                 bool absent, int tolerance, const std::string& what)
{
    ProbeRecord r;
    r.image = im.path;
    r.x = p.x;
    r.y = p.y;
    r.radius = radius;
    r.expected = colours;
    r.absent = absent;
    // One pixel is enough for both kinds of probe: if even the closest is beyond the tolerance, so
    // is every other pixel of the square.
    r.observed = Closest(im, p, radius, colours);
    r.tolerance = tolerance;
    r.what = what;
    // The comparison says whether a colour was found, and `absent` turns the verdict round. A
    // distance of 5 with tolerance 8 passes a probe that expects the colour and fails one that
    // forbids it.
    r.passed = (Distance(r.observed, colours) <= tolerance) != absent;
    return RecordProbe(std::move(r));
}

}  // namespace harness::detail

namespace harness {

using namespace detail;

// ---- Images ------------------------------------------------------------------------------

Image LoadPng(const std::string& path)
{
    Timed timed(Phase::Png);
    // Read as any file of the program's (see ReadFile), and no larger than a screen.
    pngfile::Picture p;
    std::string why;
    // Fail never returns, so the failing cases need no break and only a decoded picture gets past
    // the switch.
    switch (pngfile::Load(path, p, &why)) {
    case pngfile::Read::ok: break;
    case pngfile::Read::unreadable: Fail("cannot read " + path);
    case pngfile::Read::tooLarge: Fail("cannot read " + path + ": " + why);
    case pngfile::Read::undecodable: Fail("cannot decode " + path);
    }
    Image im;
    im.path = path;
    im.w = p.w;
    im.h = p.h;
    im.rgb = std::move(p.rgb);
    return im;
}

Image LoadFrame(const std::string& dir, long n)
{
    // The number is not padded: frame 7 is frame-7.png.
    return LoadPng(dir + "/frame-" + std::to_string(n) + ".png");
}

bool Near(Rgb a, Rgb b, int tolerance)
{
    // The tolerance is inclusive, and 0 asks for the exact colour.
    return Distance(a, {b}) <= tolerance;
}

std::string Str(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

int Count(const Image& im, Rgb c, int tolerance)
{
    int n = 0;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++)
            n += Near(im.At(x, y), c, tolerance);
    return n;
}

int CountOther(const Image& im, const std::vector<Swatch>& swatches)
{
    int n = 0;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++) {
            const Rgb c = im.At(x, y);
            // A pixel counts once, when it is near no swatch by that swatch's own tolerance; with
            // no swatches every pixel counts.
            n += std::none_of(swatches.begin(), swatches.end(),
                              [&](const Swatch& s) { return Near(c, s.colour, s.tolerance); });
        }
    return n;
}

// ---- Probes ------------------------------------------------------------------------------

::testing::AssertionResult ProbePixel(const Image& im, Pixel p, Rgb expected, int tolerance,
                                      const std::string& what)
{
    return Probe(im, p, 0, {expected}, false, tolerance, what);
}

::testing::AssertionResult ProbePixelOneOf(const Image& im, Pixel p, const std::vector<Rgb>& expected,
                                           int tolerance, const std::string& what)
{
    return Probe(im, p, 0, expected, false, tolerance, what);
}

::testing::AssertionResult ProbePixelNoneOf(const Image& im, Pixel p, const std::vector<Rgb>& colours,
                                            int tolerance, const std::string& what)
{
    return Probe(im, p, 0, colours, true, tolerance, what);
}

::testing::AssertionResult ProbeNeighbourhood(const Image& im, Pixel p, int radius, Rgb expected,
                                              int tolerance, const std::string& what)
{
    // A single matching pixel anywhere in the square is enough.
    return Probe(im, p, radius, {expected}, false, tolerance, what);
}

::testing::AssertionResult ProbeNeighbourhoodNoneOf(const Image& im, Pixel p, int radius,
                                                    const std::vector<Rgb>& colours, int tolerance,
                                                    const std::string& what)
{
    return Probe(im, p, radius, colours, true, tolerance, what);
}

::testing::AssertionResult RecordProbe(ProbeRecord r)
{
    std::ostringstream m;
    m << messages::Text(r.what, messages::Lang::En) << ": ";
    if (r.radius > 0)
        m << "around pixel (" << r.x << ", " << r.y << ") within " << r.radius;
    else
        m << "pixel (" << r.x << ", " << r.y << ")";
    m << " of " << r.image << " expected " << (r.absent ? "none of " : r.expected.size() > 1 ? "one of " : "")
      << List(r.expected) << " +/- " << r.tolerance << ", ";
    if (r.observed.r < 0)
        m << "but it lies outside the frame";
    else
        m << (r.radius > 0 ? "closest seen " : "seen ") << Str(r.observed);
    // Kept aside because the record is moved into the list next; the message, too, must be built
    // from r before that.
    const bool passed = r.passed;
    probes.push_back(std::move(r));
    if (!passed)
        Subject("probe");
    // The text goes with a success as well, so an assertion that expected the probe to fail can
    // still show what was seen.
    return (passed ? ::testing::AssertionSuccess() : ::testing::AssertionFailure()) << m.str();
}

const std::vector<ProbeRecord>& Probes()
{
    // This is the live list, not a copy: a later probe may reallocate it, so don't hold references
    // to its elements across one.
    return probes;
}

bool NearAround(const Image& im, Pixel p, int radius, Rgb c, int tolerance)
{
    return Near(Closest(im, p, radius, {c}), c, tolerance);
}

}  // namespace harness
