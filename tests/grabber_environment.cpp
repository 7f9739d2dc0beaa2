// A test program of the grabber's: from its main it prints what getenv tells of LD_PRELOAD and
// GRAB_DIR, and every variable of its environment that names the grabber or its settings, then
// draws frames in a window of 64 x 64 pixels until the grabber ends it.

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <unistd.h>

namespace {

void Draw()
{
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv)
{
    for (const char* name : {"LD_PRELOAD", "GRAB_DIR"}) {
        const char* v = std::getenv(name);
        std::printf("getenv %s: %s\n", name, v ? v : "(none)");
    }
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "LD_PRELOAD=", 11) == 0 || std::strncmp(*e, "GRAB_", 5) == 0)
            std::printf("environ %s\n", *e);
    std::fflush(stdout);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB);
    glutInitWindowSize(64, 64);
    glutCreateWindow("grabber environment");
    glutDisplayFunc(Draw);
    glutMainLoop();
    return 0;
}
