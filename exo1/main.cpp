// Exo 1: a first OpenGL window. From a fixed eye, three white axes and a quad whose four
// corners have four colours, drawn in immediate mode every frame. There is no depth
// buffer: what is drawn last covers what was drawn before it.

#include <GL/glut.h>

#include "geometry.h"
#include "reshape.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 1";

void Draw()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The eye is on the -Z side, so x grows to the left: the red corner (-1, 1) shows at the
    // upper right.
    gluLookAt(2, 2, -5, 0, 0, 0, 0, 1, 0);

    // No colour of their own: the axes take the current one, GL's initial white on the first
    // frame and the last corner's white on every later one. A glColor3d here would change
    // nothing seen; a last corner of another colour would tint them from the second frame on.
    glBegin(GL_LINES);
    AxisVertices(10);
    glEnd();

    glBegin(GL_QUADS);
    glColor3d(1, 0, 0);
    glVertex3f(-1, 1, 0);
    glColor3d(0, 1, 0);
    glVertex3f(1, 1, 0);
    glColor3d(0, 0, 1);
    glVertex3f(1, -1, 0);
    glColor3d(1, 1, 1);
    glVertex3f(-1, -1, 0);
    glEnd();

    glutSwapBuffers();
    glutPostRedisplay();
}

void Reshape(int w, int h)
{
    ReshapePlain(w, h);
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(200, 200);
    glutCreateWindow(titre);

    // Alpha 0 here, 1 from exo2 on: the window asks for no alpha channel (no GLUT_ALPHA), so
    // the alpha is not kept and both clear to the same black; only GL's clear value differs.
    glClearColor(0, 0, 0, 0);

    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutMainLoop();
    return 0;
}
