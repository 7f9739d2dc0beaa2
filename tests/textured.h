// Points of the textured cubes' faces, and the frames that show every face; shared by the
// texture checks.
#pragma once

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "jpegfiles.h"

using namespace harness;

const double halfSize = lab::half;

// Pixels per world unit one unit in front of the eye: half the window's height over the tangent
// of half the field of view, 240 / tan(22.5 degrees).
const double pixelsPerUnit = lab::height / 2.0 / std::tan(lab::fovy / 2 * M_PI / 180);

// A cube's bounding sphere: half its diagonal.
const double boundingRadius = halfSize * std::sqrt(3.0);

// The point of face f at texture coordinate (s, t).
inline Vec OnFace(int f, double s, double t)
{
    const double w[4] = {(1 - s) * (1 - t), (1 - s) * t, s * t, s * (1 - t)};
    Vec p{0, 0, 0};
    for (int k = 0; k < 4; k++) {
        p.x += w[k] * faceCorners[f][k][0] * halfSize;
        p.y += w[k] * faceCorners[f][k][1] * halfSize;
        p.z += w[k] * faceCorners[f][k][2] * halfSize;
    }
    return p;
}

// Where the three cubes are on frame n, nothing pressed: the user cube at the origin, cube B
// turning at (2, 0, 0), cube C on its orbit.
inline std::vector<Mat> Cubes(long n)
{
    return {Identity(), lab::CubeBAt(n), lab::CubeCAt(n)};
}

// A point of a face at texture coordinate (s, t), where frame `frame` shows it.
struct FacePoint {
    long frame;
    int cube, face;
    double s, t;
    Pixel p;
};

inline std::string Describe(const FacePoint& q)
{
    const char* const cubes[] = {"@cube.user", "@cube.b", "@cube.c"};
    return Phrase("point.face-at", {{"frame", std::to_string(q.frame)}, {"cube", q.cube >= 0 && q.cube < 3 ? cubes[q.cube] : "?"},
                                    {"face", std::to_string(q.face + 1)}, {"s", Num(q.s)}, {"t", Num(q.t)}});
}

// Points of the faces that the eye at (0, 0, 5) sees squarely, away from the edges of their
// cube, from the axes (the row and column through the window's centre) and from the other
// cubes.
inline std::vector<FacePoint> VisiblePoints(long n, const std::vector<std::pair<double, double>>& st)
{
    const Vec eye{0, 0, 5};
    const Mat view = Translate({0, 0, -5});
    const std::vector<Mat> cubes = Cubes(n);
    std::vector<FacePoint> r;
    for (int c = 0; c < 3; c++)
        for (int f = 0; f < 6; f++) {
            const Vec centre = Apply(cubes[c], OnFace(f, 0.5, 0.5));
            const Vec middle = Apply(cubes[c], {0, 0, 0});
            const Vec normal{centre.x - middle.x, centre.y - middle.y, centre.z - middle.z};
            const Vec toEye{eye.x - centre.x, eye.y - centre.y, eye.z - centre.z};
            const double cosine = (normal.x * toEye.x + normal.y * toEye.y + normal.z * toEye.z) /
                                  (halfSize * std::sqrt(toEye.x * toEye.x + toEye.y * toEye.y + toEye.z * toEye.z));
            if (cosine < 0.3)
                continue;
            for (auto [s, t] : st) {
                const Vec world = Apply(cubes[c], OnFace(f, s, t));
                const Pixel p = Project(view, world);
                if (std::abs(p.x - lab::centreX) < 4 || std::abs(p.y - lab::centreY) < 4)
                    continue;
                bool hidden = false;
                for (int o = 0; o < 3; o++) {
                    if (o == c)
                        continue;
                    const Vec m = Apply(cubes[o], {0, 0, 0});
                    const Pixel q = Project(view, m);
                    const double dist = std::hypot(p.x - q.x, p.y - q.y);
                    hidden = hidden || (dist < boundingRadius * pixelsPerUnit / (5 - m.z) + 3 && m.z > world.z - 0.5);
                }
                if (!hidden)
                    r.push_back({n, c, f, s, t, p});
            }
        }
    return r;
}

// Set-up: the points reach every face and every cube, and are many.
inline ::testing::AssertionResult CoverEveryFace(const std::vector<FacePoint>& points, size_t minimum)
{
    std::set<int> faces, cubes;
    for (const FacePoint& q : points) {
        faces.insert(q.face);
        cubes.insert(q.cube);
    }
    if (faces.size() == 6 && cubes.size() == 3 && points.size() > minimum)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "set-up: the points reach " << faces.size() << " faces of "
                                         << cubes.size() << " cubes at " << points.size()
                                         << " places; every face and cube, and more than " << minimum
                                         << " places, are needed";
}

// The frames a run saved, each read once as the points come to it in order.
class SavedFrames {
public:
    explicit SavedFrames(std::string dir) : dir_(std::move(dir)) {}
    const Image& operator[](long n)
    {
        if (n != loaded_) {
            image_ = LoadFrame(dir_, n);
            loaded_ = n;
        }
        return image_;
    }

private:
    std::string dir_;
    long loaded_ = -1;
    Image image_;
};

// Frames at which, between them, every face of the tumbling cube C comes round to the eye
// (its -Y face only after 18000 frames).
const std::vector<std::string> tumbleFrames = {"0",    "700",  "1400", "2100", "2800",  "3500",
                                               "4200", "4900", "5600", "6300", "18600", "19200"};
