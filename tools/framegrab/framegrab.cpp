// Preloaded into a GLUT program (LD_PRELOAD), this library sees every buffer swap and wraps a
// chosen set of GL, GLU and GLUT calls. It does nothing the environment does not ask for:
//   GRAB_DIR=dir          the existing folder for the PNG files below (default: the working
//                         directory)
//   GRAB_FRAMES=0,10,...  save these frames as frame-N.png; frame N is what the back buffer
//                         holds at swap N, counting swaps from 0
//   GRAB_EXIT=N           end the program with exit(0) right after its Nth swap, that is
//                         after N frames (0: never)
//   GRAB_TRACE=file       log every call wrapped below, one line each: its name, then its
//                         arguments (enums in hex, floats to 9 digits, doubles to 17), with
//                         glIsEnabled's result, glGenLists's base, the names glGenTextures made
//                         and glutCreateWindow's title as hex bytes. Each swap adds "stack N"
//                         (the modelview stack depth) and "swap N"; before them come
//                         "depthbits N" and "clearvalue R G B A" at the first swap, and
//                         "grab K" when that frame is saved as request-K.png. Among the calls
//                         are glutPostRedisplay as the program makes it (GLUT's own requests,
//                         made inside the library, are not seen) and "open NAME" each time the
//                         program or a library asks fopen for a file whose name ends in .jpg or
//                         .jpeg, any case: NAME as given, whether or not the file opens
//   GRAB_LISTS_BEFORE=K   take K display-list names before the program's first glGenLists,
//                         so that its lists do not start at 1
//   GRAB_ONLY_SAVED=1     draw only the frames that are saved: the others run the program's
//                         code and every GL call as usual, but draw into one pixel (a 1 x 1
//                         scissor box the library sets) and are not swapped to the window, so a
//                         run to a far frame costs little more than the program's own work.
//                         The frames saved are drawn whole, as without it. Once the program
//                         uses the scissor test or box itself, every frame is drawn whole.
//   GRAB_TEXDIR=dir       save the pixels of every glTexImage2D of unsigned bytes as
//                         texture-K.raw, K counting those calls from 0 (4 bytes a pixel for
//                         GL_RGBA, 3 otherwise, rows taken as unpadded)
// SIGUSR1 asks for the next whole frame, the one that starts after the signal: it is saved as
// request-K.png, K being the number of signals received by then (several signals between two
// swaps give one picture). The swap that sees the signal first makes a round trip to the X
// server on the program's connection (XSync), so that every event the server made before the
// signal was sent, such as the input of a test that synchronised before signalling, is queued
// in the program before that frame starts. PNG files appear whole (written, then renamed).
// The GL calls that GLU makes on its own (gluLookAt calls glTranslated) are not logged.

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <png.h>
#include <signal.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The settings, read once from the environment by Start.
std::string outputDir = ".";
std::set<unsigned long> wantedFrames;
unsigned long exitAfter = 0;
FILE* trace = nullptr;
int listsBefore = 0;
const char* textureDir = nullptr;
bool onlySaved = false;

unsigned long framesSwapped = 0;             // swaps so far: the number of the next frame
volatile sig_atomic_t requestsReceived = 0;  // SIGUSR1 signals so far, counted by the handler
int requestsSeen = 0;                        // requestsReceived at the last swap
int armedRequest = 0;                        // K of the request-K.png due at the next swap
int texturesSaved = 0;                       // texture-K.raw files written so far

void OnRequestSignal(int)
{
    requestsReceived = requestsReceived + 1;
}

void Start()
{
    if (const char* d = std::getenv("GRAB_DIR"))
        outputDir = d;
    if (const char* f = std::getenv("GRAB_FRAMES")) {
        for (const char* p = f; *p;) {
            char* q;
            unsigned long n = std::strtoul(p, &q, 10);
            if (q == p)
                break;
            wantedFrames.insert(n);
            p = *q == ',' ? q + 1 : q;
        }
    }
    if (const char* e = std::getenv("GRAB_EXIT"))
        exitAfter = std::strtoul(e, nullptr, 10);
    if (const char* t = std::getenv("GRAB_TRACE"))
        trace = std::fopen(t, "w");
    if (const char* l = std::getenv("GRAB_LISTS_BEFORE"))
        listsBefore = std::atoi(l);
    textureDir = std::getenv("GRAB_TEXDIR");
    if (const char* o = std::getenv("GRAB_ONLY_SAVED"))
        onlySaved = std::strcmp(o, "1") == 0;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnRequestSignal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
}

// Runs Start when the library is loaded, after the globals above: they are constructed in the
// order of this file.
const bool started = (Start(), true);

void* Real(const char* symbol)
{
    void* f = dlsym(RTLD_NEXT, symbol);
    if (f == nullptr) {
        std::fprintf(stderr, "framegrab: no %s\n", symbol);
        std::abort();
    }
    return f;
}

// GRAB_ONLY_SAVED: whether the frame being drawn goes into the library's 1 x 1 scissor box, and
// the program's own box, put back when a frame is drawn whole.
bool skipping = false;
GLint programBox[4] = {0, 0, 0, 0};

// Sets up the frame that starts now: drawn whole, or into one pixel.
void SetUpFrame(bool whole)
{
    static auto enable = reinterpret_cast<void (*)(GLenum)>(dlsym(RTLD_NEXT, "glEnable"));
    static auto disable = reinterpret_cast<void (*)(GLenum)>(dlsym(RTLD_NEXT, "glDisable"));
    static auto scissor = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(dlsym(RTLD_NEXT, "glScissor"));
    if (whole == !skipping || !enable || !disable || !scissor)
        return;
    if (whole) {
        disable(GL_SCISSOR_TEST);
        scissor(programBox[0], programBox[1], programBox[2], programBox[3]);
    } else {
        glGetIntegerv(GL_SCISSOR_BOX, programBox);
        scissor(0, 0, 1, 1);
        enable(GL_SCISSOR_TEST);
    }
    skipping = !whole;
}

// The program takes the scissor test into its own hands: from now on every frame is whole.
void ProgramUsesScissor()
{
    SetUpFrame(true);
    onlySaved = false;
}

// Inside a GLU call: GLU's own GL calls (gluLookAt calls glTranslated) are not the program's.
// Checking the caller's address instead would miss the program's tail calls.
int insideGlu = 0;

void SavePng(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb)
{
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (f == nullptr)
        return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports a failure by jumping back here: the picture is dropped, the program goes on.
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
    std::rename(tmp.c_str(), path.c_str());
}

// Reads the viewport from its corner (0, 0), the whole window for programs whose reshape
// sets the viewport to (0, 0, w, h). The program's pack alignment and read buffer are put back.
void SaveBackBuffer(const std::string& fileName)
{
    GLint viewport[4], packAlignment, readBuffer;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    const int w = viewport[2], h = viewport[3];
    if (w <= 0 || h <= 0)
        return;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glReadBuffer(readBuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    SavePng(outputDir + "/" + fileName, w, h, rgb);
}

// Lets CALLBACK below write a function-pointer parameter as `Type<void (*)()> f`: the plain
// declarator syntax would need the name inside the type.
template <typename T>
using Type = T;

bool IsJpegName(const char* path)
{
    if (path == nullptr)
        return false;
    const size_t n = std::strlen(path);
    auto EndsWith = [&](const char* suffix) {
        const size_t k = std::strlen(suffix);
        if (n < k)
            return false;
        for (size_t i = 0; i < k; i++)
            if (std::tolower(static_cast<unsigned char>(path[n - k + i])) != suffix[i])
                return false;
        return true;
    };
    return EndsWith(".jpg") || EndsWith(".jpeg");
}

}  // namespace

#define REAL(fn) reinterpret_cast<decltype(&fn)>(Real(#fn))
#define LOG(...)                                                     \
    do {                                                             \
        if (trace && insideGlu == 0)                                 \
            std::fprintf(trace, __VA_ARGS__);                        \
    } while (0)

extern "C" {

void glXSwapBuffers(Display* dpy, GLXDrawable d)
{
    static auto real = REAL(glXSwapBuffers);
    const unsigned long n = framesSwapped++;
    // A signal seen at this swap arms the frame that starts now, the first whole one after it;
    // that frame is saved at the next swap.
    const int request = armedRequest;
    armedRequest = 0;
    const int received = requestsReceived;
    const bool arming = received != requestsSeen;
    if (arming) {
        armedRequest = received;
        requestsSeen = received;
    }
    // The log of the frame is complete on disk before its picture appears, so that a reader
    // who waits for the picture finds the calls that drew it.
    if (trace) {
        if (request != 0)
            std::fprintf(trace, "grab %d\n", request);
        GLint stackDepth;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &stackDepth);
        if (n == 0) {
            GLint depthBits;
            GLfloat clearValue[4];
            glGetIntegerv(GL_DEPTH_BITS, &depthBits);
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clearValue);
            std::fprintf(trace, "depthbits %d\nclearvalue %.9g %.9g %.9g %.9g\n", depthBits,
                         clearValue[0], clearValue[1], clearValue[2], clearValue[3]);
        }
        std::fprintf(trace, "stack %d\n", stackDepth);
        std::fprintf(trace, "swap %lu\n", n);
        std::fflush(trace);
    }
    const bool wanted = wantedFrames.count(n) != 0;
    if (wanted)
        SaveBackBuffer("frame-" + std::to_string(n) + ".png");
    if (request != 0)
        SaveBackBuffer("request-" + std::to_string(request) + ".png");
    if (!skipping)
        real(dpy, d);
    if (onlySaved)
        SetUpFrame(wantedFrames.count(framesSwapped) != 0 || armedRequest != 0);
    // The events that the frame armed now must show were made by the server before it replies
    // to this round trip: they are in the program's queue before its event loop runs again.
    if (arming)
        XSync(dpy, False);
    if (exitAfter != 0 && framesSwapped >= exitAfter) {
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

int glutCreateWindow(const char* title)
{
    static auto real = REAL(glutCreateWindow);
    if (trace && insideGlu == 0) {
        std::fprintf(trace, "glutCreateWindow ");
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p; p++)
            std::fprintf(trace, "%02x", *p);
        std::fprintf(trace, "\n");
    }
    return real(title);
}

#define CALLBACK(fn, type)            \
    void fn(Type<type> f)             \
    {                                 \
        static auto real = REAL(fn);  \
        LOG(#fn "\n");                \
        real(f);                      \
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

void glutPostRedisplay()
{
    static auto real = REAL(glutPostRedisplay);
    LOG("glutPostRedisplay\n");
    real();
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
    insideGlu++;
    real(fovy, aspect, znear, zfar);
    insideGlu--;
}

void gluLookAt(GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz,
               GLdouble ux, GLdouble uy, GLdouble uz)
{
    static auto real = REAL(gluLookAt);
    LOG("gluLookAt %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", ex, ey, ez, cx, cy,
        cz, ux, uy, uz);
    insideGlu++;
    real(ex, ey, ez, cx, cy, cz, ux, uy, uz);
    insideGlu--;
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
    if (c == GL_SCISSOR_TEST)
        ProgramUsesScissor();
    real(c);
}

void glDisable(GLenum c)
{
    static auto real = REAL(glDisable);
    LOG("glDisable 0x%04x\n", c);
    if (c == GL_SCISSOR_TEST)
        ProgramUsesScissor();
    real(c);
}

void glScissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    static auto real = REAL(glScissor);
    LOG("glScissor %d %d %d %d\n", x, y, w, h);
    ProgramUsesScissor();
    real(x, y, w, h);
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

// The single-precision twins of the calls above, logged so that a program that makes them
// instead is told so.
void glRotatef(GLfloat a, GLfloat x, GLfloat y, GLfloat z)
{
    static auto real = REAL(glRotatef);
    LOG("glRotatef %.9g %.9g %.9g %.9g\n", a, x, y, z);
    real(a, x, y, z);
}

void glTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    static auto real = REAL(glTranslatef);
    LOG("glTranslatef %.9g %.9g %.9g\n", x, y, z);
    real(x, y, z);
}

GLuint glGenLists(GLsizei n)
{
    static auto real = REAL(glGenLists);
    // The names taken ahead are neither logged nor freed: they only move the program's base.
    if (listsBefore > 0) {
        real(listsBefore);
        listsBefore = 0;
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

void glVertex3d(GLdouble x, GLdouble y, GLdouble z)
{
    static auto real = REAL(glVertex3d);
    LOG("glVertex3d %.17g %.17g %.17g\n", x, y, z);
    real(x, y, z);
}

void glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    static auto real = REAL(glColor3f);
    LOG("glColor3f %.9g %.9g %.9g\n", r, g, b);
    real(r, g, b);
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

void glGenTextures(GLsizei n, GLuint* names)
{
    static auto real = REAL(glGenTextures);
    real(n, names);
    if (trace && insideGlu == 0) {
        std::fprintf(trace, "glGenTextures %d", n);
        for (GLsizei i = 0; i < n; i++)
            std::fprintf(trace, " %u", names[i]);
        std::fprintf(trace, "\n");
    }
}

void glBindTexture(GLenum t, GLuint texture)
{
    static auto real = REAL(glBindTexture);
    LOG("glBindTexture 0x%04x %u\n", t, texture);
    real(t, texture);
}

void glTexParameteri(GLenum t, GLenum p, GLint v)
{
    static auto real = REAL(glTexParameteri);
    LOG("glTexParameteri 0x%04x 0x%04x 0x%04x\n", t, p, v);
    real(t, p, v);
}

void glTexImage2D(GLenum t, GLint level, GLint internalFormat, GLsizei w, GLsizei h,
                  GLint border, GLenum format, GLenum type, const void* texels)
{
    static auto real = REAL(glTexImage2D);
    // The texels are whole on disk before the call's line can reach the log, so that a reader
    // who finds the line finds the whole file.
    if (textureDir && texels && type == GL_UNSIGNED_BYTE) {
        const size_t size = static_cast<size_t>(w) * h * (format == GL_RGBA ? 4 : 3);
        const std::string path =
            std::string(textureDir) + "/texture-" + std::to_string(texturesSaved++) + ".raw";
        const std::string tmp = path + ".part";
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            const bool whole = std::fwrite(texels, 1, size, f) == size;
            if (std::fclose(f) == 0 && whole)
                std::rename(tmp.c_str(), path.c_str());
            else
                std::remove(tmp.c_str());
        }
    }
    LOG("glTexImage2D 0x%04x %d %d %d %d %d 0x%04x 0x%04x\n", t, level, internalFormat, w, h,
        border, format, type);
    real(t, level, internalFormat, w, h, border, format, type, texels);
}

// C library: the pictures a program reads. libjpeg reads from a stream the program opened.

FILE* fopen(const char* path, const char* mode)
{
    static auto real = REAL(fopen);
    if (IsJpegName(path))
        LOG("open %s\n", path);
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static auto real = REAL(fopen64);
    if (IsJpegName(path))
        LOG("open %s\n", path);
    return real(path, mode);
}

}  // extern "C"
