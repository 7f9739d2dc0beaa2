// The scene's geometry: matrices as GL keeps them, and where a world point shows in the window.

#include "internal.h"
#include "lab.h"

#include <cmath>

namespace harness {

using namespace detail;

// ---- Geometry ----------------------------------------------------------------------------

Mat Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Matrices are column-major: row l of column c sits at index c * 4 + l. The product applies b to a
// point first, then a.
Mat Mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int c = 0; c < 4; c++)
        for (int l = 0; l < 4; l++) {
            double s = 0;
            for (int k = 0; k < 4; k++)
                s += a[k * 4 + l] * b[c * 4 + k];
            r[c * 4 + l] = s;
        }
    return r;
}

namespace {

Mat Perspective(double fovy, double aspect, double zNear, double zFar)
{
    // fovy is the full angle in degrees, so dividing by 360 halves it as well as converting it: 90
    // gives tan(45°) and f = 1.
    const double f = 1 / std::tan(fovy * M_PI / 360);
    Mat m{};
    m[0] = f / aspect;
    m[5] = f;
    // With w = -z from m[11], these terms send z = -zNear to -1 and z = -zFar to 1 after the
    // division in Apply.
    m[10] = (zFar + zNear) / (zNear - zFar);
    m[11] = -1;
    m[14] = 2 * zFar * zNear / (zNear - zFar);
    return m;
}

Vec Normalise(Vec v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

Mat LookAt(Vec eye, Vec centre, Vec up)
{
    const Vec f = Normalise({centre.x - eye.x, centre.y - eye.y, centre.z - eye.z});
    // up must not be parallel to the viewing direction: the cross product would be zero and
    // Normalise would divide by zero.
    const Vec s = Normalise(Cross(f, up));
    // Already of unit length, since s and f are perpendicular unit vectors.
    const Vec u = Cross(s, f);
    Mat m = Identity();
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
    // The translation acts first, bringing the eye to the origin before the axes are turned.
    return Mul(m, Translate({-eye.x, -eye.y, -eye.z}));
}

Mat Rotate(double deg, Vec axis)
{
    const Vec a = Normalise(axis);
    const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180), t = 1 - c;
    Mat m = Identity();
    // Positive angles turn counterclockwise seen from the axis's tip: 90 about z takes (1, 0, 0)
    // to (0, 1, 0).
    m[0] = t * a.x * a.x + c, m[4] = t * a.x * a.y - s * a.z, m[8] = t * a.x * a.z + s * a.y;
    m[1] = t * a.x * a.y + s * a.z, m[5] = t * a.y * a.y + c, m[9] = t * a.y * a.z - s * a.x;
    m[2] = t * a.x * a.z - s * a.y, m[6] = t * a.y * a.z + s * a.x, m[10] = t * a.z * a.z + c;
    return m;
}

Mat Translate(Vec t)
{
    Mat m = Identity();
    m[12] = t.x, m[13] = t.y, m[14] = t.z;
    return m;
}

Vec Apply(const Mat& m, Vec p)
{
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    // w stays 1 for rotations and translations; under Perspective it is the depth in front of the
    // eye, negative for points behind, which are not rejected.
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {x / w, y / w, z / w};
}

Pixel Project(const Mat& mv, Vec p, int w, int h)
{
    const Vec n = Apply(Mul(Perspective(lab::fovy, static_cast<double>(w) / h, lab::zNear, lab::zFar), mv), p);
    const double fx = (n.x + 1) / 2 * w, fy = (n.y + 1) / 2 * h;
    // floor keeps -0.5 outside at -1, where a plain cast would give 0. Rows count from the top:
    // with h = 600, fy = 300 gives row 299.
    return {static_cast<int>(std::floor(fx)), h - 1 - static_cast<int>(std::floor(fy))};
}

Pixel Project(const Mat& mv, Vec p)
{
    return Project(mv, p, lab::width, lab::height);
}

Mat FixedEye()
{
    return LookAt(lab::fixedEye, {0, 0, 0}, {0, 1, 0});
}

}  // namespace harness
