// The grabber's test program: one window, whose first frame makes every call of the table in
// grabber_calls.h, between two window titles that mark where they begin and end in the log.

#include "grabber_calls.h"

namespace {

void Draw()
{
    glutSetWindowTitle("begin");
    for (const auto& c : grabbercalls::loggedCalls)
        c.make();
    glutSetWindowTitle("end");
    glutSwapBuffers();
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
    glutInitWindowSize(64, 64);
    glutCreateWindow("grabber calls");
    glutDisplayFunc(Draw);
    glutMainLoop();
    return 0;
}
