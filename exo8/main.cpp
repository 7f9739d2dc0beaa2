// Exo 8: the texture is now a picture read from the JPEG file "texture.jpg" (256 x 256,
// colour) in the working directory, and the material is white so that the lighting shades
// the picture without tinting it.

#include <GL/glut.h>

#include "console.h"
#include "geometry.h"
#include "jpegload.h"
#include "motions.h"
#include "reshape.h"
#include "viewer.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 8";

static GLuint genList = 0;
static GLuint cpt = 0;  // frames drawn so far, modulo 2^32

// The eye: position, pitch about X and heading about Y (degrees); the last pointer position.
static GLfloat px = 0, py = 0, pz = 5;
static GLfloat phi = 0, theta = 0;
static GLint oldx = 320, oldy = 240;

// The user cube: centre and turn about its vertical axis (degrees).
static GLfloat cubepx = 0, cubepy = 0, cubepz = 0, cuberot = 0;

static GLfloat materiau[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The picture, row 0 at the top: it lies along t = 0 of the texture.
static GLubyte texture[256][256][3];

// exo8's own form of the loader: its one picture always goes into this file's `texture`.
void LoadJpegImage(const char* fichier)
{
    LoadJpegImage(fichier, texture);
}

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

    // Ends the program with a message if the file is missing or unfit.
    LoadJpegImage("texture.jpg");
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, texture);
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
