// Exo 4: animation. Three copies of a small cube list, moved by angles that grow with the
// frame counter: cube A spins at the origin, cube B spins in place at (2, 0, 0), cube C
// orbits the origin while tumbling. The axis list now comes first, the cube list second.

#include <GL/glut.h>

#include "geometry.h"
#include "motions.h"
#include "reshape.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 4";

static GLuint genList = 0;
static GLuint cpt = 0;  // frames drawn so far, modulo 2^32

void Draw()
{
    // Read as signed, as in exo5: past 2^31 frames the angles turn large and negative.
    const double n = AsSigned(cpt);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(2, 2, -5, 0, 0, 0, 0, 1, 0);

    glCallList(genList);

    glPushMatrix();
    glRotated(n * 0.05, 0, 1, 0);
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

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(200, 200);
    glutCreateWindow(titre);

    glClearColor(0, 0, 0, 1);

    genList = glGenLists(2);
    BuildAxis(10.0, genList);
    BuildColourCube(0.5, genList + 1);

    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutMainLoop();
    return 0;
}
