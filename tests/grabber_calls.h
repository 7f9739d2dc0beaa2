// The calls that the grabber's test program (grabber_calls.cpp) makes in its one frame, each
// with the line the grabber must log for it (grabber_test.cpp): forms of the lab's calls that
// a student may make instead of the lab's own (float for double, vectors, other colour types,
// glFrustum for gluPerspective, GLUT's solids for a cube list...), and the parameter vectors of
// lights and materials, whose length their name gives. The expected lines follow the log's
// format: enums in hex as 0x and four digits, enums passed as integers in decimal, bit masks
// in hex, floats to 9 significant digits (0.1f is 0.100000001), doubles to 17 (0.1 is
// 0.10000000000000001), booleans and unsigned bytes as numbers.
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace grabbercalls {

// The values at the very end of a page followed by one that cannot be read, so that a reader
// that takes more values than there are (four where a parameter has one or three) ends the
// program with SIGSEGV. Each call maps pages of its own; they live until the program ends.
inline const GLfloat* AtPageEnd(std::initializer_list<GLfloat> v)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* m = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED)
        return nullptr;
    char* p = static_cast<char*>(m);
    mprotect(p + page, page, PROT_NONE);
    GLfloat* at = reinterpret_cast<GLfloat*>(p + page) - v.size();
    std::memcpy(at, v.begin(), v.size() * sizeof(GLfloat));
    return at;
}

struct LoggedCall {
    const char* line;  // what the log shows
    void (*make)();    // the call
};

inline const LoggedCall loggedCalls[] = {
    {"glClear 0x4100", [] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }},
    {"glMatrixMode 0x1700", [] { glMatrixMode(GL_MODELVIEW); }},
    {"glLoadMatrixf 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1",
     [] {
         const GLfloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         glLoadMatrixf(m);
     }},
    {"gluLookAt 2 2 -5 0 0 0 0 1 0", [] { gluLookAt(2, 2, -5, 0, 0, 0, 0, 1, 0); }},
    {"glRotatef 30 0 1 0", [] { glRotatef(30, 0, 1, 0); }},
    {"glTranslatef 0.5 -1.25 2", [] { glTranslatef(0.5f, -1.25f, 2); }},
    {"glScaled 2 0.5 1", [] { glScaled(2, 0.5, 1); }},
    {"glMultMatrixd 1 0 0 0 0 1 0 0 0 0 1 0 0.10000000000000001 2 -3 1",
     [] {
         const GLdouble m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1, 2, -3, 1};
         glMultMatrixd(m);
     }},
    {"glMultMatrixf 1 0 0 0 0 1 0 0 0 0 1 0 0.100000001 2 -3 1",
     [] {
         const GLfloat m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.1f, 2, -3, 1};
         glMultMatrixf(m);
     }},
    {"glMatrixMode 0x1701", [] { glMatrixMode(GL_PROJECTION); }},
    {"glFrustum -1 1 -0.75 0.75 1 500", [] { glFrustum(-1, 1, -0.75, 0.75, 1, 500); }},
    {"glMatrixMode 0x1700", [] { glMatrixMode(GL_MODELVIEW); }},
    {"glEnable 0x0b50", [] { glEnable(GL_LIGHTING); }},
    {"glLightf 0x4000 0x1206 45", [] { glLightf(GL_LIGHT0, GL_SPOT_CUTOFF, 45); }},
    {"glLightfv 0x4000 0x1203 1 2 3 0",
     [] { glLightfv(GL_LIGHT0, GL_POSITION, AtPageEnd({1, 2, 3, 0})); }},
    {"glLightfv 0x4000 0x1201 1 0.5 0.800000012 1",
     [] { glLightfv(GL_LIGHT0, GL_DIFFUSE, AtPageEnd({1, 0.5f, 0.8f, 1})); }},
    {"glLightfv 0x4000 0x1204 0 -1 0", [] { glLightfv(GL_LIGHT0, GL_SPOT_DIRECTION, AtPageEnd({0, -1, 0})); }},
    {"glLightfv 0x4001 0x1207 0.5", [] { glLightfv(GL_LIGHT1, GL_CONSTANT_ATTENUATION, AtPageEnd({0.5f})); }},
    {"glLightfv 0x4001 0x1205 8", [] { glLightfv(GL_LIGHT1, GL_SPOT_EXPONENT, AtPageEnd({8})); }},
    {"glLightModelf 0x0b52 1", [] { glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1); }},
    {"glLightModelfv 0x0b53 0.200000003 0.200000003 0.200000003 1",
     [] { glLightModelfv(GL_LIGHT_MODEL_AMBIENT, AtPageEnd({0.2f, 0.2f, 0.2f, 1})); }},
    {"glMaterialf 0x0404 0x1601 20", [] { glMaterialf(GL_FRONT, GL_SHININESS, 20); }},
    {"glMaterialfv 0x0408 0x1601 64", [] { glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, AtPageEnd({64})); }},
    {"glMaterialfv 0x0404 0x1603 1 2 3", [] { glMaterialfv(GL_FRONT, GL_COLOR_INDEXES, AtPageEnd({1, 2, 3})); }},
    {"glMaterialfv 0x0408 0x1602 1 0.5 0.800000012 1",
     [] { glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, AtPageEnd({1, 0.5f, 0.8f, 1})); }},
    {"glDisable 0x0b50", [] { glDisable(GL_LIGHTING); }},
    {"glTexEnvi 0x2300 0x2200 7681", [] { glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE); }},
    {"glTexParameterf 0x0de1 0x2801 9729",
     [] { glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR); }},
    {"glDepthMask 0", [] { glDepthMask(GL_FALSE); }},
    {"glDepthMask 1", [] { glDepthMask(GL_TRUE); }},
    {"glPushAttrib 0x40", [] { glPushAttrib(GL_LIGHTING_BIT); }},
    {"glPopAttrib", [] { glPopAttrib(); }},
    {"glBegin 0x0007", [] { glBegin(GL_QUADS); }},
    {"glColor3f 0.100000001 0.5 1", [] { glColor3f(0.1f, 0.5f, 1); }},
    {"glColor3ub 255 128 0", [] { glColor3ub(255, 128, 0); }},
    {"glColor4f 1 0.25 0 0.75", [] { glColor4f(1, 0.25f, 0, 0.75f); }},
    {"glColor3dv 0.10000000000000001 0 1",
     [] {
         const GLdouble c[3] = {0.1, 0, 1};
         glColor3dv(c);
     }},
    {"glNormal3f 0 0 1", [] { glNormal3f(0, 0, 1); }},
    {"glTexCoord2d 0.5 1", [] { glTexCoord2d(0.5, 1); }},
    {"glTexCoord2f 0.25 0.75", [] { glTexCoord2f(0.25f, 0.75f); }},
    {"glVertex2f 1.5 -2", [] { glVertex2f(1.5f, -2); }},
    {"glVertex3fv 0.25 -0.25 0.25",
     [] {
         const GLfloat v[3] = {0.25f, -0.25f, 0.25f};
         glVertex3fv(v);
     }},
    {"glVertex3d 1 2 3", [] { glVertex3d(1, 2, 3); }},
    {"glVertex2i -5 5", [] { glVertex2i(-5, 5); }},
    {"glEnd", [] { glEnd(); }},
    {"glutSolidCube 0.5", [] { glutSolidCube(0.5); }},
    {"glutWireCube 1", [] { glutWireCube(1); }},
    {"glCallLists 2 0x1401",
     [] {
         const GLubyte lists[2] = {1, 2};
         glCallLists(2, GL_UNSIGNED_BYTE, lists);
     }},
    {"gluPerspective 45 1.3333333333333333 1 500", [] { gluPerspective(45, 640.0 / 480.0, 1, 500); }},
};

}  // namespace grabbercalls
