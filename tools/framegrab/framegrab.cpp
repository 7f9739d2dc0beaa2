// Preloaded into a GLUT program (LD_PRELOAD), this library sees every buffer swap and wraps
// every entry point of GL 1.x, GLU and GLUT that draws or changes state (and the few queries the
// programs make, glIsEnabled among them). It does nothing the environment does not ask for:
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
//                         Without GRAB_EXIT the frames skipped are paced at 2 ms each.
//   GRAB_TEXDIR=dir       save the pixels of every glTexImage2D of unsigned bytes as
//                         texture-K.raw, K counting those calls from 0 (4 bytes a pixel for
//                         GL_RGBA, 3 otherwise, rows taken as unpadded)
// SIGUSR1 asks for the next whole frame, the one that starts after the signal: it is saved as
// request-K.png, K being the number of signals received by then (several signals between two
// swaps give one picture). The swap that sees the signal first makes a round trip to the X
// server on the program's connection (XSync), so that every event the server made before the
// signal was sent, such as the input of a test that synchronised before signalling, is queued
// in the program before that frame starts. PNG files appear whole (written, then renamed).
// The GL calls that GLU and GLUT make on their own (gluLookAt calls glTranslated, glutSwapBuffers
// glFlush, glutSolidCube glNormal3f and glVertex3f) are not logged.

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <png.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The settings, read once from the environment by Start.
std::string outputDir = ".";
std::set<unsigned long> wantedFrames;
unsigned long exitAfter = 0;
FILE* trace = nullptr;
int listsBefore = 0;
std::string textureDir;  // "": no texture saved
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

// Takes the library's own variables out of the environment of a GLUT program (whose glutInit
// lies beyond this library), once Start has read them: nothing reads them later.
void HideSettings()
{
    if (dlsym(RTLD_NEXT, "glutInit") == nullptr)
        return;
    std::vector<std::string> names;
    for (char** e = environ; e != nullptr && *e != nullptr; e++) {
        const std::string v = *e;
        const std::string name = v.substr(0, v.find('='));
        if (name == "LD_PRELOAD" || name.rfind("GRAB_", 0) == 0)
            names.push_back(name);
    }
    for (const std::string& n : names)
        unsetenv(n.c_str());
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
    if (const char* t = std::getenv("GRAB_TEXDIR"))
        textureDir = t;
    if (const char* o = std::getenv("GRAB_ONLY_SAVED"))
        onlySaved = std::strcmp(o, "1") == 0;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnRequestSignal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &sa, nullptr);
    HideSettings();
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

// Reads the whole window, as a user sees it, whatever viewport the program set: a reshape
// that forgets glViewport leaves the picture in a corner, and the frame must show it there.
// Failing the window's size, the viewport from its corner (0, 0). The program's pack
// alignment and read buffer are put back.
void SaveBackBuffer(const std::string& fileName)
{
    GLint viewport[4], packAlignment, readBuffer;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    int w = viewport[2], h = viewport[3];
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    Window root;
    int x, y;
    unsigned int ww = 0, wh = 0, border, depth;
    if (display != nullptr && drawable != 0 &&
        XGetGeometry(display, drawable, &root, &x, &y, &ww, &wh, &border, &depth) && ww > 0 && wh > 0) {
        w = static_cast<int>(ww);
        h = static_cast<int>(wh);
    }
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

// ---- Every other entry point of GL 1.x, GLU and GLUT that draws or changes state ----------
// Logged with its arguments, so that a trace shows whatever a program called, in whichever
// form. A kind of argument is its C type and the way it is logged; a vector kind logs its N
// elements. GLU's and GLUT's own GL calls (glutSolidCube's vertices, glutSwapBuffers' flush)
// are not logged.

namespace {

bool Logging()
{
    return trace && insideGlu == 0;
}

struct F {
    using T = GLfloat;
    static void Put(T v) { std::fprintf(trace, " %.9g", v); }
};
struct D {
    using T = GLdouble;
    static void Put(T v) { std::fprintf(trace, " %.17g", v); }
};
struct I {
    using T = GLint;
    static void Put(T v) { std::fprintf(trace, " %d", v); }
};
struct U {
    using T = GLuint;
    static void Put(T v) { std::fprintf(trace, " %u", v); }
};
struct E {
    using T = GLenum;
    static void Put(T v) { std::fprintf(trace, " 0x%04x", v); }
};
struct BF {
    using T = GLbitfield;
    static void Put(T v) { std::fprintf(trace, " 0x%x", v); }
};
struct S {
    using T = GLshort;
    static void Put(T v) { std::fprintf(trace, " %d", v); }
};
struct US {
    using T = GLushort;
    static void Put(T v) { std::fprintf(trace, " %u", v); }
};
struct B {
    using T = GLbyte;
    static void Put(T v) { std::fprintf(trace, " %d", v); }
};
struct UB {
    using T = GLubyte;
    static void Put(T v) { std::fprintf(trace, " %u", v); }
};
struct BO {
    using T = GLboolean;
    static void Put(T v) { std::fprintf(trace, " %u", v); }
};
// Pointers to data whose length the call does not tell: not logged.
struct Data {
    using T = const GLvoid*;
    static void Put(T) {}
};
struct Bytes {
    using T = const GLubyte*;
    static void Put(T) {}
};
struct Ints {
    using T = GLint*;
    static void Put(T) {}
};
struct Quadric {
    using T = GLUquadric*;
    static void Put(T) {}
};
template <typename K, int N>
struct Vector {
    using T = const typename K::T*;
    static void Put(T v)
    {
        for (int i = 0; i < N; i++)
            K::Put(v[i]);
    }
};
using B3 = Vector<B, 3>;
using B4 = Vector<B, 4>;
using D1 = Vector<D, 1>;
using D2 = Vector<D, 2>;
using D3 = Vector<D, 3>;
using D4 = Vector<D, 4>;
using D16 = Vector<D, 16>;
using F1 = Vector<F, 1>;
using F2 = Vector<F, 2>;
using F3 = Vector<F, 3>;
using F4 = Vector<F, 4>;
using F16 = Vector<F, 16>;
using I1 = Vector<I, 1>;
using I2 = Vector<I, 2>;
using I3 = Vector<I, 3>;
using I4 = Vector<I, 4>;
using S1 = Vector<S, 1>;
using S2 = Vector<S, 2>;
using S3 = Vector<S, 3>;
using S4 = Vector<S, 4>;
using U3 = Vector<U, 3>;
using U4 = Vector<U, 4>;
using UB3 = Vector<UB, 3>;
using UB4 = Vector<UB, 4>;
using US3 = Vector<US, 3>;
using US4 = Vector<US, 4>;

// How many values a parameter vector of lights, materials, texturing and fog holds.
int Count(GLenum pname)
{
    switch (pname) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
    case GL_EMISSION:
    case GL_AMBIENT_AND_DIFFUSE:
    case GL_LIGHT_MODEL_AMBIENT:
    case GL_TEXTURE_ENV_COLOR:
    case GL_TEXTURE_BORDER_COLOR:
    case GL_FOG_COLOR:
    case GL_OBJECT_PLANE:
    case GL_EYE_PLANE:
        return 4;
    case GL_SPOT_DIRECTION:
    case GL_COLOR_INDEXES:
        return 3;
    default:
        return 1;
    }
}

template <typename T>
void PutCounted(const T* v, GLenum pname)
{
    for (int i = 0; i < Count(pname); i++) {
        if constexpr (std::is_same_v<T, GLfloat>)
            F::Put(v[i]);
        else
            I::Put(v[i]);
    }
}

// Counts the GL calls that GLU and GLUT make on their own while it lives.
struct Inside {
    explicit Inside(bool on) : on_(on) { insideGlu += on_; }
    ~Inside() { insideGlu -= on_; }
    bool on_;
};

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
    const bool skipped = skipping;
    if (!skipped)
        real(dpy, d);
    if (onlySaved)
        SetUpFrame(wantedFrames.count(framesSwapped) != 0 || armedRequest != 0);
    // A program with no last frame waits for requests: its frames between them are paced at
    // 2 ms, about the rate a drawn frame takes, so that its call log grows no faster than it
    // did when every frame was drawn.
    if (skipped && exitAfter == 0) {
        const timespec pause{0, 2000000};
        nanosleep(&pause, nullptr);
    }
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
    if (trace && insideGlu == 0) {
        std::fprintf(trace, "glLightfv 0x%04x 0x%04x", l, p);
        PutCounted(v, p);
        std::fputc('\n', trace);
    }
    real(l, p, v);
}

void glMaterialfv(GLenum f, GLenum p, const GLfloat* v)
{
    static auto real = REAL(glMaterialfv);
    if (trace && insideGlu == 0) {
        std::fprintf(trace, "glMaterialfv 0x%04x 0x%04x", f, p);
        PutCounted(v, p);
        std::fputc('\n', trace);
    }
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
    if (!textureDir.empty() && texels && type == GL_UNSIGNED_BYTE) {
        const size_t size = static_cast<size_t>(w) * h * (format == GL_RGBA ? 4 : 3);
        const std::string path =
            textureDir + "/texture-" + std::to_string(texturesSaved++) + ".raw";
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


// An entry point of N arguments of the given kinds: R the result, G 1 for GLU and GLUT.
#define W0(R, G, fn)                              \
    R fn()                                        \
    {                                             \
        static auto real = REAL(fn);              \
        if (Logging())                            \
            std::fputs(#fn "\n", trace);          \
        Inside in(G);                             \
        return real();                            \
    }
#define WN(R, G, fn, PARAMS, PUTS, ARGS)          \
    R fn PARAMS                                   \
    {                                             \
        static auto real = REAL(fn);              \
        if (Logging()) {                          \
            std::fputs(#fn, trace);               \
            PUTS;                                 \
            std::fputc('\n', trace);              \
        }                                         \
        Inside in(G);                             \
        return real ARGS;                         \
    }
#define W1(R, G, fn, A) WN(R, G, fn, (A::T a), A::Put(a), (a))
#define W2(R, G, fn, A, B_) WN(R, G, fn, (A::T a, B_::T b), (A::Put(a), B_::Put(b)), (a, b))
#define W3(R, G, fn, A, B_, C) \
    WN(R, G, fn, (A::T a, B_::T b, C::T c), (A::Put(a), B_::Put(b), C::Put(c)), (a, b, c))
#define W4(R, G, fn, A, B_, C, D_)                                                                 \
    WN(R, G, fn, (A::T a, B_::T b, C::T c, D_::T d), (A::Put(a), B_::Put(b), C::Put(c), D_::Put(d)), \
       (a, b, c, d))
#define W5(R, G, fn, A, B_, C, D_, E_)                                                     \
    WN(R, G, fn, (A::T a, B_::T b, C::T c, D_::T d, E_::T e),                              \
       (A::Put(a), B_::Put(b), C::Put(c), D_::Put(d), E_::Put(e)), (a, b, c, d, e))
#define W6(R, G, fn, A, B_, C, D_, E_, F_)                                                 \
    WN(R, G, fn, (A::T a, B_::T b, C::T c, D_::T d, E_::T e, F_::T f),                     \
       (A::Put(a), B_::Put(b), C::Put(c), D_::Put(d), E_::Put(e), F_::Put(f)), (a, b, c, d, e, f))
#define W7(R, G, fn, A, B_, C, D_, E_, F_, G_)                                                   \
    WN(R, G, fn, (A::T a, B_::T b, C::T c, D_::T d, E_::T e, F_::T f, G_::T g),                  \
       (A::Put(a), B_::Put(b), C::Put(c), D_::Put(d), E_::Put(e), F_::Put(f), G_::Put(g)),       \
       (a, b, c, d, e, f, g))
#define W8(R, G, fn, A, B_, C, D_, E_, F_, G_, H)                                                    \
    WN(R, G, fn, (A::T a, B_::T b, C::T c, D_::T d, E_::T e, F_::T f, G_::T g, H::T h),              \
       (A::Put(a), B_::Put(b), C::Put(c), D_::Put(d), E_::Put(e), F_::Put(f), G_::Put(g), H::Put(h)), \
       (a, b, c, d, e, f, g, h))
#define W9(R, G, fn, A, B_, C, D_, E_, F_, G_, H, I_)                                                 \
    WN(R, G, fn, (A::T a, B_::T b, C::T c, D_::T d, E_::T e, F_::T f, G_::T g, H::T h, I_::T i),      \
       (A::Put(a), B_::Put(b), C::Put(c), D_::Put(d), E_::Put(e), F_::Put(f), G_::Put(g), H::Put(h),  \
        I_::Put(i)),                                                                                \
       (a, b, c, d, e, f, g, h, i))
extern "C" {

W2(void, 0, glVertex2d, D, D)
W1(void, 0, glVertex2dv, D2)
W2(void, 0, glRasterPos2d, D, D)
W2(void, 0, glVertex2f, F, F)
W1(void, 0, glVertex2fv, F2)
W2(void, 0, glRasterPos2f, F, F)
W2(void, 0, glVertex2i, I, I)
W1(void, 0, glVertex2iv, I2)
W2(void, 0, glRasterPos2i, I, I)
W2(void, 0, glVertex2s, S, S)
W1(void, 0, glVertex2sv, S2)
W2(void, 0, glRasterPos2s, S, S)
W3(void, 0, glVertex3d, D, D, D)
W1(void, 0, glVertex3dv, D3)
W3(void, 0, glRasterPos3d, D, D, D)
W1(void, 0, glVertex3fv, F3)
W3(void, 0, glRasterPos3f, F, F, F)
W3(void, 0, glVertex3i, I, I, I)
W1(void, 0, glVertex3iv, I3)
W3(void, 0, glRasterPos3i, I, I, I)
W3(void, 0, glVertex3s, S, S, S)
W1(void, 0, glVertex3sv, S3)
W3(void, 0, glRasterPos3s, S, S, S)
W4(void, 0, glVertex4d, D, D, D, D)
W1(void, 0, glVertex4dv, D4)
W4(void, 0, glRasterPos4d, D, D, D, D)
W4(void, 0, glVertex4f, F, F, F, F)
W1(void, 0, glVertex4fv, F4)
W4(void, 0, glRasterPos4f, F, F, F, F)
W4(void, 0, glVertex4i, I, I, I, I)
W1(void, 0, glVertex4iv, I4)
W4(void, 0, glRasterPos4i, I, I, I, I)
W4(void, 0, glVertex4s, S, S, S, S)
W1(void, 0, glVertex4sv, S4)
W4(void, 0, glRasterPos4s, S, S, S, S)
W3(void, 0, glColor3b, B, B, B)
W1(void, 0, glColor3bv, B3)
W1(void, 0, glColor3dv, D3)
W3(void, 0, glColor3f, F, F, F)
W1(void, 0, glColor3fv, F3)
W3(void, 0, glColor3i, I, I, I)
W1(void, 0, glColor3iv, I3)
W3(void, 0, glColor3s, S, S, S)
W1(void, 0, glColor3sv, S3)
W3(void, 0, glColor3ub, UB, UB, UB)
W1(void, 0, glColor3ubv, UB3)
W3(void, 0, glColor3ui, U, U, U)
W1(void, 0, glColor3uiv, U3)
W3(void, 0, glColor3us, US, US, US)
W1(void, 0, glColor3usv, US3)
W4(void, 0, glColor4b, B, B, B, B)
W1(void, 0, glColor4bv, B4)
W4(void, 0, glColor4d, D, D, D, D)
W1(void, 0, glColor4dv, D4)
W4(void, 0, glColor4f, F, F, F, F)
W1(void, 0, glColor4fv, F4)
W4(void, 0, glColor4i, I, I, I, I)
W1(void, 0, glColor4iv, I4)
W4(void, 0, glColor4s, S, S, S, S)
W1(void, 0, glColor4sv, S4)
W4(void, 0, glColor4ub, UB, UB, UB, UB)
W1(void, 0, glColor4ubv, UB4)
W4(void, 0, glColor4ui, U, U, U, U)
W1(void, 0, glColor4uiv, U4)
W4(void, 0, glColor4us, US, US, US, US)
W1(void, 0, glColor4usv, US4)
W3(void, 0, glNormal3b, B, B, B)
W1(void, 0, glNormal3bv, B3)
W3(void, 0, glNormal3d, D, D, D)
W1(void, 0, glNormal3dv, D3)
W3(void, 0, glNormal3f, F, F, F)
W1(void, 0, glNormal3fv, F3)
W3(void, 0, glNormal3i, I, I, I)
W1(void, 0, glNormal3iv, I3)
W3(void, 0, glNormal3s, S, S, S)
W1(void, 0, glNormal3sv, S3)
W1(void, 0, glTexCoord1d, D)
W1(void, 0, glTexCoord1dv, D1)
W1(void, 0, glTexCoord1f, F)
W1(void, 0, glTexCoord1fv, F1)
W1(void, 0, glTexCoord1i, I)
W1(void, 0, glTexCoord1iv, I1)
W1(void, 0, glTexCoord1s, S)
W1(void, 0, glTexCoord1sv, S1)
W2(void, 0, glTexCoord2d, D, D)
W1(void, 0, glTexCoord2dv, D2)
W2(void, 0, glTexCoord2f, F, F)
W1(void, 0, glTexCoord2fv, F2)
W1(void, 0, glTexCoord2iv, I2)
W2(void, 0, glTexCoord2s, S, S)
W1(void, 0, glTexCoord2sv, S2)
W3(void, 0, glTexCoord3d, D, D, D)
W1(void, 0, glTexCoord3dv, D3)
W3(void, 0, glTexCoord3f, F, F, F)
W1(void, 0, glTexCoord3fv, F3)
W3(void, 0, glTexCoord3i, I, I, I)
W1(void, 0, glTexCoord3iv, I3)
W3(void, 0, glTexCoord3s, S, S, S)
W1(void, 0, glTexCoord3sv, S3)
W4(void, 0, glTexCoord4d, D, D, D, D)
W1(void, 0, glTexCoord4dv, D4)
W4(void, 0, glTexCoord4f, F, F, F, F)
W1(void, 0, glTexCoord4fv, F4)
W4(void, 0, glTexCoord4i, I, I, I, I)
W1(void, 0, glTexCoord4iv, I4)
W4(void, 0, glTexCoord4s, S, S, S, S)
W1(void, 0, glTexCoord4sv, S4)
W4(void, 0, glRectd, D, D, D, D)
W4(void, 0, glRectf, F, F, F, F)
W4(void, 0, glRecti, I, I, I, I)
W4(void, 0, glRects, S, S, S, S)
W4(void, 0, glRotatef, F, F, F, F)
W3(void, 0, glTranslatef, F, F, F)
W3(void, 0, glScaled, D, D, D)
W3(void, 0, glScalef, F, F, F)
W1(void, 0, glMultMatrixd, D16)
W1(void, 0, glMultMatrixf, F16)
W1(void, 0, glLoadMatrixd, D16)
W1(void, 0, glLoadMatrixf, F16)
W6(void, 0, glFrustum, D, D, D, D, D, D)
W6(void, 0, glOrtho, D, D, D, D, D, D)
W0(void, 0, glFlush)
W0(void, 0, glFinish)
W3(void, 0, glLightf, E, E, F)
W3(void, 0, glLighti, E, E, I)
W2(void, 0, glLightModelf, E, F)
W2(void, 0, glLightModeli, E, I)
W3(void, 0, glMaterialf, E, E, F)
W3(void, 0, glMateriali, E, E, I)
W2(void, 0, glColorMaterial, E, E)
W1(void, 0, glCullFace, E)
W1(void, 0, glFrontFace, E)
W2(void, 0, glPolygonMode, E, E)
W1(void, 0, glDepthFunc, E)
W1(void, 0, glDepthMask, BO)
W2(void, 0, glDepthRange, D, D)
W2(void, 0, glBlendFunc, E, E)
W2(void, 0, glAlphaFunc, E, F)
W1(void, 0, glLineWidth, F)
W1(void, 0, glPointSize, F)
W2(void, 0, glLineStipple, I, US)
W2(void, 0, glPolygonOffset, F, F)
W1(void, 0, glLogicOp, E)
W4(void, 0, glColorMask, BO, BO, BO, BO)
W1(void, 0, glDrawBuffer, E)
W1(void, 0, glReadBuffer, E)
W1(void, 0, glClearIndex, F)
W1(void, 0, glClearStencil, I)
W4(void, 0, glClearAccum, F, F, F, F)
W3(void, 0, glStencilFunc, E, I, U)
W3(void, 0, glStencilOp, E, E, E)
W1(void, 0, glStencilMask, U)
W1(void, 0, glPushAttrib, BF)
W0(void, 0, glPopAttrib)
W1(void, 0, glEdgeFlag, BO)
W3(void, 0, glTexEnvf, E, E, F)
W3(void, 0, glTexEnvi, E, E, I)
W3(void, 0, glTexParameterf, E, E, F)
W3(void, 0, glTexGeni, E, E, I)
W3(void, 0, glTexGenf, E, E, F)
W3(void, 0, glTexGend, E, E, D)
W2(void, 0, glPixelStorei, E, I)
W2(void, 0, glPixelStoref, E, F)
W2(void, 0, glPixelZoom, F, F)
W8(void, 0, glTexImage1D, E, I, I, I, I, E, E, Data)
W9(void, 0, glTexSubImage2D, E, I, I, I, I, I, E, E, Data)
W8(void, 0, glCopyTexImage2D, E, I, E, I, I, I, I, I)
W5(void, 0, glDrawPixels, I, I, E, E, Data)
W7(void, 0, glBitmap, I, I, F, F, F, F, Bytes)
W2(void, 0, glDeleteLists, U, I)
W3(void, 0, glCallLists, I, E, Data)
W1(void, 0, glListBase, U)
W3(void, 0, glDrawArrays, E, I, I)
W4(void, 0, glDrawElements, E, I, E, Data)
W1(void, 0, glArrayElement, I)
W1(void, 0, glEnableClientState, E)
W1(void, 0, glDisableClientState, E)
W4(void, 0, glVertexPointer, I, E, I, Data)
W4(void, 0, glColorPointer, I, E, I, Data)
W4(void, 0, glTexCoordPointer, I, E, I, Data)
W3(void, 0, glNormalPointer, E, I, Data)
W2(void, 0, glFogf, E, F)
W2(void, 0, glFogi, E, I)
W4(void, 1, gluOrtho2D, D, D, D, D)
W5(void, 1, gluPickMatrix, D, D, D, D, Ints)
W7(GLint, 1, gluBuild2DMipmaps, E, I, I, I, E, E, Data)
W4(void, 1, gluSphere, Quadric, D, I, I)
W6(void, 1, gluCylinder, Quadric, D, D, D, I, I)
W5(void, 1, gluDisk, Quadric, D, D, I, I)
W7(void, 1, gluPartialDisk, Quadric, D, D, I, I, D, D)
W1(void, 1, glutSolidCube, D)
W3(void, 1, glutSolidSphere, D, I, I)
W1(void, 1, glutSolidTeapot, D)
W4(void, 1, glutSolidCone, D, D, I, I)
W4(void, 1, glutSolidTorus, D, D, I, I)
W0(void, 1, glutSolidTetrahedron)
W0(void, 1, glutSolidOctahedron)
W0(void, 1, glutSolidDodecahedron)
W0(void, 1, glutSolidIcosahedron)
W1(void, 1, glutWireCube, D)
W3(void, 1, glutWireSphere, D, I, I)
W1(void, 1, glutWireTeapot, D)
W4(void, 1, glutWireCone, D, D, I, I)
W4(void, 1, glutWireTorus, D, D, I, I)
W0(void, 1, glutWireTetrahedron)
W0(void, 1, glutWireOctahedron)
W0(void, 1, glutWireDodecahedron)
W0(void, 1, glutWireIcosahedron)
W2(void, 1, glutReshapeWindow, I, I)
W2(void, 1, glutPositionWindow, I, I)
W0(void, 1, glutFullScreen)
W1(void, 1, glutIgnoreKeyRepeat, I)
W1(void, 1, glutSetKeyRepeat, I)
W2(void, 1, glutWarpPointer, I, I)
W1(void, 1, glutSetCursor, I)
W1(void, 1, glutPostWindowRedisplay, I)

void glLightiv(GLenum l, GLenum p, const GLint* v)
{
    static auto real = REAL(glLightiv);
    if (Logging()) {
        std::fprintf(trace, "glLightiv 0x%04x 0x%04x", l, p);
        PutCounted(v, p);
        std::fputc('\n', trace);
    }
    real(l, p, v);
}

void glMaterialiv(GLenum f, GLenum p, const GLint* v)
{
    static auto real = REAL(glMaterialiv);
    if (Logging()) {
        std::fprintf(trace, "glMaterialiv 0x%04x 0x%04x", f, p);
        PutCounted(v, p);
        std::fputc('\n', trace);
    }
    real(f, p, v);
}

void glLightModelfv(GLenum p, const GLfloat* v)
{
    static auto real = REAL(glLightModelfv);
    if (Logging()) {
        std::fprintf(trace, "glLightModelfv 0x%04x", p);
        PutCounted(v, p);
        std::fputc('\n', trace);
    }
    real(p, v);
}

void glLightModeliv(GLenum p, const GLint* v)
{
    static auto real = REAL(glLightModeliv);
    if (Logging()) {
        std::fprintf(trace, "glLightModeliv 0x%04x", p);
        PutCounted(v, p);
        std::fputc('\n', trace);
    }
    real(p, v);
}

void glFogfv(GLenum p, const GLfloat* v)
{
    static auto real = REAL(glFogfv);
    if (Logging()) {
        std::fprintf(trace, "glFogfv 0x%04x", p);
        PutCounted(v, p);
        std::fputc('\n', trace);
    }
    real(p, v);
}

#define TARGET_PNAME_VECTOR(fn, type)                                  \
    void fn(GLenum t, GLenum p, const type* v)                         \
    {                                                                  \
        static auto real = REAL(fn);                                   \
        if (Logging()) {                                               \
            std::fprintf(trace, #fn " 0x%04x 0x%04x", t, p);           \
            PutCounted(v, p);                                          \
            std::fputc('\n', trace);                                   \
        }                                                              \
        real(t, p, v);                                                 \
    }
TARGET_PNAME_VECTOR(glTexEnvfv, GLfloat)
TARGET_PNAME_VECTOR(glTexEnviv, GLint)
TARGET_PNAME_VECTOR(glTexParameterfv, GLfloat)
TARGET_PNAME_VECTOR(glTexParameteriv, GLint)
TARGET_PNAME_VECTOR(glTexGenfv, GLfloat)

void glDeleteTextures(GLsizei n, const GLuint* names)
{
    static auto real = REAL(glDeleteTextures);
    if (Logging()) {
        std::fprintf(trace, "glDeleteTextures %d", n);
        for (GLsizei i = 0; i < n; i++)
            std::fprintf(trace, " %u", names[i]);
        std::fputc('\n', trace);
    }
    real(n, names);
}

void glutSetWindowTitle(const char* title)
{
    static auto real = REAL(glutSetWindowTitle);
    if (Logging()) {
        std::fprintf(trace, "glutSetWindowTitle ");
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(title); *p; p++)
            std::fprintf(trace, "%02x", *p);
        std::fprintf(trace, "\n");
    }
    real(title);
}

// Not logged itself: its frame ends with the "swap" line. Its own glFlush is GLUT's.
void glutSwapBuffers()
{
    static auto real = REAL(glutSwapBuffers);
    Inside in(true);
    real();
}

}  // extern "C"
