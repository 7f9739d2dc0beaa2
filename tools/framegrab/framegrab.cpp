// Preloaded into a GLUT program, this library sees every buffer swap and a chosen set of GL,
// GLU and GLUT calls. It is driven by the environment:
//   GRAB_DIR=dir          where the files below are written (default: the working directory)
//   GRAB_FRAMES=0,10,...  save these frames as frame-N.png (frame 0 ends at the first swap)
//   GRAB_EXIT=N           end the program with exit(0) after N frames
//   GRAB_TRACE=file       log the calls listed below, one line each, with doubles to 17 digits,
//                         and at each swap the modelview stack depth ("stack N"; at the first
//                         swap also "depthbits N" and "clearvalue R G B A")
//   GRAB_LISTS_BEFORE=K   take K display-list names before the program's first glGenLists
//   GRAB_TEXDIR=dir       save the pixels of every glTexImage2D as texture-K.raw
// SIGUSR1 asks for the next whole frame, the one that starts after the signal: it is saved as
// request-K.png, K counting the signals. PNG files appear whole (written, then renamed).
// The GL calls that GLU makes on its own (gluLookAt calls glTranslated) are not logged.

#include <GL/gl.h>
#include <GL/glx.h>

#include <dlfcn.h>
#include <png.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

std::string dossier = ".";
std::set<unsigned long> voulues;
unsigned long fin = 0;
FILE* trace = nullptr;
int avant = 0;
const char* texdir = nullptr;

unsigned long image = 0;        // frames swapped so far
volatile sig_atomic_t demandes = 0;
int vues = 0;                   // requests seen at the last swap
int armee = 0;                  // request to save at the next swap
int textures = 0;

void Demande(int)
{
    demandes = demandes + 1;
}

void Start()
{
    if (const char* d = std::getenv("GRAB_DIR"))
        dossier = d;
    if (const char* f = std::getenv("GRAB_FRAMES")) {
        for (const char* p = f; *p;) {
            char* q;
            unsigned long n = std::strtoul(p, &q, 10);
            if (q == p)
                break;
            voulues.insert(n);
            p = *q == ',' ? q + 1 : q;
        }
    }
    if (const char* e = std::getenv("GRAB_EXIT"))
        fin = std::strtoul(e, nullptr, 10);
    if (const char* t = std::getenv("GRAB_TRACE"))
        trace = std::fopen(t, "w");
    if (const char* l = std::getenv("GRAB_LISTS_BEFORE"))
        avant = std::atoi(l);
    texdir = std::getenv("GRAB_TEXDIR");

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = Demande;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
}

// After the globals above, which are constructed in the order of this file.
const bool demarre = (Start(), true);

void* Real(const char* nom)
{
    void* f = dlsym(RTLD_NEXT, nom);
    if (f == nullptr) {
        std::fprintf(stderr, "framegrab: no %s\n", nom);
        std::abort();
    }
    return f;
}

// Inside a GLU call: GLU's own GL calls (gluLookAt calls glTranslated) are not the program's.
// Checking the caller's address instead would miss the program's tail calls.
int dansGlu = 0;

void SavePng(const std::string& nom, int w, int h, const std::vector<unsigned char>& rgb)
{
    const std::string tmp = nom + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr)
        return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    // GL's rows run bottom to top.
    for (int y = h - 1; y >= 0; y--)
        png_write_row(png, const_cast<png_bytep>(&rgb[static_cast<size_t>(y) * w * 3]));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    std::rename(tmp.c_str(), nom.c_str());
}

void SaveBackBuffer(const std::string& nom)
{
    GLint vue[4], alignement, lecture;
    glGetIntegerv(GL_VIEWPORT, vue);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignement);
    glGetIntegerv(GL_READ_BUFFER, &lecture);
    const int w = vue[2], h = vue[3];
    if (w <= 0 || h <= 0)
        return;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glReadBuffer(lecture);
    glPixelStorei(GL_PACK_ALIGNMENT, alignement);
    SavePng(dossier + "/" + nom, w, h, rgb);
}

template <typename T>
using Type = T;

}  // namespace

#define REAL(nom) reinterpret_cast<decltype(&nom)>(Real(#nom))
#define LOG(...)                                                     \
    do {                                                             \
        if (trace && dansGlu == 0)                                   \
            std::fprintf(trace, __VA_ARGS__);                        \
    } while (0)

extern "C" {

void glXSwapBuffers(Display* dpy, GLXDrawable d)
{
    static auto real = REAL(glXSwapBuffers);
    const unsigned long n = image++;
    const int requete = armee;
    armee = 0;
    const int a = demandes;
    if (a != vues) {
        armee = a;
        vues = a;
    }
    // The log of the frame is complete on disk before its picture appears, so that a reader
    // who waits for the picture finds the calls that drew it.
    if (trace) {
        if (requete != 0)
            std::fprintf(trace, "grab %d\n", requete);
        GLint pile;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &pile);
        if (n == 0) {
            GLint profondeur;
            GLfloat fond[4];
            glGetIntegerv(GL_DEPTH_BITS, &profondeur);
            glGetFloatv(GL_COLOR_CLEAR_VALUE, fond);
            std::fprintf(trace, "depthbits %d\nclearvalue %.9g %.9g %.9g %.9g\n", profondeur,
                         fond[0], fond[1], fond[2], fond[3]);
        }
        std::fprintf(trace, "stack %d\n", pile);
        std::fprintf(trace, "swap %lu\n", n);
        std::fflush(trace);
    }
    if (voulues.count(n))
        SaveBackBuffer("frame-" + std::to_string(n) + ".png");
    if (requete != 0)
        SaveBackBuffer("request-" + std::to_string(requete) + ".png");
    real(dpy, d);
    if (fin != 0 && image >= fin) {
        std::fflush(nullptr);
        std::exit(0);
    }
}

// GLUT

void glutInitDisplayMode(unsigned int mode)
{
    static auto real = REAL(glutInitDisplayMode);
    LOG("glutInitDisplayMode %u\n", mode);
    real(mode);
}

void glutInitWindowSize(int w, int h)
{
    static auto real = REAL(glutInitWindowSize);
    LOG("glutInitWindowSize %d %d\n", w, h);
    real(w, h);
}

void glutInitWindowPosition(int x, int y)
{
    static auto real = REAL(glutInitWindowPosition);
    LOG("glutInitWindowPosition %d %d\n", x, y);
    real(x, y);
}

int glutCreateWindow(const char* titre)
{
    static auto real = REAL(glutCreateWindow);
    if (trace && dansGlu == 0) {
        std::fprintf(trace, "glutCreateWindow ");
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(titre); *p; p++)
            std::fprintf(trace, "%02x", *p);
        std::fprintf(trace, "\n");
    }
    return real(titre);
}

#define CALLBACK(nom, type)             \
    void nom(Type<type> f)              \
    {                                   \
        static auto real = REAL(nom);   \
        LOG(#nom "\n");                 \
        real(f);                        \
    }
CALLBACK(glutDisplayFunc, void (*)())
CALLBACK(glutReshapeFunc, void (*)(int, int))
CALLBACK(glutKeyboardFunc, void (*)(unsigned char, int, int))
CALLBACK(glutSpecialFunc, void (*)(int, int, int))
CALLBACK(glutMouseFunc, void (*)(int, int, int, int))
CALLBACK(glutMotionFunc, void (*)(int, int))
CALLBACK(glutPassiveMotionFunc, void (*)(int, int))
CALLBACK(glutIdleFunc, void (*)())
CALLBACK(glutEntryFunc, void (*)(int))
CALLBACK(glutVisibilityFunc, void (*)(int))

void glutTimerFunc(unsigned int ms, void (*f)(int), int v)
{
    static auto real = REAL(glutTimerFunc);
    LOG("glutTimerFunc\n");
    real(ms, f, v);
}

void glutMainLoop()
{
    static auto real = REAL(glutMainLoop);
    LOG("glutMainLoop\n");
    if (trace)
        std::fflush(trace);
    real();
}

// GLU

void gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble znear, GLdouble zfar)
{
    static auto real = REAL(gluPerspective);
    LOG("gluPerspective %.17g %.17g %.17g %.17g\n", fovy, aspect, znear, zfar);
    dansGlu++;
    real(fovy, aspect, znear, zfar);
    dansGlu--;
}

void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
               GLdouble ux, GLdouble uy, GLdouble uz)
{
    static auto real = REAL(gluLookAt);
    LOG("gluLookAt %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", ex, ey, ez, cx, cy,
        cz, ux, uy, uz);
    dansGlu++;
    real(ex, ey, ez, cx, cy, cz, ux, uy, uz);
    dansGlu--;
}

// GL

void glClear(GLbitfield m)
{
    static auto real = REAL(glClear);
    LOG("glClear 0x%x\n", m);
    real(m);
}

void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    static auto real = REAL(glClearColor);
    LOG("glClearColor %.9g %.9g %.9g %.9g\n", r, g, b, a);
    real(r, g, b, a);
}

void glClearDepth(GLclampd d)
{
    static auto real = REAL(glClearDepth);
    LOG("glClearDepth %.17g\n", d);
    real(d);
}

void glEnable(GLenum c)
{
    static auto real = REAL(glEnable);
    LOG("glEnable 0x%04x\n", c);
    real(c);
}

void glDisable(GLenum c)
{
    static auto real = REAL(glDisable);
    LOG("glDisable 0x%04x\n", c);
    real(c);
}

GLboolean glIsEnabled(GLenum c)
{
    static auto real = REAL(glIsEnabled);
    const GLboolean r = real(c);
    LOG("glIsEnabled 0x%04x %d\n", c, r);
    return r;
}

void glMatrixMode(GLenum m)
{
    static auto real = REAL(glMatrixMode);
    LOG("glMatrixMode 0x%04x\n", m);
    real(m);
}

void glLoadIdentity()
{
    static auto real = REAL(glLoadIdentity);
    LOG("glLoadIdentity\n");
    real();
}

void glViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    static auto real = REAL(glViewport);
    LOG("glViewport %d %d %d %d\n", x, y, w, h);
    real(x, y, w, h);
}

void glPushMatrix()
{
    static auto real = REAL(glPushMatrix);
    LOG("glPushMatrix\n");
    real();
}

void glPopMatrix()
{
    static auto real = REAL(glPopMatrix);
    LOG("glPopMatrix\n");
    real();
}

void glRotated(GLdouble a, GLdouble x, GLdouble y, GLdouble z)
{
    static auto real = REAL(glRotated);
    LOG("glRotated %.17g %.17g %.17g %.17g\n", a, x, y, z);
    real(a, x, y, z);
}

void glTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    static auto real = REAL(glTranslated);
    LOG("glTranslated %.17g %.17g %.17g\n", x, y, z);
    real(x, y, z);
}

GLuint glGenLists(GLsizei n)
{
    static auto real = REAL(glGenLists);
    if (avant > 0) {
        real(avant);
        avant = 0;
    }
    const GLuint base = real(n);
    LOG("glGenLists %d %u\n", n, base);
    return base;
}

void glNewList(GLuint l, GLenum mode)
{
    static auto real = REAL(glNewList);
    LOG("glNewList %u 0x%04x\n", l, mode);
    real(l, mode);
}

void glEndList()
{
    static auto real = REAL(glEndList);
    LOG("glEndList\n");
    real();
}

void glCallList(GLuint l)
{
    static auto real = REAL(glCallList);
    LOG("glCallList %u\n", l);
    real(l);
}

void glBegin(GLenum m)
{
    static auto real = REAL(glBegin);
    LOG("glBegin 0x%04x\n", m);
    real(m);
}

void glEnd()
{
    static auto real = REAL(glEnd);
    LOG("glEnd\n");
    real();
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    static auto real = REAL(glVertex3f);
    LOG("glVertex3f %.9g %.9g %.9g\n", x, y, z);
    real(x, y, z);
}

void glColor3d(GLdouble r, GLdouble g, GLdouble b)
{
    static auto real = REAL(glColor3d);
    LOG("glColor3d %.17g %.17g %.17g\n", r, g, b);
    real(r, g, b);
}

void glTexCoord2i(GLint s, GLint t)
{
    static auto real = REAL(glTexCoord2i);
    LOG("glTexCoord2i %d %d\n", s, t);
    real(s, t);
}

void glShadeModel(GLenum m)
{
    static auto real = REAL(glShadeModel);
    LOG("glShadeModel 0x%04x\n", m);
    real(m);
}

void glHint(GLenum t, GLenum m)
{
    static auto real = REAL(glHint);
    LOG("glHint 0x%04x 0x%04x\n", t, m);
    real(t, m);
}

void glLightfv(GLenum l, GLenum p, const GLfloat* v)
{
    static auto real = REAL(glLightfv);
    LOG("glLightfv 0x%04x 0x%04x %.9g %.9g %.9g %.9g\n", l, p, v[0], v[1], v[2], v[3]);
    real(l, p, v);
}

void glMaterialfv(GLenum f, GLenum p, const GLfloat* v)
{
    static auto real = REAL(glMaterialfv);
    LOG("glMaterialfv 0x%04x 0x%04x %.9g %.9g %.9g %.9g\n", f, p, v[0], v[1], v[2], v[3]);
    real(f, p, v);
}

void glGenTextures(GLsizei n, GLuint* noms)
{
    static auto real = REAL(glGenTextures);
    real(n, noms);
    if (trace && dansGlu == 0) {
        std::fprintf(trace, "glGenTextures %d", n);
        for (GLsizei i = 0; i < n; i++)
            std::fprintf(trace, " %u", noms[i]);
        std::fprintf(trace, "\n");
    }
}

void glBindTexture(GLenum t, GLuint nom)
{
    static auto real = REAL(glBindTexture);
    LOG("glBindTexture 0x%04x %u\n", t, nom);
    real(t, nom);
}

void glTexParameteri(GLenum t, GLenum p, GLint v)
{
    static auto real = REAL(glTexParameteri);
    LOG("glTexParameteri 0x%04x 0x%04x 0x%04x\n", t, p, v);
    real(t, p, v);
}

void glTexImage2D(GLenum t, GLint niveau, GLint interne, GLsizei w, GLsizei h, GLint bord,
                  GLenum format, GLenum type, const void* texels)
{
    static auto real = REAL(glTexImage2D);
    LOG("glTexImage2D 0x%04x %d %d %d %d %d 0x%04x 0x%04x\n", t, niveau, interne, w, h, bord,
        format, type);
    if (texdir && texels && type == GL_UNSIGNED_BYTE) {
        const size_t taille = static_cast<size_t>(w) * h * (format == GL_RGBA ? 4 : 3);
        const std::string nom =
            std::string(texdir) + "/texture-" + std::to_string(textures++) + ".raw";
        if (FILE* f = std::fopen(nom.c_str(), "wb")) {
            std::fwrite(texels, 1, taille, f);
            std::fclose(f);
        }
    }
    real(t, niveau, interne, w, h, bord, format, type, texels);
}

}  // extern "C"
