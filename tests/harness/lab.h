// The lab's numbers, as the exercises state them, for the tests that predict where things are
// and how they move: once here, so that a test's expectation and the lab cannot drift apart.
#pragma once

#include "harness.h"

namespace harness::lab {

inline constexpr double half = 0.25;  // every cube's half-size
// The projection of every program: 45 degrees, near 1, far 500.
inline constexpr double fovy = 45, zNear = 1, zFar = 500;
// The walked eye's start from exo5 on, looking down -Z.
inline constexpr Vec eye{0, 0, 5};

// The animated cubes, in degrees a frame: exo4's cube A turns about Y at the origin, cube B
// about Y at (2, 0, 0), cube C orbits about (-0.5, 0, 0.5) from (0, 1.5, 0) and tumbles about
// X, Y and Z.
inline constexpr double cubeARate = 0.05, cubeBRate = 0.04, orbitRate = 0.03;
inline constexpr double tumbleRates[3] = {0.01, 0.02, 0.03};
inline constexpr Vec cubeB{2, 0, 0};
inline constexpr Vec cubeCStart{0, 1.5, 0};
inline constexpr Vec orbitAxis{-0.5, 0, 0.5};
// From exo6 on, light 0 goes round the same orbit as cube C, at its own rate.
inline constexpr double lightRate = 0.02;

// The keys' steps: the walk and the cube's moves, 0.1; a turn of the cube, 5 degrees.
inline constexpr double step = 0.1, turn = 5;

// Where cube B and cube C are on frame n, as model matrices.
inline Mat CubeBAt(long n)
{
    return Mul(Translate(cubeB), Rotate(static_cast<double>(n) * cubeBRate, {0, 1, 0}));
}

inline Mat CubeCAt(long n)
{
    const double d = static_cast<double>(n);
    Mat c = Mul(Rotate(d * orbitRate, orbitAxis), Translate(cubeCStart));
    c = Mul(c, Rotate(d * tumbleRates[0], {1, 0, 0}));
    c = Mul(c, Rotate(d * tumbleRates[1], {0, 1, 0}));
    return Mul(c, Rotate(d * tumbleRates[2], {0, 0, 1}));
}

}  // namespace harness::lab
