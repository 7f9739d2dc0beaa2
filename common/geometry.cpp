#include "geometry.h"

const GLfloat faces[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},      // +X
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},      // +Z
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},  // -X
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},  // -Z
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},      // +Y
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},  // -Y
};

const GLdouble couleurs[6][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1},
};

// t grows from the first corner to the second, s from the first to the fourth: on the four
// side faces s runs down and t across, so their pictures show transposed (the top row down the
// left edge). Swapping the pairs would turn them upright and change every textured frame.
const GLint coins[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Multiplying by a sign of 1 or -1 is exact: the vertices are h and -h to the bit.
static void Corner(int f, int c, GLfloat h)
{
    glVertex3f(faces[f][c][0] * h, faces[f][c][1] * h, faces[f][c][2] * h);
}

void AxisVertices(GLfloat a)
{
    glVertex3f(-a, 0, 0);
    glVertex3f(a, 0, 0);
    glVertex3f(0, -a, 0);
    glVertex3f(0, a, 0);
    glVertex3f(0, 0, -a);
    glVertex3f(0, 0, a);
}

void ColourFaces(GLfloat h)
{
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; f++) {
        glColor3d(couleurs[f][0], couleurs[f][1], couleurs[f][2]);
        for (int c = 0; c < 4; c++)
            Corner(f, c, h);
    }
    glEnd();
}

void TexturedFace(int f, GLfloat h)
{
    for (int c = 0; c < 4; c++) {
        glTexCoord2i(coins[c][0], coins[c][1]);
        Corner(f, c, h);
    }
}

void BuildAxis(GLdouble length, GLuint genList)
{
    const GLdouble half = length / 2;
    glNewList(genList, GL_COMPILE);
    glBegin(GL_LINES);
    // Compiled into the list, so the axes are white wherever they are called; under lighting
    // (exo6 on) GL ignores it and they take the material's colour like every surface.
    glColor3d(1, 1, 1);
    AxisVertices(static_cast<GLfloat>(half));
    glEnd();
    glEndList();
}

void BuildColourCube(GLdouble side, GLuint genList)
{
    const GLdouble half = side / 2;
    glNewList(genList, GL_COMPILE);
    ColourFaces(static_cast<GLfloat>(half));
    glEndList();
}

void BuildTexturedCube(GLdouble side, GLuint genList)
{
    const GLdouble half = side / 2.0;
    glNewList(genList, GL_COMPILE);
    glBegin(GL_QUADS);
    for (int f = 0; f < 6; f++)
        TexturedFace(f, static_cast<GLfloat>(half));
    glEnd();
    glEndList();
}
