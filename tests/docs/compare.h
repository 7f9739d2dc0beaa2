// Comparing a picture of docs/images with what a program draws now, for the tests of the
// gallery and the animation. The comparison forgives what another Mesa version or processor
// may change: a few levels per channel, and a shift of one pixel (edges of faces and lines
// rasterised a little differently); a tiny share of pixels may even differ beyond that.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "pngfile.h"

namespace gallery {

// How far a pixel may be from its counterpart, in levels of any channel.
inline constexpr int kLevels = 8;
// How far (in pixels, either way) its counterpart may lie.
inline constexpr int kShift = 1;
// The share of pixels that may still have no counterpart.
inline constexpr double kShare = 0.001;

struct Picture : pngfile::Picture {
    const unsigned char* At(int x, int y) const
    {
        return &rgb[(static_cast<size_t>(y) * w + x) * 3];
    }
};

// Empty message: read. Otherwise why not.
inline std::string Load(const std::string& path, Picture& p)
{
    std::string why;
    return pngfile::Load(path, p, &why) == pngfile::Read::ok ? "" : why;
}

inline bool Close(const unsigned char* a, const unsigned char* b)
{
    for (int c = 0; c < 3; c++)
        if (std::abs(a[c] - b[c]) > kLevels)
            return false;
    return true;
}

// True when some pixel of `other` within kShift of (x, y) is close to a's pixel there.
inline bool HasCounterpart(const Picture& a, const Picture& other, int x, int y)
{
    for (int dy = -kShift; dy <= kShift; dy++)
        for (int dx = -kShift; dx <= kShift; dx++) {
            const int u = x + dx, v = y + dy;
            if (u >= 0 && v >= 0 && u < other.w && v < other.h && Close(a.At(x, y), other.At(u, v)))
                return true;
        }
    return false;
}

struct Difference {
    long unmatched = 0;  // pixels without a counterpart, in either picture
    long changed = 0;    // pixels not exactly equal
    int left = 0, top = 0, right = -1, bottom = -1;  // box of the unmatched pixels
};

inline Difference Compare(const Picture& a, const Picture& b)
{
    Difference d;
    for (int y = 0; y < a.h; y++)
        for (int x = 0; x < a.w; x++) {
            if (std::equal(a.At(x, y), a.At(x, y) + 3, b.At(x, y)))
                continue;
            d.changed++;
            if (HasCounterpart(a, b, x, y) && HasCounterpart(b, a, x, y))
                continue;
            if (d.unmatched++ == 0) {
                d.left = d.right = x;
                d.top = d.bottom = y;
            }
            d.left = std::min(d.left, x);
            d.right = std::max(d.right, x);
            d.top = std::min(d.top, y);
            d.bottom = std::max(d.bottom, y);
        }
    return d;
}

}  // namespace gallery
