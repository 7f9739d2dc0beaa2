// The eye and the user cube as a frame's calls hand them to GL, read from the trace with 17
// digits, so the number types show; shared by the drawn checks of the interactive programs.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "text.h"

using namespace harness;

// The eye and the user cube as one frame hands them to GL (the programs' own names).
struct ViewState {
    Named<double> phi{0, "phi"}, theta{0, "theta"}, px{0, "px"}, py{0, "py"}, pz{0, "pz"};
    Named<double> cubepx{0, "cubepx"}, cubepy{0, "cubepy"}, cubepz{0, "cubepz"}, cuberot{0, "cuberot"};
    bool light = false;
};

inline ViewState ReadState(const std::vector<Call>& frame)
{
    // The viewpoint: the two turns and the move before the first save. The user cube: the
    // last move and turn before the second list called, the cube's after the axes', wherever
    // and however the light was placed.
    ViewState e{};
    e.light = !Select(frame, "glLightfv").empty();
    std::vector<const Call*> viewRot, viewTr;
    const Call *cubeRot = nullptr, *cubeTr = nullptr;
    bool saved = false;
    int lists = 0;
    for (const Call& c : frame) {
        if (c.name == "glPushMatrix")
            saved = true;
        else if (c.name == "glCallList" && ++lists == 2)
            break;
        else if (c.name == "glRotated" && saved)
            cubeRot = &c;
        else if (c.name == "glRotated")
            viewRot.push_back(&c);
        else if (c.name == "glTranslated" && saved)
            cubeTr = &c;
        else if (c.name == "glTranslated")
            viewTr.push_back(&c);
    }
    if (viewRot.size() < 2 || viewTr.empty() || !cubeRot || !cubeTr) {
        GX42_ADD_FAILURE() << Say("frame.noview", {{"program", "@program.any"}, {"variant", OtherCalls(frame)}});
        return e;
    }
    e.phi = viewRot[0]->Arg(0);
    e.theta = viewRot[1]->Arg(0);
    e.px = -viewTr[0]->Arg(0);
    e.py = -viewTr[0]->Arg(1);
    e.pz = -viewTr[0]->Arg(2);
    e.cubepx = cubeTr->Arg(0);
    e.cubepy = cubeTr->Arg(1);
    e.cubepz = cubeTr->Arg(2);
    e.cuberot = cubeRot->Arg(0);
    return e;
}

// Beside the sample pictures, which exo8 and exo9 read at start.
inline Options Traced()
{
    Options o = WithPictures();
    o.trace = true;
    return o;
}

// The state shown by the next whole frame.
inline ViewState Now(Session& s)
{
    long f;
    s.Grab(&f);
    return ReadState(Frame(s.Trace(), f));
}

// The value a program stores: exactly v in exo5, v rounded to a float once from exo6 on. The
// float is volatile: GCC 12's -O3 vectorizes a few inlined calls side by side and drops the
// rounding to a float (double to float to double folded to nothing).
inline double Stored(int exo, double v)
{
    volatile float f = static_cast<float>(v);
    return lab::DoubleState(exo) ? v : static_cast<double>(f);
}

// Between two frames only the input callbacks run: they may flip a capability, nothing else,
// and ask for no redisplay. Draw's own request for the next frame follows its swap at once.
inline void ExpectCallbacksDrawNothing(const std::vector<Call>& t)
{
    bool inDraw = false, swapped = false;
    for (const Call& c : t) {
        if (c.name == "glutMainLoop" || c.name == "swap") {
            inDraw = false;
            swapped = c.name == "swap";
            continue;
        }
        const bool drawsRequest = swapped && c.name == "glutPostRedisplay";
        swapped = false;
        if (c.name == "glClear")
            inDraw = true;
        if (inDraw || drawsRequest || c.frame == 0)
            continue;
        GX42_EXPECT_TRUE(MayRunBetweenFrames(c)) << Phrase("asks.between-frames", {{"call", c.name}, {"frame", std::to_string(c.frame)}});
    }
}

class EyeTest : public ::testing::TestWithParam<int> {};
