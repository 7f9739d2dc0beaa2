// Exo 7: texturing. The cubes carry a built-in 2 x 2 black-and-white checker, sharp at any
// distance (nearest filtering), modulated by the lighting of exo 6; t switches texturing
// off and on.

#include <GL/glut.h>

#include "console.h"
#include "geometry.h"
#include "motions.h"
#include "reshape.h"
#include "viewer.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 7";

static GLuint genList = 0;
static GLuint cpt = 0;  // frames drawn so far, modulo 2^32

// The eye: position, pitch about X and heading about Y (degrees); the last pointer position.
static GLfloat px = 0, py = 0, pz = 5;
static GLfloat phi = 0, theta = 0;
static GLint oldx = 320, oldy = 240;

// The user cube: centre and turn about its vertical axis (degrees).
static GLfloat cubepx = 0, cubepy = 0, cubepz = 0, cuberot = 0;

static GLfloat materiau[4] = {1.0f, 0.5f, 0.8f, 1.0f};

// The checker, red, green, blue and alpha bytes: row 0 lies at t = 0, black at (0, 0) and (1, 1).
// The alpha bytes show nowhere: blending and the alpha test stay off.
static GLubyte texture[16] = {
    0, 0, 0, 0,         255, 255, 255, 255,
    255, 255, 255, 255, 0, 0, 0, 0,
};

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
    // The axes carry no texture coordinate and take the current one, (0, 0) on the first frame
    // and the cube list's last (1, 0) after: both fall on the black texel, so the axes vanish
    // while texturing is on and come back with t.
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
    switch (touche) {
    case 'l':
        Toggle(GL_LIGHT0);
        break;
    case 't':
        Toggle(GL_TEXTURE_2D);
        break;
    default:
        MoveEye(touche, px, py, pz, theta);
        break;
    }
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
    GLuint name;  // the one texture, bound for the whole run

    ConsoleWithLightAndTexture(titre);

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(200, 200);
    glutCreateWindow(titre);

    glClearColor(0, 0, 0, 1);

    // Once, with the rest of the fixed state: Reshape no longer enables the depth test, and
    // nothing ever disables it.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, materiau);

    // Level 0 only: nearest minification needs no mipmaps. Internal format 4 is GL 1.0's count
    // of components, which GL takes as GL_RGBA: writing GL_RGBA would make the same texture.
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);

    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    genList = glGenLists(2);
    BuildAxis(10.0, genList);
    BuildTexturedCube(0.5, genList + 1);

    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutSpecialFunc(Special);
    glutKeyboardFunc(Keyboard);
    glutMouseFunc(Mouse);
    glutPassiveMotionFunc(Motion);
    glutMainLoop();
    return 0;
}
