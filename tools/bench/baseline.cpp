// The benchmark's baseline: a GLUT program with the exercises' window (640 x 480 at (200, 200),
// GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH) whose frame only clears colour and depth and swaps,
// asking for the next frame at once as they do. What an exercise costs beyond it is its scene.
#include <GL/glut.h>

static void Draw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glutPostRedisplay();
}

// The viewport follows the window, as in the exercises (the frame grabber reads that size).
static void Reshape(int w, int h)
{
    glViewport(0, 0, w, h);
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(200, 200);
    glutCreateWindow("GX42 TP2 - Baseline");
    glClearColor(0, 0, 0, 1);
    glutDisplayFunc(Draw);
    glutReshapeFunc(Reshape);
    glutMainLoop();
    return 0;
}
