// The controls of the interactive programs, for either number type: exo5 keeps its viewpoint
// and cube in doubles, the later programs in floats. Every new value is computed in double
// precision and stored once, so a float is rounded exactly once per update.
#pragma once

#include <GL/glut.h>

#include <cmath>

// Keys z and s walk 0.3 forward and back along the heading `theta` (degrees), q and d 0.3
// left and right across it, always in the horizontal plane whatever the pitch; + and - rise
// and sink. Any other key changes nothing; there is no case folding, so Z does not walk.
template <typename T>
void MoveEye(unsigned char touche, T& px, T& py, T& pz, T theta)
{
    // 6.283185, not 2 * pi: the walk follows this constant. At a heading of 90, z moves pz by
    // -2.3e-8 (exo5's double pz drops below 5; a float pz stays 5); with 2 * pi it would be
    // -1.8e-17, and a walk at any heading but 0 would end elsewhere in its last digits.
    const double a = theta / 360.0 * 6.283185;
    switch (touche) {
    case '+':
        py = static_cast<T>(py + 0.3);
        break;
    case '-':
        py = static_cast<T>(py - 0.3);
        break;
    case 'd':
        px = static_cast<T>(px + 0.3 * std::cos(a));
        pz = static_cast<T>(pz + 0.3 * std::sin(a));
        break;
    case 'q':
        px = static_cast<T>(px - 0.3 * std::cos(a));
        pz = static_cast<T>(pz - 0.3 * std::sin(a));
        break;
    case 's':
        px = static_cast<T>(px - 0.3 * std::sin(a));
        pz = static_cast<T>(pz + 0.3 * std::cos(a));
        break;
    case 'z':
        px = static_cast<T>(px + 0.3 * std::sin(a));
        pz = static_cast<T>(pz - 0.3 * std::cos(a));
        break;
    default:
        break;
    }
}

// Pointer motion from (oldx, oldy) to (x, y) turns the view 90 degrees per 320 pixels.
// `theta` is brought back into [0, 360) by one 360 at most, `phi` is left unbounded.
template <typename T>
void TurnEye(int x, int y, T& phi, T& theta, GLint& oldx, GLint& oldy)
{
    phi = static_cast<T>(phi + static_cast<double>(y - oldy) * 90.0 / 320.0);
    theta = static_cast<T>(theta + static_cast<double>(x - oldx) * 90.0 / 320.0);
    if (theta >= 360)
        theta = static_cast<T>(theta - 360.0);
    if (theta < 0)
        theta = static_cast<T>(theta + 360.0);
    oldx = x;
    oldy = y;
}

// Arrows and page keys move the user cube 0.1 along the world axes, home and end turn it
// 5 degrees about its vertical axis. Other special keys change nothing.
template <typename T>
void MoveCube(int touche, T& cubepx, T& cubepy, T& cubepz, T& cuberot)
{
    switch (touche) {
    case GLUT_KEY_LEFT:
        cubepx = static_cast<T>(cubepx - 0.1);
        break;
    case GLUT_KEY_UP:
        cubepz = static_cast<T>(cubepz - 0.1);
        break;
    case GLUT_KEY_RIGHT:
        cubepx = static_cast<T>(cubepx + 0.1);
        break;
    case GLUT_KEY_DOWN:
        cubepz = static_cast<T>(cubepz + 0.1);
        break;
    case GLUT_KEY_PAGE_UP:
        cubepy = static_cast<T>(cubepy + 0.1);
        break;
    case GLUT_KEY_PAGE_DOWN:
        cubepy = static_cast<T>(cubepy - 0.1);
        break;
    case GLUT_KEY_HOME:
        cuberot = static_cast<T>(cuberot + 5.0);
        break;
    case GLUT_KEY_END:
        cuberot = static_cast<T>(cuberot - 5.0);
        break;
    default:
        break;
    }
}

// The first-person eye at (px, py, pz), turned by theta about Y then pitched by phi about X.
void ApplyViewpoint(double phi, double theta, double px, double py, double pz);

// Flips a GL capability (light, texturing): GL's own enable flag is the only record of it.
void Toggle(GLenum cap);
