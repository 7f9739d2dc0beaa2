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
    // No row filter: libpng's choice among the five, made for every row, takes two thirds of
    // a frame's saving for files of about the same size (a frame is mostly flat colour).
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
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

// ---- The entry points wrapped: GL 1.x, GLU and GLUT ----------------------------------------
// wrapped.txt names them; wrappers.py writes their wrappers (wrappers.inc, in the build tree),
// with GL's types read from the registry. Each logs its name and arguments, so that a trace
// shows whatever a program called, in whichever form. GLU's and GLUT's own GL calls
// (glutSolidCube's vertices, glutSwapBuffers' flush) are not logged. What the wrappers need is
// here: the hooks that wrapped.txt names (first=...) and the writers of their arguments.

namespace {

bool Logging()
{
    return trace && insideGlu == 0;
}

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

void PutCounted(const GLfloat* v, GLenum pname)
{
    for (int i = 0; i < Count(pname); i++)
        std::fprintf(trace, " %.9g", v[i]);
}

void PutCounted(const GLint* v, GLenum pname)
{
    for (int i = 0; i < Count(pname); i++)
        std::fprintf(trace, " %d", v[i]);
}

// A title, as hex bytes: whatever bytes it holds stay on one line of the log.
void PutBytes(const char* s)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; p++)
        std::fprintf(trace, "%02x", *p);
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
        if (Logging())                                               \
            std::fprintf(trace, __VA_ARGS__);                        \
    } while (0)

namespace {

// The program takes the scissor test or box into its own hands: every frame is drawn whole.
void CapabilityChanging(GLenum c)
{
    if (c == GL_SCISSOR_TEST)
        ProgramUsesScissor();
}

void ScissorBoxChanging(GLint, GLint, GLsizei, GLsizei)
{
    ProgramUsesScissor();
}

// GRAB_LISTS_BEFORE: the names taken ahead of the program's first lists are neither logged
// nor freed: they only move the program's base.
void TakeListsAhead(GLsizei)
{
    static auto real = REAL(glGenLists);
    if (listsBefore > 0) {
        real(listsBefore);
        listsBefore = 0;
    }
}

// GRAB_TEXDIR: the texels are whole on disk before the call's line can reach the log, so that
// a reader who finds the line finds the whole file.
void SaveTexels(GLenum, GLint, GLint, GLsizei w, GLsizei h, GLint, GLenum format, GLenum type,
                const void* texels)
{
    if (textureDir.empty() || !texels || type != GL_UNSIGNED_BYTE)
        return;
    const size_t size = static_cast<size_t>(w) * h * (format == GL_RGBA ? 4 : 3);
    const std::string path = textureDir + "/texture-" + std::to_string(texturesSaved++) + ".raw";
    const std::string tmp = path + ".part";
    if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
        const bool whole = std::fwrite(texels, 1, size, f) == size;
        if (std::fclose(f) == 0 && whole)
            std::rename(tmp.c_str(), path.c_str());
        else
            std::remove(tmp.c_str());
    }
}

}  // namespace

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

#include "wrappers.inc"

}  // extern "C"
