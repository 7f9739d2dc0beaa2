// What the tests need to watch the real programs: a private X server, the programs run with
// the frame grabber preloaded, real input through XTEST, PNG frames and pixel probes that
// record what they looked at, the trace of GL calls, and the scene's projection to find where
// a world point lands in the window. Every folder a test process makes lives under one private
// root in /tmp, removed when the process ends, however it ends (unless GX42_KEEP is set).
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glenums.h"
#include "text.h"

namespace record {
struct FindingRow;  // tools/findings/record.h
}

namespace harness {

// A value of a program under the program's own name: "pz", or "@name.status" (a word of the
// table) for its exit status. A check of it (GX42_EXPECT_EQ below) records that name beside
// the values compared; anywhere else it is the value itself.
template <class T>
struct Named {
    T value;
    const char* name;
    operator const T&() const { return value; }
    Named& operator=(const T& v)
    {
        value = v;
        return *this;
    }
};

// Sets up the suite's X server (started when a test first needs one, ended after the last
// test) and the record of every test: called once by the test programs' main, before the
// tests run.
void Install();

// ---- What a test checks ------------------------------------------------------------------

// The two things a teacher weighs apart: what a user sees and does (frames, keys, pointer,
// console, files, errors), and how the program draws it (the exact GL calls, their order,
// the number types, the display lists).
enum class Level { Seen, Drawn };

// Records what the running test checks (GoogleTest properties "exercise", "level" and
// "behaviour", and the record of scripts/check) and, when the test cannot run, records why
// (Skipping) and returns it in English, for GoogleTest's message; "" when it can run. Why:
// an exercise left out by GX42_ONLY, a program missing from GX42_PROGRAMS, one of the
// project's own builds ("exo8_sanitized") or routines when checking someone else's programs,
// or a program that never shows a frame. The first program names the exercise the test
// counts for.
std::string Classify(Level level, const std::string& behaviour, const std::vector<std::string>& programs,
                     bool ownCode = false);
// Records why the running test does not run, as message `id` of the checker's table with its
// values (the skip row of its record, which the report reads), and returns the English
// sentence for GoogleTest's message, which only the suite's developers read.
std::string Skipping(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values = {});

// The first statement of every test: GX42_CHECKS(Seen, "coloured cube", ExoName(n)). The
// test is skipped, with the reason, when it cannot run.
#define GX42_CHECKS(level, behaviour, ...)                                                         \
    if (const std::string gx42Skip = ::harness::Classify(::harness::Level::level, behaviour,      \
                                                         {__VA_ARGS__});                           \
        !gx42Skip.empty())                                                                         \
    GTEST_SKIP() << gx42Skip
// The same for a test of the project's own routines, which runs no program of a checked folder.
#define GX42_OWN_CODE(level, behaviour, exercise)                                                  \
    if (const std::string gx42Skip = ::harness::Classify(::harness::Level::level, behaviour,      \
                                                         {exercise}, true);                        \
        !gx42Skip.empty())                                                                         \
    GTEST_SKIP() << gx42Skip
// A test that finds it cannot check what it checks here skips with a message of the table:
// GX42_SKIP("skip.needs-heading", {{"theta", Num(e.theta)}}).
#define GX42_SKIP(...) GTEST_SKIP() << ::harness::Skipping(__VA_ARGS__)

// ---- Files and programs ----------------------------------------------------------------

// The path of a program: exo1 to exo9 from the folder named by GX42_PROGRAMS when it is set
// (FOLDER/exo4 or FOLDER/exo4/exo4), from the build tree otherwise; their sanitized builds
// ("exo8_sanitized") always from the build tree; a path (the harness's own test programs) as
// it is.
std::string Program(const std::string& name);
std::string ExoName(int exo);      // "exo4"
// The exercises' numbers in order, or those that have `feature` ("lists", "input", "light",
// "texture", "jpeg"...), from the list of exercises at the top of the tree.
std::vector<int> Exercises(const std::string& feature = "");
std::vector<int> ExercisesWithout(const std::string& feature);
bool Has(int exo, const std::string& feature);  // whether exo N has `feature`
// The exercise a program belongs to ("exo8" for "exo8_sanitized"), or "".
std::string ExerciseOf(const std::string& program);
std::string WindowTitle(int exo);  // the window title of exo N, Latin-1 bytes
std::string MakeTempDir();         // a fresh folder under the process's root, writable by all
// Files in a program's folder are the program's to make: ReadFile (text.h) reads a regular file
// only, never through a link nor from a FIFO or device (it then returns ""), and at most 256 MiB
// of it; WriteFile replaces whatever stands at `path` with a new file, never writing through a link.
using text::ReadFile;
bool Exists(const std::string& path);  // the path itself, a link not followed
void WriteFile(const std::string& path, const std::string& bytes);
// The harness's own files of a run in folder `dir` ("stdout", "stderr", "sandbox-verdict"),
// beside it where the program can neither see nor write them.
std::string RunFile(const std::string& dir, const std::string& name);
void CopyPictures(const std::string& dir);  // the sample JPEG files, into `dir`

struct Options {
    std::string dir;                   // working directory; also where frames and traces go
    std::vector<std::string> frames;   // frame numbers to save (GRAB_FRAMES)
    unsigned long exitAfter = 0;       // exit after this many frames (GRAB_EXIT), 0: never
    bool trace = false;                // log GL calls to dir/trace.log
    int listsBefore = 0;               // list names taken before the program's own
    bool textures = false;             // save uploaded texels (GRAB_TEXDIR = dir)
    // Draw every frame whole. By default only the frames saved (listed or requested) are
    // drawn whole and the others into one pixel (GRAB_ONLY_SAVED), which changes nothing a
    // test can see but makes far frames and idle sessions cheap.
    bool everyFrame = false;
    bool display = true;               // false: run with no DISPLAY at all
    bool grab = true;                  // preload the frame grabber
    uid_t uid = 0;                     // when non-zero and running as root, run as this user
    bool pipe = false;                 // standard output into a pipe (copied to RunFile(dir, "stdout"))
    std::vector<std::string> wrapper;  // a command to run the program under (e.g. strace)
    std::map<std::string, std::string> env;
    std::vector<std::string> preload;  // more libraries to preload, after the grabber
};

struct Result {
    Named<int> status{-1, "@name.status"};  // exit status, or 128 + signal
    std::string out, err;
    double seconds = 0;  // from its start to its end
    long peakKiB = 0;    // its largest resident size (ru_maxrss)
    // Stopped for a limit: its time, or the start-up time with no frame (hung), or one of the
    // sandbox's (its memory, processes, output...).
    bool stopped = false;
};

// Options with a fresh working directory that holds the sample pictures.
Options WithPictures();

// Options for a program's sanitized build ("exo5_sanitized"), with the frame grabber: a report
// of AddressSanitizer or LeakSanitizer ends the program with status 99, one of
// UndefinedBehaviorSanitizer with 98, and LeakSanitizer passes over only the leaks of the
// libraries named in tests/harness/lsan.supp. See processes.cpp for why and how.
Options WithSanitizers(Options o);

// Runs a program to its end (or kills it after `seconds`) and collects its output. A program
// that should open a window (display and grabber on) and shows no frame within the start-up
// time (GX42_START_TIMEOUT seconds, default 30) is taken for hung and killed then. Every run,
// with how it ended and what it printed, goes to the test's record. Within a check
// (GX42_RUNS_DIR), a run another test made alike (the same build, options and files) is taken
// instead, with what it left in its folder (tests/harness/keptruns.cpp).
Result RunProgram(const std::string& name, const Options& o, int seconds = 60);

// The help text that exo5 to exo9 print, as a user reads it (Latin-1 bytes).
std::string HelpText(int exo);

// ---- Images ----------------------------------------------------------------------------

struct Rgb {
    int r, g, b;
};

const Rgb black{0, 0, 0}, white{255, 255, 255};
const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
const Rgb yellow{255, 255, 0}, cyan{0, 255, 255}, magenta{255, 0, 255};

// The cube's faces in the programs' drawing order, +X, +Z, -X, -Z, +Y, -Y, each with its four
// corners in order (those that carry the texture coordinates (0, 0), (0, 1), (1, 1) and
// (1, 0)), as signs of the half-size.
inline constexpr int faceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    std::string path;            // the file it was loaded from
    // x from the left, y from the top; outside the picture, a colour no pixel has. Inline:
    // the comparisons of whole frames call it for every pixel.
    Rgb At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return {-1000, -1000, -1000};
        const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Image LoadPng(const std::string& path);
Image LoadFrame(const std::string& dir, long n);  // dir/frame-N.png, saved by GRAB_FRAMES
bool Near(Rgb a, Rgb b, int tolerance);  // every channel within `tolerance`
std::string Str(Rgb c);
// How many pixels are near `c`.
int Count(const Image& im, Rgb c, int tolerance);
// How many pixels are near none of the swatches: what a frame shows besides the background
// and a few known colours.
struct Swatch {
    Rgb colour;
    int tolerance;
};
int CountOther(const Image& im, const std::vector<Swatch>& swatches);

// ---- The scene's geometry ----------------------------------------------------------------

using Mat = std::array<double, 16>;  // column-major, as GL keeps it
struct Vec {
    double x, y, z;
};

Mat Identity();
Mat Mul(const Mat& a, const Mat& b);
Mat Rotate(double deg, Vec axis);
Mat Translate(Vec t);
// gluLookAt's matrix: the eye at `eye` looking at `centre`, `up` upwards.
Mat LookAt(Vec eye, Vec centre, Vec up);
Vec Apply(const Mat& m, Vec p);  // p as a point (w = 1), divided by w

// The window pixel (x from the left, y from the top) where world point p shows through the
// modelview `mv` and the programs' projection (lab.h) in a w x h window, or in the lab's.
struct Pixel {
    int x, y;
};
Pixel Project(const Mat& mv, Vec p, int w, int h);
Pixel Project(const Mat& mv, Vec p);
// The fixed eye of the first exercises.
Mat FixedEye();

// ---- Probes ------------------------------------------------------------------------------

// One look at a frame, as the probes below record it for the test that made it.
struct ProbeRecord {
    std::string image;          // the file of the frame
    int x = 0, y = 0;           // the pixel, from the left and from the top
    int radius = 0;             // 0: that pixel; r: any pixel of the square of side 2r + 1
    std::vector<Rgb> expected;  // the colours the point must be near one of...
    bool absent = false;        // ...or, when true, near none of
    Rgb observed{};             // the pixel, or the one of the square closest to `expected`
    int tolerance = 0;          // per channel
    std::string what;           // what the point shows
    bool passed = false;
};

// The point shows `expected`: GX42_EXPECT_TRUE(ProbePixel(im, p, red, 10, "cube's +X face")).
// On failure the message gives what, where, the expected and the observed colour.
::testing::AssertionResult ProbePixel(const Image& im, Pixel p, Rgb expected, int tolerance,
                                      const std::string& what);
::testing::AssertionResult ProbePixelOneOf(const Image& im, Pixel p, const std::vector<Rgb>& expected,
                                           int tolerance, const std::string& what);
::testing::AssertionResult ProbePixelNoneOf(const Image& im, Pixel p, const std::vector<Rgb>& colours,
                                            int tolerance, const std::string& what);
// For thin lines, whose pixels a projection may miss by one: some pixel within `radius` of p
// shows `expected`, or (NoneOf) none does.
::testing::AssertionResult ProbeNeighbourhood(const Image& im, Pixel p, int radius, Rgb expected,
                                              int tolerance, const std::string& what);
::testing::AssertionResult ProbeNeighbourhoodNoneOf(const Image& im, Pixel p, int radius,
                                                    const std::vector<Rgb>& colours, int tolerance,
                                                    const std::string& what);
// Records a probe that the caller judged (its `passed`), with the same message.
::testing::AssertionResult RecordProbe(ProbeRecord r);
// The probes of the running test, in order; cleared at each test's start.
const std::vector<ProbeRecord>& Probes();
// True when some pixel within `radius` of p is near `c`: for searching, not for checking.
bool NearAround(const Image& im, Pixel p, int radius, Rgb c, int tolerance);

// ---- Traces ------------------------------------------------------------------------------

// The logged calls, one line each, with the frame each belongs to ("swap N" ends frame N).
struct Call {
    std::string name;
    std::vector<std::string> args;
    long frame;
    double Arg(size_t i) const;
};
// The calls of a log that the program may still be writing: a last line without its newline
// is not read.
std::vector<Call> ReadTrace(const std::string& path);
std::vector<Call> ParseTrace(const std::string& log);
std::vector<Call> Frame(const std::vector<Call>& trace, long n);
// A line the grabber writes of its own ("grab", "stack", "depthbits", "clearvalue"), not a call.
bool GrabberLine(const Call& c);
// What an input callback may call between two frames: a capability flipped or read
// (glEnable, glDisable, glIsEnabled), and nothing that draws or changes other state.
bool MayRunBetweenFrames(const Call& c);
std::vector<Call> Select(const std::vector<Call>& calls, const std::string& name);
// The calls compiled into each display list, between its glNewList and glEndList, by list
// name; a name compiled twice holds both.
std::map<unsigned, std::vector<Call>> ListContents(const std::vector<Call>& trace);
// Two lists of calls, one string each, are the same: GX42_EXPECT_TRUE(SameCalls(e, o, "start-up")).
// On failure the message gives the first difference, and the test's record keeps both lists
// around it.
::testing::AssertionResult SameCalls(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& observed, const std::string& what);
// An enum or a mask as the log writes it, from GL's names: Enum("GL_QUADS") is "0x0007",
// Mask({"GL_COLOR_BUFFER_BIT", "GL_DEPTH_BUFFER_BIT"}) "0x4100".
using glenums::Enum;
using glenums::Mask;

// A run of a program beside the sample pictures, with its calls traced, that saves the given
// frames and exits after `exitAfter` frames.
struct FrameRun {
    std::string dir;
    Result result;
    std::vector<Call> trace;
    Image operator[](long n) const { return LoadFrame(dir, n); }
};
FrameRun RunFrames(const std::string& name, std::vector<std::string> frames,
                   unsigned long exitAfter, int listsBefore = 0);
// The traced run: 41 frames beside the sample pictures, every call logged, the uploaded
// texels saved, frames 0 and 40 kept. The checks of a program's start-up, buffers, lists,
// frame calls and help text in a file all read this one run, so that within a check it is made
// once for them (RunProgram keeps it); `listsBefore` gives it with list names taken first.
FrameRun TracedRun(const std::string& name, int listsBefore = 0);

// ---- A run with nothing watching ---------------------------------------------------------

// A run of a program with nothing preloaded: the same folder (the sample pictures),
// environment and sandbox as any run, but no frame grabber, its window's pixels read from the
// X server (see unwatched.cpp). `misses` counts how far a picture of the window is from what is
// expected; the window is read again and again from its appearance until a picture has none,
// or for `seconds`, and the closest picture is kept. `lookingFor`, when given, names what
// `misses` looks for, the same wherever it is given: the run is then made once for the tests
// of a check that look for the same in it (see RunProgram).
struct UnwatchedRun {
    bool shown = false;  // its window appeared and was read
    Image picture;       // the closest picture read, saved (picture.path) in a folder of the harness
    long misses = -1;    // its count
    int captures = 0;    // the pictures read
    int status = -1;     // how the program ended (stopped by the harness: 143)
    double seconds = 0;  // how long it ran
    std::string out, err;
};
UnwatchedRun RunUnwatched(const std::string& name, const std::function<long(const Image&)>& misses, int seconds,
                          const std::string& lookingFor = "");

// ---- An interactive session --------------------------------------------------------------

// A program running with its window up, driven by real input events. A program that shows no
// first frame within the start-up time (see RunProgram), or no frame for a request within a
// minute, is killed and the test fails saying so, with what the program printed.
class Session {
public:
    Session(const std::string& name, Options o = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Key presses through XTEST, to the window, which has the keyboard focus; the pointer does
    // not move. `keysym` names an X key
    // ("z", "Z", "plus", "Left", "F1", "eacute"...); shift is held for capitals.
    void Key(const std::string& keysym, int times = 1);
    void PointerTo(int x, int y);  // window coordinates
    void Click(int button);
    void Press(int button);
    void Release(int button);
    void Resize(int w, int h);
    // A key held down or let go, e.g. a modifier ("Shift_L", "Control_L", "Alt_L").
    void KeyDown(const std::string& keysym);
    void KeyUp(const std::string& keysym);
    bool Running();  // false once the program has ended
    // Asks the program to close its window, as a window manager does when the user clicks its
    // close button (WM_DELETE_WINDOW), and waits for it to end; its exit status.
    int Close();
    // The next whole frame after everything sent so far; its frame number in *frame.
    Image Grab(long* frame = nullptr);
    std::vector<Call> Trace() const;
    std::string Out() const;
    std::string Err() const;  // what it wrote to standard error so far
    std::string Title() const;  // the window's name (WM_NAME), as raw bytes
    struct Box {
        int x, y, w, h;
    };
    Box Geometry() const;  // in screen coordinates

private:
    void Stop();

    Options options_;
    std::string name_;
    std::chrono::steady_clock::time_point started_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    int requests_ = 0;
};

// ---- Failures in the lab's words ---------------------------------------------------------

// Says a failure with message `id` of the checker's table (tools/findings/po/):
// records it, with its values, for the report, which renders it in the reader's language, and
// returns the English sentence for GoogleTest's message. GoogleTest streams a message only
// when its check fails, so GX42_EXPECT_EQ(a, b) << Say("rate", {{"cube", "@cube.b"}, ...}) records
// only failures. A value "@id" is a word of the table, said in the reader's language; a value
// named "key" is an X keysym ("Prior"), said as a user names the key ("Page Up").
std::string Say(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values);
// Message `id` of the table with its values, as a value of another message or as a test's
// label (a probe's `what`, a call list's, a GX42_SCOPED_PLACE): said in the reader's language
// wherever the report shows it, e.g. ProbePixel(im, p, red, 10, Phrase("point.cube-face",
// {{"face", "+X"}, {"at", Where(v)}})). As a `<<` message of a check that Say does not word,
// it is what the lab asks there: GX42_EXPECT_EQ(e.phi, 0) << Phrase("asks.eye-no-turn").
std::string Phrase(const std::string& id, const std::vector<std::pair<std::string, std::string>>& values = {});
// A text's phrases said in English, for messages that only GoogleTest shows.
std::string InEnglish(const std::string& text);
// A key as a user names it, from its X keysym ("@key.Prior", Page Up; "`z`").
std::string KeyInWords(const std::string& keysym);
// A number as the sentences write it: up to six significant digits.
std::string Num(double v);
// Places, the program's and the lab's, "(x, y, z)" each, every coordinate in as many digits as
// tell the two apart (text::Apart): never the same text for two places that differ.
std::pair<std::string, std::string> PlacesApart(const std::vector<double>& prog, const std::vector<double>& lab);
// The number type, when it is what sets a program's value apart from the lab's: "@type.float"
// (a float where the lab asks for a double: the same number but for a float's rounding),
// "@type.double" (the other way round), or "".
std::string TypeFault(double prog, double lab);
// GX42_EXPECT_SAME_NUMBER(prog, lab): prog == lab, GoogleTest's failure written with both
// numbers in as many digits as tell them apart, and the number type when it is the fault
// (TypeFault), so that the report never says "the program gives 0.3, the lab asks for 0.3".
::testing::AssertionResult SameNumber(const char* progText, const char* labText, double prog, double lab);
// The failure of a picture uploaded as a texture: `uploaded` (256 x 256 RGB texels) is not
// `expected`, what libjpeg decodes from `file`, the picture of face `face` (1 to 6, or 0 for
// exo8's one picture). Names the usual mistake when it is one (upside down, mirrored, turned,
// transposed, channels swapped, another face's picture among those in `dir`, another file, no
// texture) and keeps both pictures for the report.
std::string PictureDiffers(const std::string& program, const std::string& file, int face,
                           const std::vector<unsigned char>& expected, const std::string& uploaded,
                           const std::string& dir = "");
// The single-precision twins (glRotatef, glTranslatef...) among `calls`, by name, "" if none:
// a program that called them instead of the lab's calls is told so.
std::string OtherCalls(const std::vector<Call>& calls);
// The help text a program printed differs from the lab's: the first line that differs, and
// both texts, for the report to show line by line.
std::string HelpDiffers(const std::string& program, const std::string& lab, const std::string& printed);
// A program's exit status or output is not what the lab asks after `situation` ("a face4.jpg
// of 255 x 256 pixels"): `message` is what it should have printed (Latin-1 bytes).
std::string ExitDiffers(const std::string& program, const std::string& situation, int labStatus,
                        const std::string& message, const Result& r);
// A frame's point on a face failed its check: it should show texel (row, column) of its
// picture (256 x 256 RGB) times the light. Gathered over the test, so that a face whose failed points
// show the picture upside down, mirrored, turned, with its channels swapped, or another
// face's picture is said so
// once, at the test's end, with the picture beside the region of the frame. Returns "", for
// use in the check's message.
// `pictures` holds the six faces' pictures (decoded JPEG files), `face` the one probed.
struct Decoded;
std::string TexelSeen(const std::string& program, int face, const std::vector<Decoded>& pictures, int row,
                      int column, const Image& frame, Pixel at);
// The help text was not written one line at a time: `written` holds the byte counts of the
// program's writes, `lab` the text it should write, one write per line with its newline.
std::string WritesDiffer(const std::string& program, const std::string& lab, const std::vector<std::string>& written);
// The running test's record folder for scripts/check, or "" when no report is asked for.
std::string RecordFolder();
// The finding rows of the running test so far, in order; cleared at each test's start.
const std::vector<record::FindingRow>& Findings();

// ---- Checks that record their failures ---------------------------------------------------

// GoogleTest's checks, each with a twin of the harness's: GX42_EXPECT_EQ(e.pz, 5) <<
// Phrase("asks.eye-no-turn") passes and fails as EXPECT_EQ does, with GoogleTest's own message,
// and on failure also writes a finding row to the test's record (findings.tsv) as it happens:
// the program's value and the lab's (the first and the second argument), the relation, the
// program's name of its value when it is Named, the note streamed after the check (evaluated
// only on failure), the places of GX42_SCOPED_PLACE and the test's behaviour and level. Any
// other failure (a bare GoogleTest check, an exception) still becomes a row, from a listener
// of the harness, GoogleTest's message kept for the suite's developers only.
namespace check {

struct Outcome {
    bool passed = true;
    std::string message;  // GoogleTest's own, before the streamed note
    std::vector<std::pair<std::string, std::string>> values;
    std::string note;       // what the check adds before the test's note (a number type)
    std::string assertion;  // a predicate's own message (ProbePixel's), after the test's note
    explicit operator bool() const { return passed; }
};

template <class T>
const T& Plain(const T& v)
{
    return v;
}
template <class T>
const T& Plain(const Named<T>& v)
{
    return v.value;
}
template <class T>
std::string NameOf(const T&)
{
    return "";
}
template <class T>
std::string NameOf(const Named<T>& v)
{
    return v.name;
}
// A value as a row keeps it: a text as its bytes (true), anything else as GoogleTest prints it.
template <class T>
std::pair<std::string, bool> Shown(const T& v)
{
    return {::testing::PrintToString(v), false};
}
inline std::pair<std::string, bool> Shown(const std::string& v) { return {v, true}; }
inline std::pair<std::string, bool> Shown(const char* v) { return {v ? v : "NULL", v != nullptr}; }

// Called as a check starts: what the check's condition records (a probe, a call list) is its
// subject.
void Begin();

template <class A, class B>
Outcome Compared(const ::testing::AssertionResult& r, const char* relation, const char* progText, const A& prog,
                 const B& lab)
{
    Outcome o;
    o.passed = static_cast<bool>(r);
    if (o.passed)
        return o;
    o.message = r.message();
    const auto [p, pt] = Shown(Plain(prog));
    const auto [l, lt] = Shown(Plain(lab));
    o.values = {{"prog", p}, {"lab", l}, {"relation", relation}, {"name", NameOf(prog)},
                {"text", pt && lt ? "1" : ""}, {"expression", progText}};
    return o;
}
template <class A, class B>
Outcome Eq(const char* a, const char* b, const A& prog, const B& lab)
{
    return Compared(::testing::internal::EqHelper::Compare(a, b, Plain(prog), Plain(lab)), "", a, prog, lab);
}
#define GX42_CHECK_COMPARE_(Name, relation)                                                               \
    template <class A, class B>                                                                          \
    Outcome Name(const char* a, const char* b, const A& prog, const B& lab)                              \
    {                                                                                                     \
        return Compared(::testing::internal::CmpHelper##Name(a, b, Plain(prog), Plain(lab)), relation, a, \
                        prog, lab);                                                                       \
    }
GX42_CHECK_COMPARE_(NE, "@cmp.ne")
GX42_CHECK_COMPARE_(LT, "@cmp.lt")
GX42_CHECK_COMPARE_(LE, "@cmp.le")
GX42_CHECK_COMPARE_(GT, "@cmp.gt")
GX42_CHECK_COMPARE_(GE, "@cmp.ge")
#undef GX42_CHECK_COMPARE_
Outcome Truth(const ::testing::AssertionResult& r, const char* text, const char* actual, const char* expected);
Outcome Near(const char* a, const char* b, const char* tol, double prog, double lab, double tolerance);
Outcome Same(const char* a, const char* b, double prog, double lab, const std::string& name);
// Each argument evaluated once: the name taken from the program's value itself.
template <class A, class B>
Outcome SameNumber(const char* a, const char* b, const A& prog, const B& lab)
{
    return Same(a, b, Plain(prog), Plain(lab), NameOf(prog));
}
Outcome Failed();

// What the test streams after a failed check.
struct Note {
    ::testing::Message message;
    template <class T>
    Note& operator<<(const T& v)
    {
        message << v;
        return *this;
    }
};

// A failed check: its row, then GoogleTest's failure, as `operator=` takes the note.
class Failure {
public:
    Failure(::testing::TestPartResult::Type type, const char* file, int line, Outcome o)
        : type_(type), file_(file), line_(line), outcome_(std::move(o))
    {
    }
    void operator=(const Note& note) const;

private:
    ::testing::TestPartResult::Type type_;
    const char* file_;
    int line_;
    Outcome outcome_;
};

// A place the checks inside its scope fail at (GX42_SCOPED_PLACE): a SCOPED_TRACE, and a
// place of their rows.
class Place {
public:
    Place(const char* file, int line, const std::string& place);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

private:
    ::testing::ScopedTrace trace_;
};

}  // namespace check

// Inside a switch, so that an `else` after the check's own cannot take it for its `if`.
#define GX42_CHECK_(outcome, ret, type)                                                                \
    switch (0)                                                                                         \
    case 0:                                                                                            \
    default:                                                                                           \
    if (const ::harness::check::Outcome gx42_outcome = (::harness::check::Begin(), outcome))          \
        ;                                                                                              \
    else                                                                                               \
        ret ::harness::check::Failure(type, __FILE__, __LINE__, gx42_outcome) = ::harness::check::Note()
#define GX42_EXPECT_(outcome) GX42_CHECK_(outcome, , ::testing::TestPartResult::kNonFatalFailure)
#define GX42_ASSERT_(outcome) GX42_CHECK_(outcome, return, ::testing::TestPartResult::kFatalFailure)

#define GX42_EXPECT_EQ(prog, lab) GX42_EXPECT_(::harness::check::Eq(#prog, #lab, prog, lab))
#define GX42_EXPECT_NE(prog, lab) GX42_EXPECT_(::harness::check::NE(#prog, #lab, prog, lab))
#define GX42_EXPECT_LT(prog, lab) GX42_EXPECT_(::harness::check::LT(#prog, #lab, prog, lab))
#define GX42_EXPECT_LE(prog, lab) GX42_EXPECT_(::harness::check::LE(#prog, #lab, prog, lab))
#define GX42_EXPECT_GT(prog, lab) GX42_EXPECT_(::harness::check::GT(#prog, #lab, prog, lab))
#define GX42_EXPECT_GE(prog, lab) GX42_EXPECT_(::harness::check::GE(#prog, #lab, prog, lab))
#define GX42_EXPECT_TRUE(c) GX42_EXPECT_(::harness::check::Truth(::testing::AssertionResult(c), #c, "false", "true"))
#define GX42_EXPECT_FALSE(c) GX42_EXPECT_(::harness::check::Truth(::testing::AssertionResult(!(c)), #c, "true", "false"))
#define GX42_EXPECT_NEAR(prog, lab, tol) GX42_EXPECT_(::harness::check::Near(#prog, #lab, #tol, prog, lab, tol))
#define GX42_EXPECT_SAME_NUMBER(prog, lab) GX42_EXPECT_(::harness::check::SameNumber(#prog, #lab, prog, lab))
// Failures with no condition, as ADD_FAILURE() and FAIL(): no `if` for an `else` to take.
#define GX42_ADD_FAILURE()                                                                               \
    ::harness::check::Failure(::testing::TestPartResult::kNonFatalFailure, __FILE__, __LINE__,          \
                              ::harness::check::Failed()) = ::harness::check::Note()
#define GX42_ASSERT_EQ(prog, lab) GX42_ASSERT_(::harness::check::Eq(#prog, #lab, prog, lab))
#define GX42_ASSERT_NE(prog, lab) GX42_ASSERT_(::harness::check::NE(#prog, #lab, prog, lab))
#define GX42_ASSERT_LT(prog, lab) GX42_ASSERT_(::harness::check::LT(#prog, #lab, prog, lab))
#define GX42_ASSERT_LE(prog, lab) GX42_ASSERT_(::harness::check::LE(#prog, #lab, prog, lab))
#define GX42_ASSERT_GT(prog, lab) GX42_ASSERT_(::harness::check::GT(#prog, #lab, prog, lab))
#define GX42_ASSERT_GE(prog, lab) GX42_ASSERT_(::harness::check::GE(#prog, #lab, prog, lab))
#define GX42_ASSERT_TRUE(c) GX42_ASSERT_(::harness::check::Truth(::testing::AssertionResult(c), #c, "false", "true"))
#define GX42_ASSERT_FALSE(c) GX42_ASSERT_(::harness::check::Truth(::testing::AssertionResult(!(c)), #c, "true", "false"))
#define GX42_ASSERT_NEAR(prog, lab, tol) GX42_ASSERT_(::harness::check::Near(#prog, #lab, #tol, prog, lab, tol))
#define GX42_ASSERT_SAME_NUMBER(prog, lab) GX42_ASSERT_(::harness::check::SameNumber(#prog, #lab, prog, lab))
#define GX42_FAIL()                                                                                      \
    return ::harness::check::Failure(::testing::TestPartResult::kFatalFailure, __FILE__, __LINE__,      \
                                     ::harness::check::Failed()) = ::harness::check::Note()
#define GX42_SCOPED_PLACE(place) \
    const ::harness::check::Place GTEST_CONCAT_TOKEN_(gx42_place_, __LINE__)(__FILE__, __LINE__, (place))

}  // namespace harness
