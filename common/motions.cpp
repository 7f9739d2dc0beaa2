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

    if (!glIsEnabled(GL_LIGHT0))
        return;
    glRotated(n * 0.02, -0.5, 0, 0.5);
    glTranslated(0, 1.5, 0);
    // GL keeps the position in eye coordinates, so the orbit stays fixed in the world.
    glLightfv(GL_LIGHT0, GL_POSITION, poslum);
    glPopMatrix();
    glPushMatrix();
}
