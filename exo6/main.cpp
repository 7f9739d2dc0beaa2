// Exo 6: lighting. One positional light circles the origin on cube C's path and l switches
// it off and on; every surface now takes its colour from one material. The depth test is
// enabled once at start-up, and the viewpoint and cube are kept in floats.

#include <GL/glut.h>

#include "console.h"
#include "geometry.h"
#include "motions.h"
#include "reshape.h"
#include "viewer.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 6";

static GLuint genList = 0;
static GLuint cpt = 0;  // frames drawn so far, modulo 2^32

// The eye: position, pitch about X and heading about Y (degrees); the last pointer position.
// Floats from here on, where exo5 has doubles: each update is rounded to a float once when
// stored, so at a heading of 90 z leaves pz at 5 (exo5's drops to 4.99999998).
static GLfloat px = 0, py = 0, pz = 5;
static GLfloat phi = 0, theta = 0;
static GLint oldx = 320, oldy = 240;

// The user cube: centre and turn about its vertical axis (degrees). Ten right arrows leave
// cubepx at 1.00000012, the float just above 1, where exo5's doubles reach 0.9999999999999999.
static GLfloat cubepx = 0, cubepy = 0, cubepz = 0, cuberot = 0;

static GLfloat materiau[4] = {1.0f, 0.5f, 0.8f, 1.0f};

void Draw()
{
    // Read unsigned: the angles grow for 2^32 frames before they wrap to 0, where exo4 and
    // exo5 read the counter as signed and turn negative at 2^31.
    const double n = cpt;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ApplyViewpoint(phi, theta, px, py, pz);

    glPushMatrix();
    PlaceLight(n);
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

void Reshape(int w, int h)
{
    ReshapeClearDepth(w, h);
}

void Keyboard(unsigned char touche, int, int)
{
    if (touche == 'l')
        Toggle(GL_LIGHT0);
    else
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
    ConsoleWithLight(titre);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(200, 200);
    glutCreateWindow(titre);

    glClearColor(0, 0, 0, 1);

    // Once, with the rest of the fixed state: Reshape no longer enables the depth test, and
    // nothing ever disables it.
    glEnable(GL_DEPTH_TEST);
    // No normals are ever given: every vertex is lit with GL's initial normal (0, 0, 1), so a
    // cube's faces differ in shade only by where they lie from the light. Giving each face its
    // own normal would change every lit frame.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, materiau);

    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    // The lists still carry their colours, which lighting ignores (no colour material): every
    // surface, the axes too, shows materiau.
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
