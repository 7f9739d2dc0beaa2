// The scene's geometry: the axes, the cube's face table and the display lists built from
// them.
#pragma once

#include <GL/gl.h>

// Faces in the order +X, +Z, -X, -Z, +Y, -Y, four corners each, every coordinate given as
// the sign of the half-size. Seen from outside, each face runs clockwise; no program culls
// faces, so the winding shows nowhere.
extern const GLfloat faces[6][4][3];
// The colour of each face of the coloured cube: red, green, blue, yellow, cyan, magenta.
extern const GLdouble couleurs[6][3];
// Texture coordinates of the four corners, the same on every face.
extern const GLint coins[4][2];

// The six vertices of the three axes, from -a to a on X, Y and Z, for an open GL_LINES batch.
void AxisVertices(GLfloat a);
// One GL_QUADS batch of the six faces, each in its colour, at half-size h.
void ColourFaces(GLfloat h);
// Texture coordinate and vertex of the four corners of face f (0 to 5), for an open
// GL_QUADS batch, at half-size h.
void TexturedFace(int f, GLfloat h);

// White axes of total length `length`, compiled into list `genList`.
void BuildAxis(GLdouble length, GLuint genList);
// The cube of edge `side` with one colour per face, compiled into list `genList`.
void BuildColourCube(GLdouble side, GLuint genList);
// The cube of edge `side` with texture coordinates and no colour, compiled into `genList`.
void BuildTexturedCube(GLdouble side, GLuint genList);
