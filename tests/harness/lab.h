// The lab's facts, as the exercises state them: the window, its title and help text, the
// projection, the rates, places and steps, and what sets one exercise apart, for the tests that
// predict what a program does: once here, so that a test's expectation and the lab cannot drift
// apart, and no test compares exercise numbers.
#pragma once

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "harness.h"
#include "text.h"

namespace harness::lab {

// The window every program opens: its size, its place on the screen and its title, the
// prefix followed by the exercise's number, in Latin-1 bytes.
inline constexpr int width = 640, height = 480;
inline constexpr int windowX = 200, windowY = 200;
inline constexpr const char* titlePrefix = "GX42 TP2 - Introduction \xE0 OpenGL - Exo ";

// The help text that the programs with "input" print after their title line, then one line
// for the light's key with "light" and one for texturing's with "texture".
inline constexpr const char* helpControls = "\n"
                                            "CONTR\xD4LE POINT DE VUE\n"
                                            "---------------------\n"
                                            "Rotation : souris\n"
                                            "Se d\xE9placer : Z,Q,S,D\n"
                                            "Monter/descendre : +,-\n"
                                            "\n"
                                            "CONTR\xD4LE CUBE\n"
                                            "---------------------\n"
                                            "Tourner : home,end\n"
                                            "D\xE9placer : fl\xE8" "ches dir.\n"
                                            "Monter/descendre : pgup,pgdown\n"
                                            "\n";
inline constexpr const char* helpLight = "VRAC\n---------------------\nLumi\xE8res : l\n";
inline constexpr const char* helpTexture = "Textures : t\n";

inline constexpr double half = 0.25;  // every cube's half-size
// The axes' length: the programs that draw them each frame run them from -axes to axes along
// X, Y and Z; those with display lists compile axes of that length, from -axes / 2 to axes / 2.
// exo1's quad has its corners at (+-quadHalf, +-quadHalf, 0).
inline constexpr double axes = 10, quadHalf = 1;
// The projection of every program: gluPerspective(45, width / height, 1, 500), the aspect
// that of the window's size as the reshape gets it.
inline constexpr double fovy = 45, zNear = 1, zFar = 500;
inline constexpr double aspect = static_cast<double>(width) / height;
// The eye of the programs without "input", fixed at (2, 2, -5) and looking at the origin;
// the walked eye's start in those with it, looking down -Z.
inline constexpr Vec fixedEye{2, 2, -5};
inline constexpr Vec eye{0, 0, 5};

// The animated cubes, in degrees a frame: exo4's cube A turns about Y at the origin, cube B
// about Y at (2, 0, 0), cube C orbits about (-0.5, 0, 0.5) from (0, 1.5, 0) and tumbles about
// X, Y and Z.
inline constexpr double cubeARate = 0.05, cubeBRate = 0.04, orbitRate = 0.03;
inline constexpr double tumbleRates[3] = {0.01, 0.02, 0.03};
inline constexpr Vec cubeB{2, 0, 0};
inline constexpr Vec cubeCStart{0, 1.5, 0};
inline constexpr Vec orbitAxis{-0.5, 0, 0.5};
// From exo6 on, light 0 goes round the same orbit as cube C, at its own rate, placed at the
// origin of that frame (w = 1: a point light).
inline constexpr double lightRate = 0.02;
inline constexpr double lightPosition[4] = {0, 0, 0, 1};
// The light model's ambient, the same in every channel: with light 0 off a surface shows this
// factor times its material.
inline constexpr double ambient = 0.2;

// The keys' steps: a step of the walk, 0.3 along the heading (in radians, the heading in
// degrees / 360 x 6.283185); a move of the cube, 0.1; a turn of the cube, 5 degrees.
inline constexpr double walk = 0.3, twoPi = 6.283185;
inline constexpr double step = 0.1, turn = 5;

// The pointer turns the view by 90 degrees every 320 pixels, its first motion measured from
// the window's centre.
inline constexpr double degreesPerPixel = 90.0 / 320;
inline constexpr int centreX = width / 2, centreY = height / 2;

// The exercises that have `feature` and lack `without`, in order.
inline std::vector<int> ExercisesWith(const std::string& feature, const std::string& without)
{
    std::vector<int> r;
    for (int n : Exercises(feature))
        if (!Has(n, without))
            r.push_back(n);
    return r;
}

// The first exercise with `feature`, by name, for the sentences that say "from exo6 on".
inline std::string FirstWith(const std::string& feature)
{
    const std::vector<int> v = Exercises(feature);
    return v.empty() ? "" : ExoName(v.front());
}

// What sets the exercises apart besides the features of exercises.txt, said once here so that
// no test compares exercise numbers.
// The number type of the eye and the user cube: exo5 keeps them in doubles, the programs after
// it in floats.
inline bool DoubleState(int exo)
{
    return ExoName(exo) == "exo5";
}
// The first exercise with "input" that holds its state in doubles, or in floats.
inline std::string FirstHolding(bool doubles)
{
    for (int n : Exercises("input"))
        if (DoubleState(n) == doubles)
            return ExoName(n);
    return "";
}
// exo3 compiles the cube's list before the axes' and draws the cube first; the programs with
// the animation compile and draw the axes first.
inline bool CubeListFirst(int exo)
{
    return Has(exo, "lists") && !Has(exo, "animation");
}
// The reshape enables the depth test until the light came; from then on the start-up enables
// it once, with the light's own capabilities.
inline bool DepthTestInReshape(int exo)
{
    return Has(exo, "depth") && !Has(exo, "light");
}
// How far the axes reach from the origin.
inline double AxesReach(int exo)
{
    return Has(exo, "lists") ? axes / 2 : axes;
}
// The lit programs' material: a dim pink; white where the texture is a picture, so that it
// keeps its colours.
inline constexpr double pinkMaterial[3] = {1, 0.5, 0.8}, whiteMaterial[3] = {1, 1, 1};
inline const double* Material(int exo)
{
    return Has(exo, "jpeg") ? whiteMaterial : pinkMaterial;
}
// What a surface shows with light 0 off: the ambient factor times the material, in bytes.
inline Rgb Ambient(const double* material)
{
    auto byte = [&](int c) { return static_cast<int>(std::lround(255 * ambient * material[c])); };
    return {byte(0), byte(1), byte(2)};
}
inline const Rgb ambientPink = Ambient(pinkMaterial), ambientWhite = Ambient(whiteMaterial);

// A place or a list of the lab's numbers as the sentences write them, each in the fewest
// digits that give it back: "(2, 0, 0)", "0.02, -0.5, 0, 0.5".
inline std::string Numbers(std::initializer_list<double> v)
{
    std::string r;
    for (double x : v)
        r += (r.empty() ? "" : ", ") + text::Shortest(x);
    return r;
}
inline std::string At(Vec v)
{
    return "(" + Numbers({v.x, v.y, v.z}) + ")";
}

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
