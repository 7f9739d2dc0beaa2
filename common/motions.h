// The animated parts of the scene, driven by the frame number n (the frame counter read as a
// number of frames): angles grow by a fixed number of degrees per frame.
#pragma once

#include <GL/gl.h>

// The frame counter wraps modulo 2^32. exo4 and exo5 read its 32 bits as a signed number,
// the later programs as unsigned: at frame 2^31 cube B of exo4 leaps from 105.88 to 254.08
// degrees where exo6's turns on to 105.92, and exo6 on jumps only at the wrap to 0.
// Converting by hand keeps the signed reading well defined.
inline GLint AsSigned(GLuint n)
{
    return n < 0x80000000u ? static_cast<GLint>(n) : -static_cast<GLint>(~n) - 1;
}

// Cube B: list `cube` turning in place at (2, 0, 0). The caller saves and restores the matrix.
void SpinCube(double n, GLuint cube);
// Cube C: list `cube` orbiting at radius 1.5 about the axis (-0.5, 0, 0.5) while tumbling.
// It leaves its transform on the matrix, unsaved: it is drawn last, and the next Draw starts
// again from the identity.
void OrbitCube(double n, GLuint cube);
// Light 0, when it is on, placed on cube C's circle (a turn every 18000 frames). Expects the
// viewpoint matrix saved by the caller's glPushMatrix, and saves it again after use.
void PlaceLight(double n);
