// Exo 2: the quad of exo 1 becomes a cube with one colour per face. A depth buffer and the
// depth test (enabled on every reshape) make the cube hide what lies behind it, whatever
// the order of drawing.

#include <GL/glut.h>

#include "geometry.h"
#include "reshape.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 2";

void Draw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(2, 2, -5, 0, 0, 0, 0, 1, 0);

    glColor3d(1, 1, 1);
    glBegin(GL_LINES);
    AxisVertices(10);
    glEnd();

    ColourFaces(1);

    glutSwapBuffers();
    glutPostRedisplay();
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

    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutMainLoop();
    return 0;
}
