// Exo 5: the user takes the controls. A help text on the console; a first-person eye walked
// with z, q, s, d, + and - and turned by the mouse; the spinning cube of exo 4 becomes a
// cube moved by the arrows and page keys and turned by home and end.

#include <GL/glut.h>

#include "console.h"
#include "geometry.h"
#include "motions.h"
#include "reshape.h"
#include "viewer.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 5";

static GLuint genList = 0;
static GLuint cpt = 0;  // frames drawn so far, modulo 2^32

// The eye: position, pitch about X and heading about Y (degrees); the last pointer position.
// Doubles here, floats from exo6 on, which differ in the last digits: at a heading of 90, z
// takes pz from 5 to 4.99999998 here, while a float pz stays 5.
static GLdouble px = 0, py = 0, pz = 5;
static GLdouble phi = 0, theta = 0;
static GLint oldx = 320, oldy = 240;

// The user cube: centre and turn about its vertical axis (degrees). Ten right arrows leave
// cubepx at 0.9999999999999999 here and at 1.00000012 in exo6's floats: neither is 1.
static GLdouble cubepx = 0, cubepy = 0, cubepz = 0, cuberot = 0;

void Draw()
{
    // Read as signed, as in exo4: past 2^31 frames the angles turn large and negative;
    // exo6 on reads it unsigned.
    const double n = AsSigned(cpt);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ApplyViewpoint(phi, theta, px, py, pz);

    glPushMatrix();
    glCallList(genList);
    glTranslated(cubepx, cubepy, cubepz);
    glRotated(cuberot, 0, 1, 0);
    glCallList(genList + 1);
    glPopMatrix();

    glPushMatrix();
    SpinCube(n, genList + 1);
    glPopMatrix();

    OrbitCube(n, genList + 1);

    glutSwapBuffers();
    glutPostRedisplay();
    cpt++;
}

// This program's only enable of the depth test: GLUT reshapes before the first frame, so
// every frame is depth tested; later resizes enable it again, to no effect.
void Reshape(int w, int h)
{
    ReshapeEnableDepth(w, h);
}

void Keyboard(unsigned char touche, int, int)
{
    MoveEye(touche, px, py, pz, theta);
}

void Special(int touche, int, int)
{
    MoveCube(touche, cubepx, cubepy, cubepz, cuberot);
}

// Registered though empty: the buttons are ignored by choice, in a handler of their own,
// not by omission; unregistering it would change nothing seen. A drag turns nothing either,
// since only passive motion (no button held) is watched.
void Mouse(int, int, int, int)
{
}

void Motion(int x, int y)
{
    TurnEye(x, y, phi, theta, oldx, oldy);
}

int main(int argc, char** argv)
{
    Console(titre);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(200, 200);
    glutCreateWindow(titre);

    glClearColor(0, 0, 0, 1);

    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    genList = glGenLists(2);
    BuildAxis(10.0, genList);
    BuildColourCube(0.5, genList + 1);

    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutSpecialFunc(Special);
    glutKeyboardFunc(Keyboard);
    glutMouseFunc(Mouse);
    glutPassiveMotionFunc(Motion);
    glutMainLoop();
    return 0;
}
