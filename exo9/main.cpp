// Exo 9: one picture per cube face. Six JPEG files, "face1.jpg" to "face6.jpg", go into six
// texture objects, and the cube list binds the right one before each face, so every cube
// shows picture k on its face k.

#include <GL/glut.h>

#include <cstdio>

#include "console.h"
#include "geometry.h"
#include "jpegload.h"
#include "motions.h"
#include "reshape.h"
#include "viewer.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 9";

static GLuint genList = 0;
static GLuint cpt = 0;  // frames drawn so far, modulo 2^32

// The eye: position, pitch about X and heading about Y (degrees); the last pointer position.
static GLfloat px = 0, py = 0, pz = 5;
static GLfloat phi = 0, theta = 0;
static GLint oldx = 320, oldy = 240;

// The user cube: centre and turn about its vertical axis (degrees).
static GLfloat cubepx = 0, cubepy = 0, cubepz = 0, cuberot = 0;

static GLfloat materiau[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// The six pictures, row 0 at the top, and their texture objects: texture[i] and name[i]
// belong to face i + 1.
static GLubyte texture[6][256][256][3];
static GLuint name[6];

// The textured cube with a bind before each face. The list keeps the names' values of the
// time it is built, so it must be built after the textures are made. Its parameter genList
// hides the global of that name: it is the list to fill, here the global's second name.
static void BuildCube(GLdouble side, GLuint genList)
{
    glNewList(genList, GL_COMPILE);
    const GLfloat h = static_cast<GLfloat>(side * 0.5);
    for (int f = 0; f < 6; f++) {
        // A texture cannot be bound inside glBegin/glEnd: one batch per face.
        glBindTexture(GL_TEXTURE_2D, name[f]);
        glBegin(GL_QUADS);
        TexturedFace(f, h);
        glEnd();
    }
    glEndList();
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

    // Overridden at once: the cube list binds a texture before each of its faces, so these
    // two binds change no pixel. They pick a cube's picture for a list that binds nothing:
    // with exo8's cube list, cube B would show face1.jpg and cube C face6.jpg.
    glPushMatrix();
    glBindTexture(GL_TEXTURE_2D, name[0]);
    SpinCube(n, genList + 1);
    glPopMatrix();

    glBindTexture(GL_TEXTURE_2D, name[5]);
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
    char fichier[16];  // "face6.jpg" needs 10 bytes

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

    // The first missing or unfit file ends the program with a message. Texturing and the six
    // names come before the first file, where exo8 reads its file first: the textures are the
    // same either way, and a bad file still ends the program before any frame is drawn.
    glEnable(GL_TEXTURE_2D);
    glGenTextures(6, name);
    for (int i = 0; i < 6; i++) {
        std::snprintf(fichier, sizeof fichier, "face%d.jpg", i + 1);
        LoadJpegImage(fichier, texture[i]);
        glBindTexture(GL_TEXTURE_2D, name[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_BYTE, texture[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }

    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);

    genList = glGenLists(2);
    BuildAxis(10.0, genList);
    BuildCube(0.5, genList + 1);

    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutSpecialFunc(Special);
    glutKeyboardFunc(Keyboard);
    glutMouseFunc(Mouse);
    glutPassiveMotionFunc(Motion);
    glutMainLoop();
    return 0;
}
