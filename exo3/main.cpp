// Exo 3: the scene of exo 2, compiled once at start-up into two display lists that every
// frame only calls: the cube (edge 2) in the first list name, the axes (now reaching only
// 5 each way) in the second.

#include <GL/glut.h>

#include "geometry.h"
#include "reshape.h"

static const char titre[] = "GX42 TP2 - Introduction \xE0 OpenGL - Exo 3";

static GLuint genList = 0;

void Draw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(2, 2, -5, 0, 0, 0, 0, 1, 0);

    glCallList(genList);
    glCallList(genList + 1);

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

    // Cube in the first name, axes in the second, the other way round from exo4 on: each list
    // is called by its name and the depth test sorts the pixels, so the order shows nowhere.
    genList = glGenLists(2);
    BuildColourCube(2.0, genList);
    BuildAxis(10.0, genList + 1);

    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutMainLoop();
    return 0;
}
