#include "motions.h"

void SpinCube(double n, GLuint cube)
{
    glTranslated(2, 0, 0);
    glRotated(n * 0.04, 0, 1, 0);
    glCallList(cube);
}

void OrbitCube(double n, GLuint cube)
{
    // glRotated normalises the axis itself.
    glRotated(n * 0.03, -0.5, 0, 0.5);
    glTranslated(0, 1.5, 0);
    glRotated(n * 0.01, 1, 0, 0);
    glRotated(n * 0.02, 0, 1, 0);
    glRotated(n * 0.03, 0, 0, 1);
    glCallList(cube);
}

void PlaceLight(double n)
{
    const GLfloat poslum[4] = {0, 0, 0, 1};

    // A light that is off needs no position: the first frame after l turns it back on places it
    // at that frame's angle before anything is drawn.
    if (!glIsEnabled(GL_LIGHT0))
        return;
    glRotated(n * 0.02, -0.5, 0, 0.5);
    glTranslated(0, 1.5, 0);
    // GL keeps the position in eye coordinates, so the orbit stays fixed in the world.
    glLightfv(GL_LIGHT0, GL_POSITION, poslum);
    // Back to the caller's saved viewpoint, then saved again for the caller's own glPopMatrix.
    // Without the pop the axes and the user cube would ride on the light's orbit; without the
    // push that glPopMatrix would underflow, and cubes B and C would inherit the user cube's
    // move. Pushing a copy of our own instead would draw the same, one level deeper.
    glPopMatrix();
    glPushMatrix();
}
