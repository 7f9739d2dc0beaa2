#include "reshape.h"

#include <GL/glu.h>

static void Viewport(int w, int h)
{
    // Draw loads the identity itself, so this changes no frame; the modelview is left clean
    // whatever comes after a reshape.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, w, h);
}

static void Perspective(int w, int h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Divided as doubles: an integer division would give 1 for 640 x 480 and 0 for a tall
    // window. A zero height gives an infinite aspect, left unguarded: such a window shows
    // nothing anyway.
    gluPerspective(45.0, static_cast<double>(w) / static_cast<double>(h), 1.0, 500.0);
}

void ReshapePlain(int w, int h)
{
    Viewport(w, h);
    Perspective(w, h);
}

// glClearDepth(1.0) restates GL's initial value, the far plane, so it changes no frame; it
// keeps the depth clear beside the test that relies on it (also in ReshapeClearDepth).
void ReshapeEnableDepth(int w, int h)
{
    Viewport(w, h);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    Perspective(w, h);
}

void ReshapeClearDepth(int w, int h)
{
    Viewport(w, h);
    glClearDepth(1.0);
    Perspective(w, h);
}
