// What the tests need to watch the real programs: a private X server, the programs run with
// the frame grabber preloaded, real input through XTEST, PNG frames, the trace of GL calls,
// and the scene's projection to find where a world point lands in the window.
#pragma once

#include <sys/types.h>

#include <array>
#include <map>
#include <string>
#include <vector>

namespace harness {

// ---- Files and programs ----------------------------------------------------------------

std::string Program(const std::string& nom);  // path of a built program, e.g. "exo4"
std::string PictureDir();                     // the sample pictures made by the build
std::string MakeTempDir();                    // a fresh folder, readable by everyone
std::string ReadFile(const std::string& chemin);
bool Exists(const std::string& chemin);
void WriteFile(const std::string& chemin, const std::string& octets);
const char* XDisplayName();                   // ":N" of the suite's own Xvfb
void CopyPictures(const std::string& dossier);  // the sample JPEG files, into `dossier`

struct Options {
    std::string dossier;              // working directory; also where frames and traces go
    std::vector<std::string> frames;  // frame numbers to save (GRAB_FRAMES)
    unsigned long fin = 0;            // exit after this many frames (GRAB_EXIT), 0: never
    bool trace = false;               // log GL calls to dossier/trace.log
    int listesAvant = 0;              // list names taken before the program's own
    bool textures = false;            // save uploaded texels (GRAB_TEXDIR = dossier)
    bool display = true;              // false: run with no DISPLAY at all
    bool grab = true;                 // preload the frame grabber
    uid_t uid = 0;                    // when non-zero and running as root, run as this user
    bool tube = false;                // standard output into a pipe (copied to dossier/stdout)
    std::vector<std::string> avant;   // a command to run the program under (e.g. strace)
    std::map<std::string, std::string> env;
};

struct Result {
    int status = -1;  // exit status, or 128 + signal
    std::string out, err;
};

// Options with a fresh working directory that holds the sample pictures.
Options WithPictures();

// Runs a program to its end (or kills it after `secondes`) and collects its output.
Result RunProgram(const std::string& nom, const Options& o, int secondes = 60);

// The help text that exo5 to exo9 print, as a user reads it (Latin-1 bytes).
std::string HelpText(int exo);

// ---- Images ----------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    Rgb At(int x, int y) const;  // x from the left, y from the top
};

Image LoadPng(const std::string& chemin);
bool Near(Rgb a, Rgb b, int tol);
std::string Str(Rgb c);
// True when some pixel within `rayon` of (x, y) is near `c`.
bool AnyNear(const Image& im, int x, int y, int rayon, Rgb c, int tol);
// How many pixels are near `c`.
int Count(const Image& im, Rgb c, int tol);

// ---- The scene's geometry ----------------------------------------------------------------

using Mat = std::array<double, 16>;  // column-major, as GL keeps it
struct Vec {
    double x, y, z;
};

Mat Identity();
Mat Mul(const Mat& a, const Mat& b);
Mat Perspective(double fovy, double aspect, double zn, double zf);
Mat LookAt(Vec oeil, Vec centre, Vec haut);
Mat Rotate(double deg, Vec axe);
Mat Translate(Vec t);
Vec Apply(const Mat& m, Vec p);  // p as a point (w = 1), divided by w

// The window pixel (x from the left, y from the top) where world point p shows through the
// modelview `mv` and the programs' projection (45 degrees, near 1, far 500) in a w x h window.
struct Pixel {
    int x, y;
};
Pixel Project(const Mat& mv, Vec p, int w = 640, int h = 480);
// The fixed eye of the first exercises.
Mat FixedEye();

// ---- Traces ------------------------------------------------------------------------------

// The logged calls, one line each, with the frame each belongs to ("swap N" ends frame N).
struct Call {
    std::string nom;
    std::vector<std::string> args;
    long frame;
    double Arg(size_t i) const;
};
std::vector<Call> ReadTrace(const std::string& chemin);
std::vector<Call> Frame(const std::vector<Call>& trace, long n);
std::vector<Call> Select(const std::vector<Call>& calls, const std::string& nom);

// ---- An interactive session --------------------------------------------------------------

// A program running with its window up, driven by real input events.
class Session {
public:
    Session(const std::string& nom, Options o = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& Dir() const { return o_.dossier; }
    unsigned long XWindow() const { return fenetre_; }

    // Key presses through XTEST, with the pointer over the window. `keysym` names an X key
    // ("z", "Z", "plus", "Left", "F1", "eacute"...); shift is held for capitals.
    void Key(const std::string& keysym, int fois = 1);
    void PointerTo(int x, int y);           // window coordinates
    void PointerToScreen(int x, int y);     // screen coordinates
    void Click(int bouton);
    void Press(int bouton);
    void Release(int bouton);
    void Resize(int w, int h);
    // The next whole frame after everything sent so far; its frame number in *frame.
    Image Grab(long* frame = nullptr);
    // Ends the program with `signal`; returns its exit status.
    int Stop(int signal = 15);
    std::vector<Call> Trace() const;
    std::string Out() const;
    std::string Title() const;  // the window's name (WM_NAME), as raw bytes
    struct Box {
        int x, y, w, h;
    };
    Box Geometry() const;  // in screen coordinates

private:
    Options o_;
    pid_t pid_ = -1;
    unsigned long fenetre_ = 0;
    int demandes_ = 0;
    std::string exe_;
};

// The frame whose trace line is "grab K".
long GrabbedFrame(const std::vector<Call>& trace, int k);

}  // namespace harness
