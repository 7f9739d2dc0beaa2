// A frame's calls as the lab makes them, built call by call; shared by the frame checks.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"

using namespace harness;

inline std::string D(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v == 0 ? 0.0 : v);
    return b;
}

inline std::string F(float v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.9g", v);
    return b;
}

// A place of the lab's as a logged call's three doubles.
inline std::string D(Vec v)
{
    return D(v.x) + " " + D(v.y) + " " + D(v.z);
}

// A logged call as one line. -0 and 0 are one value: a program may negate a zero or not.
inline std::string Line(const Call& c)
{
    std::string l = c.name;
    for (const std::string& a : c.args)
        l += " " + (a == "-0" ? std::string("0") : a);
    return l;
}

// The colours of the coloured cube's faces, in the order of faceCorners.
const char* const faceColours[6] = {"1 0 0", "0 1 0", "0 0 1", "1 1 0", "0 1 1", "1 0 1"};

// The eye, the user cube and the light, as the programs keep them.
struct State {
    double phi = 0, theta = 0, px = 0, py = 0, pz = 5;
    double cubepx = 0, cubepy = 0, cubepz = 0, cuberot = 0;
    bool light = true;
};

inline void Add(std::vector<std::string>& e, std::initializer_list<std::string> lines)
{
    e.insert(e.end(), lines);
}

// The light's position as glLightfv logs it, four floats.
inline std::string LightPosition()
{
    std::string r;
    for (double c : lab::lightPosition)
        r += (r.empty() ? "" : " ") + F(static_cast<float>(c));
    return r;
}

inline void CubeB(std::vector<std::string>& e, double n, unsigned cube, bool push = true)
{
    if (push)
        e.push_back("glPushMatrix");
    Add(e, {"glTranslated " + D(lab::cubeB), "glRotated " + D(n * lab::cubeBRate) + " 0 1 0", "glCallList " + std::to_string(cube),
            "glPopMatrix"});
}

inline void CubeC(std::vector<std::string>& e, double n, unsigned cube)
{
    Add(e, {"glRotated " + D(n * lab::orbitRate) + " " + D(lab::orbitAxis), "glTranslated " + D(lab::cubeCStart),
            "glRotated " + D(n * lab::tumbleRates[0]) + " 1 0 0", "glRotated " + D(n * lab::tumbleRates[1]) + " 0 1 0",
            "glRotated " + D(n * lab::tumbleRates[2]) + " 0 0 1", "glCallList " + std::to_string(cube)});
}

inline void Axes(std::vector<std::string>& e, const std::string& a)
{
    Add(e, {"glBegin " + Enum("GL_LINES"), "glVertex3f -" + a + " 0 0", "glVertex3f " + a + " 0 0", "glVertex3f 0 -" + a + " 0",
            "glVertex3f 0 " + a + " 0", "glVertex3f 0 0 -" + a, "glVertex3f 0 0 " + a, "glEnd"});
}

// The calls of Draw in frame n, from glClear to the swap. `base` is the list base that
// glGenLists returned; `first` and `last` the texture names of exo9's faces 1 and 6.
inline std::vector<std::string> ExpectedDraw(int exo, long frame, const State& s, unsigned base,
                                             const std::string& first = "", const std::string& last = "")
{
    const double n = static_cast<double>(frame);
    std::vector<std::string> e = {Has(exo, "depth") ? "glClear " + Mask({"GL_COLOR_BUFFER_BIT", "GL_DEPTH_BUFFER_BIT"})
                                                    : "glClear " + Mask({"GL_COLOR_BUFFER_BIT"}),
                                  "glMatrixMode " + Enum("GL_MODELVIEW"), "glLoadIdentity"};
    const std::string lookAt = "gluLookAt " + D(lab::fixedEye.x) + " " + D(lab::fixedEye.y) + " " + D(lab::fixedEye.z) + " 0 0 0 0 1 0";
    const unsigned axes = lab::CubeListFirst(exo) ? base + 1 : base, cube = lab::CubeListFirst(exo) ? base : base + 1;
    if (!Has(exo, "depth")) {
        const std::string q = F(static_cast<float>(lab::quadHalf));
        e.push_back(lookAt);
        Axes(e, F(static_cast<float>(lab::axes)));
        Add(e, {"glBegin " + Enum("GL_QUADS"), "glColor3d 1 0 0", "glVertex3f -" + q + " " + q + " 0", "glColor3d 0 1 0",
                "glVertex3f " + q + " " + q + " 0", "glColor3d 0 0 1", "glVertex3f " + q + " -" + q + " 0", "glColor3d 1 1 1",
                "glVertex3f -" + q + " -" + q + " 0", "glEnd"});
    } else if (!Has(exo, "lists")) {
        Add(e, {lookAt, "glColor3d 1 1 1"});
        Axes(e, F(static_cast<float>(lab::axes)));
        e.push_back("glBegin " + Enum("GL_QUADS"));
        for (int f = 0; f < 6; f++) {
            e.push_back("glColor3d " + std::string(faceColours[f]));
            for (const auto& c : faceCorners[f])
                e.push_back("glVertex3f " + F(c[0]) + " " + F(c[1]) + " " + F(c[2]));
        }
        e.push_back("glEnd");
    } else if (!Has(exo, "animation")) {
        Add(e, {lookAt, "glCallList " + std::to_string(cube), "glCallList " + std::to_string(axes)});
    } else if (!Has(exo, "input")) {
        Add(e, {lookAt, "glCallList " + std::to_string(axes), "glPushMatrix", "glRotated " + D(n * lab::cubeARate) + " 0 1 0",
                "glCallList " + std::to_string(cube), "glPopMatrix"});
        CubeB(e, n, cube);
        CubeC(e, n, cube);
    } else {
        Add(e, {"glRotated " + D(s.phi) + " 1 0 0", "glRotated " + D(s.theta) + " 0 1 0",
                "glTranslated " + D(-s.px) + " " + D(-s.py) + " " + D(-s.pz), "glPushMatrix"});
        if (Has(exo, "light")) {
            e.push_back(s.light ? "glIsEnabled " + Enum("GL_LIGHT0") + " 1" : "glIsEnabled " + Enum("GL_LIGHT0") + " 0");
            if (s.light)
                Add(e, {"glRotated " + D(n * lab::lightRate) + " " + D(lab::orbitAxis), "glTranslated " + D(lab::cubeCStart),
                        "glLightfv " + Enum("GL_LIGHT0") + " " + Enum("GL_POSITION") + " " + LightPosition(), "glPopMatrix", "glPushMatrix"});
        }
        Add(e, {"glCallList " + std::to_string(axes),
                "glTranslated " + D(s.cubepx) + " " + D(s.cubepy) + " " + D(s.cubepz),
                "glRotated " + D(s.cuberot) + " 0 1 0", "glCallList " + std::to_string(cube), "glPopMatrix"});
        if (Has(exo, "faces")) {
            Add(e, {"glPushMatrix", "glBindTexture " + Enum("GL_TEXTURE_2D") + " " + first});
            CubeB(e, n, cube, false);
            e.push_back("glBindTexture " + Enum("GL_TEXTURE_2D") + " " + last);
        } else {
            CubeB(e, n, cube);
        }
        CubeC(e, n, cube);
    }
    Add(e, {"stack 1", "swap " + std::to_string(frame)});
    return e;
}

// The calls of Draw in frame n as logged: from its glClear through its swap, without the
// grabber's own lines.
inline std::vector<std::string> ObservedDraw(const std::vector<Call>& trace, long n)
{
    std::vector<std::string> r;
    bool drawing = false;
    for (const Call& c : Frame(trace, n)) {
        drawing = drawing || c.name == "glClear";
        if (drawing && c.name != "grab")
            r.push_back(Line(c));
    }
    return r;
}

inline unsigned ListBase(const std::vector<Call>& trace)
{
    const auto gen = Select(trace, "glGenLists");
    return gen.empty() || gen[0].args.size() < 2 ? 0 : static_cast<unsigned>(std::stoul(gen[0].args[1]));
}

// Texture names of faces 1 and 6, as glGenTextures made them.
inline std::pair<std::string, std::string> FaceNames(const std::vector<Call>& trace)
{
    const auto gen = Select(trace, "glGenTextures");
    if (gen.empty() || gen[0].args.size() < 7)
        return {"?", "?"};
    return {gen[0].args[1], gen[0].args[6]};
}

// From the first swap to the last one logged: every swap but the last is followed at once by
// Draw's request for the next frame, and nothing else asks for one; before a frame's glClear
// only input callbacks run, and they may only flip a capability. (Before the first swap comes
// GLUT's first reshape; after the last there is nothing to see: the grabber ends a run inside
// it, and a running program's log is complete on disk up to its last swap only.)
inline ::testing::AssertionResult OneRequestAfterEachSwap(const std::vector<Call>& trace)
{
    size_t start = 0, end = trace.size();
    while (start < trace.size() && trace[start].name != "swap")
        start++;
    while (end > start && trace[end - 1].name != "swap")
        end--;
    if (start == trace.size())
        return ::testing::AssertionFailure() << Phrase("asks.swaps", {{"n", "0"}});
    long swaps = 0;
    bool inDraw = false;
    for (size_t i = start; i < end; i++) {
        const Call& c = trace[i];
        if (c.name == "swap") {
            swaps++;
            inDraw = false;
            if (i + 1 == end)
                break;
            if (trace[i + 1].name != "glutPostRedisplay")
                return ::testing::AssertionFailure()
                       << Phrase("asks.swap-request", {{"n", c.args.empty() ? "?" : c.args[0]}, {"call", Line(trace[i + 1])}});
            i++;  // Draw's own request
            continue;
        }
        if (c.name == "glClear")
            inDraw = true;
        if (c.name == "glutPostRedisplay")
            return ::testing::AssertionFailure() << Phrase("asks.one-request", {{"frame", std::to_string(c.frame)},
                                                                                {"draw", inDraw ? "1" : ""},
                                                                                {"callback", inDraw ? "" : "1"}});
        if (!inDraw && !MayRunBetweenFrames(c))
            return ::testing::AssertionFailure()
                   << Phrase("asks.nothing-between", {{"call", Line(c)}, {"frame", std::to_string(c.frame)}});
    }
    if (swaps < 2)
        return ::testing::AssertionFailure() << Phrase("asks.swaps", {{"n", std::to_string(swaps)}});
    return ::testing::AssertionSuccess();
}
