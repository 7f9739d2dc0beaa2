// A program run with nothing watching it: started as every test starts it (Start, so inside
// the sandbox when there is one), with the same environment and folder but without the frame
// grabber, and its window's pixels read from the X server (XGetImage) while it runs. The
// tests compare them with the frames the grabber saw, to notice a program that draws
// otherwise when it is watched.

#include "internal.h"

#include <X11/Xutil.h>

#include <png.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>

namespace harness {

using namespace detail;

namespace {

// A window may go away between two requests: its error must not end the test process, which
// Xlib's default handler does.
bool xFailed = false;
int NoteError(Display*, XErrorEvent*)
{
    xFailed = true;
    return 0;
}

// The window's pixels as the X server holds them, or an empty image.
Image Capture(Window w)
{
    Image im;
    auto* before = XSetErrorHandler(NoteError);
    xFailed = false;
    XWindowAttributes a;
    XImage* x = nullptr;
    if (XGetWindowAttributes(X(), w, &a) && a.map_state == IsViewable)
        x = XGetImage(X(), w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    XSync(X(), False);
    XSetErrorHandler(before);
    if (x == nullptr || xFailed) {
        if (x)
            XDestroyImage(x);
        return im;
    }
    // A TrueColor visual: each channel's place in the pixel from its mask.
    auto channel = [](unsigned long p, unsigned long mask) {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!(mask & 1)) {
            mask >>= 1;
            shift++;
        }
        return static_cast<int>(((p >> shift) & mask) * 255 / mask);
    };
    im.w = x->width;
    im.h = x->height;
    im.rgb.resize(static_cast<size_t>(im.w) * im.h * 3);
    for (int y = 0; y < im.h; y++)
        for (int i = 0; i < im.w; i++) {
            const unsigned long p = XGetPixel(x, i, y);
            unsigned char* o = &im.rgb[(static_cast<size_t>(y) * im.w + i) * 3];
            o[0] = static_cast<unsigned char>(channel(p, x->red_mask));
            o[1] = static_cast<unsigned char>(channel(p, x->green_mask));
            o[2] = static_cast<unsigned char>(channel(p, x->blue_mask));
        }
    XDestroyImage(x);
    return im;
}

void Save(Image& im, const std::string& path)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(im.w);
    png.height = static_cast<png_uint_32>(im.h);
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&png, path.c_str(), 0, im.rgb.data(), 0, nullptr);
    im.path = path;
}

// The run's record, its output and its picture, whether it ran or was kept.
UnwatchedRun& Finish(const std::string& name, const Options& o, const Ending& e, bool stopped, UnwatchedRun& r)
{
    RecordRun(name, o, e, false, stopped);
    r.out = ReadFile(RunFile(o.dir, "stdout"));
    r.err = ReadFile(RunFile(o.dir, "stderr"));
    // In a folder of the harness's own: the program's may hold anything by that name.
    if (!r.picture.rgb.empty())
        Save(r.picture, MakeTempDir() + "/unwatched.png");
    return r;
}

// What a kept run holds beside its ending: the fields of the run and its closest picture.
std::string Kept(const UnwatchedRun& r, bool stopped)
{
    std::ostringstream s;
    s << r.shown << ' ' << r.misses << ' ' << r.captures << ' ' << r.status << ' ' << r.seconds << ' ' << stopped << ' '
      << r.picture.w << ' ' << r.picture.h << '\n';
    return s.str() + std::string(r.picture.rgb.begin(), r.picture.rgb.end());
}

bool FromKept(const std::string& kept, UnwatchedRun& to, bool& stopped)
{
    UnwatchedRun r;
    bool s = false;
    std::istringstream in(kept);
    if (!(in >> r.shown >> r.misses >> r.captures >> r.status >> r.seconds >> s >> r.picture.w >> r.picture.h) ||
        in.get() != '\n' || r.picture.w < 0 || r.picture.h < 0 || r.picture.w > 8192 || r.picture.h > 8192)
        return false;
    const size_t at = static_cast<size_t>(in.tellg());
    const size_t bytes = static_cast<size_t>(r.picture.w) * r.picture.h * 3;
    if (kept.size() - at != bytes)
        return false;
    r.picture.rgb.assign(kept.begin() + static_cast<std::ptrdiff_t>(at), kept.end());
    to = std::move(r);
    stopped = s;
    return true;
}

}  // namespace

UnwatchedRun RunUnwatched(const std::string& name, const std::function<long(const Image&)>& misses, int seconds,
                          const std::string& lookingFor)
{
    UnwatchedRun r;
    Options o = WithPictures();
    o.grab = false;
    o.display = true;
    // Kept for the other tests that look for the same in the same run.
    std::optional<KeptRun> kept;
    if (!lookingFor.empty())
        kept.emplace(Program(name), o, seconds, "unwatched " + lookingFor);
    Ending e;
    bool stopped = false;
    if (kept && kept->Take(e, [&](const std::string& extra) { return FromKept(extra, r, stopped); }))
        return Finish(name, o, e, stopped, r);
    const std::string exercise = ExerciseOf(name);
    const std::string suffix = exercise.empty() ? "" : "Exo " + exercise.substr(3);
    const std::vector<Window> before = WindowsNamed("");
    Timed timed(Phase::ProgramStart);
    // The pointer outside the window's place, as for a session: the programs that turn the
    // view with the pointer see no motion.
    MovePointer(5, 5);
    const pid_t pid = Start(Program(name), o);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    Window window = 0;
    double shownAt = 0;
    bool ended = false;
    for (;;) {
        if (Reap(pid, e)) {
            ended = true;
            break;
        }
        if (window == 0) {
            // Its window: the new one, preferring one of its name.
            Window other = 0;
            for (Window w : WindowsNamed(""))
                if (std::find(before.begin(), before.end(), w) == before.end()) {
                    const std::string t = WindowName(w);
                    if (t.size() >= suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0)
                        window = w;
                    else
                        other = w;
                }
            window = window ? window : other;
            shownAt = elapsed();
            if (window != 0)
                timed.Switch(Phase::ProgramRun);
            if (window == 0 && elapsed() * 1000 > StartTimeout())
                break;
        }
        if (window != 0) {
            Image im = Capture(window);
            if (!im.rgb.empty()) {
                r.captures++;
                const long m = misses(im);
                if (r.misses < 0 || m < r.misses) {
                    r.misses = m;
                    r.picture = std::move(im);
                }
                if (r.misses == 0)
                    break;
            }
            if (elapsed() - shownAt > seconds)
                break;
        }
        Sleep(window ? 2 : 5);
    }
    r.shown = window != 0 && r.captures > 0;
    timed.Switch(Phase::ProgramEnd);
    if (!ended) {
        kill(pid, SIGTERM);
        e = Await(pid, 10000);
    }
    e.seconds = elapsed();
    r.status = e.ExitStatus();
    r.seconds = e.seconds;
    stopped = !ended && !e.hung;
    if (kept)
        kept->Keep(e, Kept(r, stopped));
    return Finish(name, o, e, stopped, r);
}

}  // namespace harness
