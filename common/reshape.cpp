#include "reshape.h"

#include <GL/glu.h>

static void Viewport(int w, int h)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, w, h);
}

static void Perspective(int w, int h)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Divided as doubles: an integer division would give 1 for 640 x 480 and 0 for a tall
    // window.
    gluPerspective(45.0, static_cast<double>(w) / static_cast<double>(h), 1.0, 500.0);
}

void ReshapePlain(int w, int h)
{
    Viewport(w, h);
    Perspective(w, h);
}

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
