// The scene of a frame as the program's own calls describe it, replayed from the frame
// grabber's log: the faces and lines its Draw sends, in eye space, with the capabilities,
// textures and projection in force; and what a pixel should show, as that scene says. For
// checks that hold whatever input moved the scene (the storm test), where the lab's own
// numbers cannot say where things are.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"

namespace harness {

struct Face {
    Vec eye[4];     // the corners in eye space
    Vec object[4];  // as the program gave them
    double s[4], t[4];
    int texture;    // upload index of the bound texture, -1 for none
};
struct Segment {
    Vec a, b;  // eye space
};
struct Texels {
    int w = 0, h = 0, components = 0;
    std::string bytes;
};

struct Scene {
    std::vector<Face> faces;  // in the order drawn
    std::vector<Segment> lines;
    bool depth = false, lighting = false, texturing = false;
    int w = 0, h = 0;  // the viewport
    double fovy = 0, aspect = 1;
    std::vector<Texels> textures;  // by upload index
};

// The calls of frame n's Draw: from its last glClear to its swap.
std::vector<Call> DrawCalls(const std::vector<Call>& trace, long n);
// Replays the calls up to the end of frame n; `dir` holds the uploaded texels (textures on).
Scene Replay(const std::vector<Call>& trace, long n, const std::string& dir);

struct Hit {
    int face = -1;        // -1: none; -2: two faces at the same depth, either may show
    double s = 0, t = 0;  // the texture coordinates there
};
// The face seen through the centre of pixel (x, y), x from the left and y from the top.
Hit Cast(const Scene& sc, double x, double y);
// How far, in pixels, (x, y) lies from the nearest line of the scene.
double LineDistance(const Scene& sc, double x, double y);
// The colour of a cube face without lighting or texture, from the side of the cube it lies on.
bool FaceColour(const Face& f, Rgb& c);
// The texel that nearest filtering picks at (s, t), with repeat wrapping.
Rgb Texel(const Texels& x, double s, double t);

// What a probe of a pixel may expect from the scene alone.
struct Expectation {
    enum Kind { Unsure, FlatColour, NotBlack, Background } kind = Unsure;
    Rgb colour{};
    int face = -1;
};

// What pixel (x, y) should show: a face's flat colour, a lit or textured face (not black), the
// background, or nothing sure where faces or lines meet.
Expectation Expect(const Scene& sc, int x, int y);
bool ShowsFace(const Expectation& e);
::testing::AssertionResult ProbeExpected(const Image& im, Pixel p, const Expectation& e, const std::string& what);
// Probes up to `most` pixels that show a face (or, with `background`, nothing), spread over
// the frame, nearest the centre first; returns how many.
int ProbeScene(const Image& im, const Scene& sc, bool background, int most, const std::string& what);

}  // namespace harness
