// The fixed views of exo1 to exo4: where a point of the scene lands in the window.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

const std::vector<Rgb> faceColours = {red, green, blue, yellow, cyan, magenta};

inline std::string Where(Vec v)
{
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

inline ::testing::AssertionResult InWindow(Pixel p, int w = lab::width, int h = lab::height)
{
    if (p.x >= 2 && p.y >= 2 && p.x < w - 2 && p.y < h - 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "set-up: pixel (" << p.x << ", " << p.y
                                         << ") is not inside the window";
}
