// Every program, built with AddressSanitizer and UndefinedBehaviorSanitizer, under a storm of
// real X input: keys from all over the keyboard (the programs' own and many they ignore,
// letters of both cases, digits, punctuation, accented letters, function, cursor and lock
// keys), modifiers held and released, the pointer moved inside, outside and across the
// window's edges, clicks, drags and wheel turns with every button, and resizes from 1 x 1 up
// to the screen's size. Afterwards, at 640 x 480 again, the program must still draw its scene
// where the state read from its own trace puts it, still animate, have printed nothing but its
// help text, and end with status 0 and a silent standard error when its window is closed: no
// sanitizer report, no leak of its own.
//
// The stream of input comes from a seed that every run prints (and records as the test's
// "seed" property); GX42_STORM_SEED=N replays seed N. A replay sends the same events in the
// same order; which frame each one lands in depends on the machine's speed. GX42_KEEP=1 keeps
// the run's folder, with storm.log, the list of the events sent.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "lab.h"
#include "scene.h"

using namespace harness;

namespace {

const int screenW = 1600, screenH = 1200;  // the suite's Xvfb screen

// ---- The random stream -------------------------------------------------------------------

// std::mt19937_64's sequence is fixed by the standard; values are reduced with a modulo rather
// than a standard distribution, whose algorithm differs between libraries, so that a seed
// gives the same stream everywhere.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    int Below(int n) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Percent(int p) { return Below(100) < p; }
    template <typename T>
    const T& Pick(const std::vector<T>& v) { return v[Below(static_cast<int>(v.size()))]; }
    template <typename T>
    void Shuffle(std::vector<T>& v)
    {
        for (size_t i = v.size(); i > 1; i--)
            std::swap(v[i - 1], v[Below(static_cast<int>(i))]);
    }

private:
    std::mt19937_64 engine_;
};

std::uint64_t Seed()
{
    if (const char* s = std::getenv("GX42_STORM_SEED"))
        return std::strtoull(s, nullptr, 0);
    std::random_device r;
    return (static_cast<std::uint64_t>(r()) << 32) ^ r();
}

// ---- What a storm sends ------------------------------------------------------------------

// The keys that some program acts on, and a wide choice of keys that none does.
const std::vector<std::string> usedKeys = {
    "z", "q", "s", "d", "plus", "minus", "l", "t",
    "Left", "Right", "Up", "Down", "Prior", "Next", "Home", "End",
};
const std::vector<std::string> otherKeys = {
    "a", "b", "c", "e", "f", "g", "h", "i", "j", "k", "m", "n", "o", "p", "r", "u", "v", "w",
    "x", "y", "A", "B", "D", "E", "L", "M", "Q", "S", "T", "W", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "apostrophe",
    "parenleft", "parenright", "asterisk", "comma", "period", "slash", "colon", "semicolon",
    "less", "equal", "greater", "question", "at", "bracketleft", "backslash", "bracketright",
    "asciicircum", "underscore", "grave", "braceleft", "bar", "braceright", "asciitilde",
    // Not on the server's keyboard: the harness binds each to one of its 19 spare keycodes.
    "eacute", "egrave", "agrave", "ccedilla", "ugrave", "ecircumflex", "ediaeresis",
    "ydiaeresis", "Eacute", "Agrave", "Ccedilla", "sterling", "degree", "EuroSign",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Insert", "Delete", "BackSpace", "Tab", "Return", "Escape", "Caps_Lock", "Num_Lock",
    "KP_Add", "KP_Subtract", "KP_Enter", "KP_5", "KP_Home", "KP_Left", "Menu", "Pause",
};
const std::vector<std::string> modifiers = {"Shift_L", "Shift_R", "Control_L", "Control_R",
                                            "Alt_L", "Alt_R"};

// ---- Frames, counted from the trace as the program writes it -----------------------------

// Reads the trace as it grows: the last frame swapped and the last viewport set.
class TraceWatch {
public:
    explicit TraceWatch(std::string path) : path_(std::move(path)) {}

    long LastFrame()
    {
        Update();
        return last_;
    }

    // Waits until frame n has been swapped; false when the program ends first or that takes
    // more than `seconds`.
    bool WaitFor(long n, Session& s, int seconds = 60)
    {
        return Until([&] { return last_ >= n; }, s, seconds);
    }

    // Waits until a frame has been swapped after a reshape to w x h.
    bool WaitForViewport(int w, int h, Session& s, int seconds = 60)
    {
        return Until([&] { return viewportW_ == w && viewportH_ == h && last_ > viewportFrame_; }, s, seconds);
    }

private:
    bool Until(const std::function<bool()>& done, Session& s, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            Update();
            if (done())
                return true;
            if (!s.Running() || std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void Update()
    {
        std::ifstream f(path_, std::ios::binary);
        f.seekg(offset_);
        const std::string chunk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        offset_ += static_cast<std::streamoff>(chunk.size());
        partial_ += chunk;
        size_t begin = 0;
        for (size_t end; (end = partial_.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::string line = partial_.substr(begin, end - begin);
            if (line.rfind("swap ", 0) == 0) {
                last_ = std::stol(line.substr(5));
            } else if (line.rfind("glViewport ", 0) == 0) {
                std::istringstream in(line.substr(11));
                int x, y;
                in >> x >> y >> viewportW_ >> viewportH_;
                viewportFrame_ = last_;
            }
        }
        partial_.erase(0, begin);
    }

    std::string path_;
    std::streamoff offset_ = 0;
    std::string partial_;  // a line not yet ended
    long last_ = -1;
    int viewportW_ = 0, viewportH_ = 0;
    long viewportFrame_ = -1;  // the last frame swapped before that viewport was set
};

// ---- The storm ---------------------------------------------------------------------------

// Sends the events and keeps what they leave behind (buttons and modifiers down, locks on)
// so that it can all be let go at the end, as a user leaves the keyboard and mouse.
class Storm {
public:
    Storm(Session& s, Dice& dice, std::ostream& log) : s_(s), dice_(dice), log_(log) {}

    int events = 0, keys = 0, modifierEvents = 0, motions = 0, buttonEvents = 0, wheel = 0, resizes = 0;

    // Every key of both lists once, in an order of the seed's.
    void EveryKey()
    {
        std::vector<std::string> all = usedKeys;
        all.insert(all.end(), otherKeys.begin(), otherKeys.end());
        dice_.Shuffle(all);
        for (const auto& k : all)
            Key(k);
    }

    void Burst()
    {
        for (int n = dice_.Between(1, 8); n > 0; n--) {
            const int r = dice_.Below(100);
            if (r < 30)
                Key(dice_.Percent(40) ? dice_.Pick(usedKeys) : dice_.Pick(otherKeys));
            else if (r < 36)
                Modifier(dice_.Pick(modifiers));
            else if (r < 56)
                Pointer(60);
            else if (r < 62)
                Pointer(std::max(screenW, screenH));  // anywhere on the screen
            else if (r < 66)
                Edge();
            else if (r < 76)
                Button(dice_.Between(1, 7));
            else if (r < 82)
                for (int k = dice_.Between(1, 6); k > 0; k--)
                    Wheel(dice_.Between(4, 7));
            else if (r < 88)
                Resize();
            else
                ModifiedKey();
        }
    }

    // Buttons and modifiers up, Caps Lock and Num Lock off.
    void LetGo()
    {
        for (int b : std::vector<int>(buttons_))
            Button(b);
        for (const std::string& m : std::vector<std::string>(held_))
            Modifier(m);
        for (const char* lock : {"Caps_Lock", "Num_Lock"})
            if (presses_[lock] % 2 != 0)
                Key(lock);
    }

    int Width() const { return w_; }
    int Height() const { return h_; }

    std::string Describe() const
    {
        std::ostringstream t;
        t << events << " events: " << keys << " keys, " << modifierEvents << " modifier presses and releases, "
          << motions << " pointer motions, " << buttonEvents << " button presses and releases, " << wheel
          << " wheel clicks, " << resizes << " resizes";
        return t.str();
    }

private:
    void Key(const std::string& k)
    {
        s_.Key(k);
        presses_[k]++;
        Count(keys, "key " + k);
    }

    void Modifier(const std::string& m)
    {
        const auto i = std::find(held_.begin(), held_.end(), m);
        if (i == held_.end()) {
            s_.KeyDown(m);
            held_.push_back(m);
        } else {
            s_.KeyUp(m);
            held_.erase(i);
        }
        Count(modifierEvents, (i == held_.end() ? "release " : "hold ") + m);
    }

    void ModifiedKey()
    {
        const std::string& m = dice_.Pick(modifiers);
        if (std::find(held_.begin(), held_.end(), m) == held_.end()) {
            Modifier(m);
            Key(dice_.Pick(usedKeys));
            Modifier(m);
        } else {
            Key(dice_.Pick(usedKeys));
        }
    }

    // To a point of the window or up to `margin` pixels outside it, kept on the screen.
    void Pointer(int margin)
    {
        const Session::Box b = s_.Geometry();
        const int x = std::clamp(dice_.Between(-margin, w_ + margin), -b.x, screenW - 1 - b.x);
        const int y = std::clamp(dice_.Between(-margin, h_ + margin), -b.y, screenH - 1 - b.y);
        s_.PointerTo(x, y);
        Count(motions, "pointer " + std::to_string(x) + " " + std::to_string(y));
    }

    // Back and forth across one of the window's edges.
    void Edge()
    {
        const bool vertical = dice_.Percent(50);
        const int edge = dice_.Percent(50) ? 0 : (vertical ? w_ : h_);
        for (int step = 0; step < 3; step++) {
            const int across = edge + dice_.Between(-8, 8), along = dice_.Between(0, vertical ? h_ : w_);
            const int x = vertical ? across : along, y = vertical ? along : across;
            s_.PointerTo(x, y);
            Count(motions, "pointer " + std::to_string(x) + " " + std::to_string(y));
        }
    }

    // Releases a button held; otherwise a click, or a press followed by a drag that usually
    // ends in a release.
    void Button(int b)
    {
        const auto i = std::find(buttons_.begin(), buttons_.end(), b);
        if (i != buttons_.end()) {
            s_.Release(b);
            buttons_.erase(i);
            Count(buttonEvents, "release " + std::to_string(b));
        } else if (dice_.Percent(50)) {
            s_.Click(b);
            Count(buttonEvents, "click " + std::to_string(b));
            buttonEvents++;
            events++;
        } else {
            s_.Press(b);
            buttons_.push_back(b);
            Count(buttonEvents, "press " + std::to_string(b));
            for (int m = dice_.Between(1, 4); m > 0; m--)
                Pointer(30);
            if (dice_.Percent(70))
                Button(b);
        }
    }

    void Wheel(int b)
    {
        s_.Click(b);
        Count(wheel, "wheel " + std::to_string(b));
    }

    void Resize()
    {
        switch (dice_.Below(6)) {
        case 0: w_ = 1, h_ = 1; break;
        case 1: w_ = 1, h_ = dice_.Between(1, screenH); break;
        case 2: w_ = dice_.Between(1, screenW), h_ = 1; break;
        case 3: w_ = screenW, h_ = screenH; break;
        default: w_ = dice_.Between(1, screenW), h_ = dice_.Between(1, screenH); break;
        }
        s_.Resize(w_, h_);
        Count(resizes, "resize " + std::to_string(w_) + " " + std::to_string(h_));
    }

    void Count(int& kind, const std::string& what)
    {
        kind++;
        events++;
        log_ << what << "\n";
    }

    Session& s_;
    Dice& dice_;
    std::ostream& log_;
    int w_ = lab::width, h_ = lab::height;  // the window's size, as last asked for
    std::vector<int> buttons_;            // held down
    std::vector<std::string> held_;       // modifiers held down
    std::map<std::string, int> presses_;  // of each key, for the lock keys
};

// ---- The viewpoint of exo5 to exo9 -------------------------------------------------------

struct View {
    double phi, theta, px, py, pz;
};

// The eye as frame n hands it to GL: its Draw's first two rotations and first translation.
View ReadView(const std::vector<Call>& trace, long n)
{
    const std::vector<Call> draw = DrawCalls(trace, n);
    const auto rot = Select(draw, "glRotated"), tr = Select(draw, "glTranslated");
    if (rot.size() < 2 || tr.empty())
        throw std::runtime_error("frame " + std::to_string(n) + " has no viewpoint transform");
    return {rot[0].Arg(0), rot[1].Arg(0), -tr[0].Arg(0), -tr[0].Arg(1), -tr[0].Arg(2)};
}

double Wrap180(double a)
{
    a = std::fmod(a, 360);
    if (a > 180)
        a -= 360;
    if (a <= -180)
        a += 360;
    return a;
}

// Turns the view of exo5 to exo9 to cube B, whose centre (2, 0, 0) never moves, walking there
// first when the eye is too close or too high or low. The pointer turns the view 90 degrees
// per 320 pixels from its last position inside the window: the window is made as large as the
// screen shows it, and the pointer brought to a known place in it before the turn.
void FaceCubeB(Session& s, TraceWatch& watch)
{
    s.Resize(screenW, screenH);
    GX42_ASSERT_TRUE(watch.WaitForViewport(screenW, screenH, s));
    const Session::Box b = s.Geometry();
    const int reachW = std::min(b.w, screenW - b.x), reachH = std::min(b.h, screenH - b.y);
    const int x0 = reachW / 2, y0 = reachH / 2;
    s.PointerTo(x0 + 1, y0);
    s.PointerTo(x0, y0);
    for (int attempt = 0;; attempt++) {
        long n;
        s.Grab(&n);
        const View v = ReadView(s.Trace(), n);
        const Vec d{lab::cubeB.x - v.px, lab::cubeB.y - v.py, lab::cubeB.z - v.pz};
        const double across = std::hypot(d.x, d.z);
        // Keys walk 0.3 a press: level with the cube, and at least 2.5 away from it.
        if (attempt < 8 && (across < 2.5 || std::fabs(v.py) > lab::walk)) {
            const double a = v.theta / 360.0 * lab::twoPi;
            const struct {
                const char* key;
                double x, z;
            } walks[] = {{"z", std::sin(a), -std::cos(a)}, {"s", -std::sin(a), std::cos(a)},
                         {"q", -std::cos(a), -std::sin(a)}, {"d", std::cos(a), std::sin(a)}};
            const auto* away = &walks[0];
            for (const auto& k : walks)
                if (k.x * d.x + k.z * d.z < away->x * d.x + away->z * d.z)
                    away = &k;
            if (across < 2.5)
                s.Key(away->key, static_cast<int>(std::ceil((2.6 - across) / lab::walk)) + 1);
            const long up = std::lround(-v.py / lab::walk);
            if (up != 0)
                s.Key(up > 0 ? "plus" : "minus", static_cast<int>(std::labs(up)));
            continue;
        }
        // The pitch and heading that look at the cube, or the same view upside down.
        const double phi = -std::asin(d.y / std::hypot(across, d.y)) * 180 / M_PI;
        const double theta = std::atan2(d.x, -d.z) * 180 / M_PI;
        for (const auto& [p, t] : {std::pair{phi, theta}, std::pair{180 - phi, theta + 180}}) {
            const int x = x0 + static_cast<int>(std::lround(Wrap180(t - v.theta) / lab::degreesPerPixel));
            const int y = y0 + static_cast<int>(std::lround(Wrap180(p - v.phi) / lab::degreesPerPixel));
            if (x >= 1 && x < reachW - 1 && y >= 1 && y < reachH - 1) {
                s.PointerTo(x, y);
                return;
            }
        }
        GX42_FAIL() << "no place for the pointer within reach turns the view to cube B";
    }
}

// Cube B's turn in frame n: the rotation about Y that follows its translation to (2, 0, 0).
double CubeBAngle(const std::vector<Call>& trace, long n)
{
    const std::vector<Call> draw = DrawCalls(trace, n);
    for (size_t i = 0; i + 1 < draw.size(); i++)
        if (draw[i].name == "glTranslated" && draw[i].Arg(0) == 2 && draw[i].Arg(1) == 0 &&
            draw[i].Arg(2) == 0 && draw[i + 1].name == "glRotated")
            return draw[i + 1].Arg(0);
    return NAN;
}

std::string Tail(const std::string& path, size_t lines)
{
    const std::string all = ReadFile(path);
    size_t at = all.size();
    for (size_t n = 0; n <= lines && at > 0; n++)
        at = all.rfind('\n', at - 1);
    return at == std::string::npos ? all : all.substr(at + 1);
}

// A sanitized program's run for the storm: its calls and uploads logged, its pictures beside it.
Options StormOptions(int exo)
{
    Options o = Has(exo, "jpeg") ? WithPictures() : Options{};
    if (o.dir.empty())
        o.dir = MakeTempDir();
    o.trace = true;
    o.textures = true;
    return WithSanitizers(o);
}

// Every key once, then the bursts, each followed by 1 to 3 frames; false when the program
// stops drawing.
bool Rage(Storm& storm, Dice& dice, Session& s, TraceWatch& watch, std::ofstream& log)
{
    storm.EveryKey();
    while (storm.events < static_cast<int>(usedKeys.size() + otherKeys.size()) + 800) {
        storm.Burst();
        log.flush();
        if (!watch.WaitFor(watch.LastFrame() + dice.Between(1, 3), s))
            return false;
    }
    storm.LetGo();
    return true;
}

// The scene replayed fills the window at its first size, seen as the lab sets it up.
void ExpectWholeWindow(const Scene& sc)
{
    GX42_ASSERT_EQ(sc.w, lab::width);
    GX42_ASSERT_EQ(sc.h, lab::height);
    GX42_EXPECT_EQ(sc.fovy, lab::fovy);
    GX42_EXPECT_EQ(sc.aspect, lab::aspect);
}

// Where frame f1 (scene a, picture one) shows a cube and frame f2 the background, or the other
// way round, the pictures say so: up to 4 points of a grid, how many were probed. Seen from
// where the storm left the eye, the cubes may cross no point of the grid (a far or edge-on
// view): then the two pictures must at least differ, not be frozen.
int ExpectMoved(const Scene& a, const Image& one, long f1, const Scene& b, const Image& two, long f2)
{
    int moved = 0;
    for (int y = 6; y < lab::height - 6 && moved < 4; y += 6)
        for (int x = 6; x < lab::width - 6 && moved < 4; x += 6) {
            const Expectation ea = Expect(a, x, y), eb = Expect(b, x, y);
            if ((ShowsFace(ea) && eb.kind == Expectation::Background) ||
                (ShowsFace(eb) && ea.kind == Expectation::Background)) {
                GX42_EXPECT_TRUE(ProbeExpected(one, {x, y}, ea, "frame " + std::to_string(f1)));
                GX42_EXPECT_TRUE(ProbeExpected(two, {x, y}, eb, "frame " + std::to_string(f2)));
                moved++;
            }
        }
    if (moved == 0) {
        GX42_EXPECT_NE(one.rgb, two.rgb) << "frames " << f1 << " and " << f2 << " are the same picture: the scene is frozen";
    }
    return moved;
}

// What a failure of the storm's program says besides its own words: the last events sent and
// the program's standard error.
std::string Why(const std::string& program, const std::string& dir, const std::string& what)
{
    return program + " " + what + "; the last events sent (all in " + dir + "/storm.log, kept with GX42_KEEP=1):\n" +
           Tail(dir + "/storm.log", 12) + "standard error:\n" + ReadFile(RunFile(dir, "stderr"));
}

// The storm: every key once, then 800 events in bursts of 1 to 8 with 1 to 3 frames drawn
// after each, so that events land in many different frames. The input reached the program: it
// took the window's last size, and the eye of exo5 to exo9 is no longer where it starts. The
// frames before and after in `first` and `last`.
void RunStorm(int exo, const std::string& program, const std::string& dir, Storm& storm, Dice& dice, Session& s,
              TraceWatch& watch, std::ofstream& log, long& first, long& last)
{
    first = watch.LastFrame();
    GX42_ASSERT_TRUE(Rage(storm, dice, s, watch, log)) << Why(program, dir, "stopped drawing during the storm");
    GX42_ASSERT_TRUE(watch.WaitForViewport(storm.Width(), storm.Height(), s))
        << Why(program, dir,
               "did not draw at the window's last size, " + std::to_string(storm.Width()) + " x " +
                   std::to_string(storm.Height()));
    if (Has(exo, "input")) {
        long n;
        s.Grab(&n);
        const View v = ReadView(s.Trace(), n);
        GX42_EXPECT_FALSE(v.phi == 0 && v.theta == 0 && v.px == lab::eye.x && v.py == lab::eye.y && v.pz == lab::eye.z)
            << "the eye did not move in the storm";
    }
    last = watch.LastFrame();
}

// Back to a known window, and for exo5 to exo9 a known view.
void BackToKnownView(int exo, const std::string& program, const std::string& dir, Session& s, TraceWatch& watch)
{
    if (Has(exo, "input")) {
        FaceCubeB(s, watch);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    s.Resize(lab::width, lab::height);
    GX42_ASSERT_TRUE(watch.WaitForViewport(lab::width, lab::height, s))
        << Why(program, dir,
               "drew nothing at " + std::to_string(lab::width) + " x " + std::to_string(lab::height) + " after the storm");
}

// What the scene showed after the storm: the points probed on its faces and on its background,
// and those where it moved between two frames.
struct Probed {
    int faces = 0, empty = 0, moved = 0;
};

// Still drawing the scene, still animating: two frames 1 200 apart, replayed and probed.
void ExpectStillAnimating(int exo, const std::string& program, const std::string& dir, Session& s, TraceWatch& watch,
                          Probed& probed)
{
    long f1, f2;
    const Image one = s.Grab(&f1);
    // Cube B turns 0.04 degrees a frame and cube C orbits at 0.03: 1 200 frames later both have
    // moved visibly.
    GX42_ASSERT_TRUE(watch.WaitFor(f1 + 1200, s)) << Why(program, dir, "stopped drawing after the storm");
    const Image two = s.Grab(&f2);
    GX42_ASSERT_GT(f2, f1) << "the two grabs show the same frame";
    const std::vector<Call> trace = s.Trace();
    const Scene a = Replay(trace, f1, dir), b = Replay(trace, f2, dir);
    for (const Scene* sc : {&a, &b}) {
        ExpectWholeWindow(*sc);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    GX42_ASSERT_EQ(two.w, lab::width);
    GX42_ASSERT_EQ(two.h, lab::height);
    probed.faces = ProbeScene(two, b, false, 6, "after the storm");
    GX42_EXPECT_GT(probed.faces, 0) << "no part of the scene in view to probe";
    probed.empty = ProbeScene(two, b, true, 4, "after the storm");
    if (Has(exo, "animation")) {
        // The animation follows the frame counter, which is the frame's number.
        GX42_EXPECT_NEAR(CubeBAngle(trace, f1), f1 * lab::cubeBRate, 1e-9);
        GX42_EXPECT_NEAR(CubeBAngle(trace, f2), f2 * lab::cubeBRate, 1e-9);
        probed.moved = ExpectMoved(a, one, f1, b, two, f2);
    }
}

// A clean end, the window closed with `status`: nothing printed but the help text.
void ExpectCleanEnd(int exo, const std::string& program, const std::string& dir, int status)
{
    GX42_EXPECT_EQ(status, 0) << Why(program, dir, "did not end with status 0 when its window was closed");
    GX42_EXPECT_EQ(ReadFile(RunFile(dir, "stdout")), Has(exo, "input") ? HelpText(exo) : "") << "printed something besides its help text";
    GX42_EXPECT_EQ(ReadFile(RunFile(dir, "stderr")), "") << "standard error must stay silent: no sanitizer report, no leak";
}

}  // namespace

class StormTest : public ::testing::TestWithParam<int> {};

TEST_P(StormTest, SurvivesARandomStreamOfRealInput)
{
    const int exo = GetParam();
    const std::string program = ExoName(exo) + "_sanitized";
    GX42_CHECKS(Seen, "input storm", program);
    const std::uint64_t seed = Seed();
    RecordProperty("seed", std::to_string(seed));
    std::cout << program << ": storm seed " << seed << " (replay with GX42_STORM_SEED=" << seed << ")" << std::endl;
    GX42_SCOPED_PLACE("storm seed " + std::to_string(seed) + " (replay with GX42_STORM_SEED=" + std::to_string(seed) + ")");
    const auto started = std::chrono::steady_clock::now();

    const Options o = StormOptions(exo);
    const std::string dir = o.dir;
    Session s(program, o);
    TraceWatch watch(dir + "/trace.log");
    std::ofstream log(dir + "/storm.log");
    log << "seed " << seed << "\n";

    Dice dice(seed ^ (0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(exo)));
    Storm storm(s, dice, log);
    long first = 0, last = 0;
    RunStorm(exo, program, dir, storm, dice, s, watch, log, first, last);
    if (HasFatalFailure())
        return;
    const double stormSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    log << storm.Describe() << "\n";
    log.flush();
    RecordProperty("events", storm.events);
    RecordProperty("frames", static_cast<int>(last - first));

    BackToKnownView(exo, program, dir, s, watch);
    if (HasFatalFailure())
        return;
    Probed probed;
    ExpectStillAnimating(exo, program, dir, s, watch, probed);
    if (HasFatalFailure())
        return;

    const int status = s.Close();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ExpectCleanEnd(exo, program, dir, status);

    // One line of figures, which scripts/storm gathers for docs/robustness.md.
    std::cout << "storm figures: " << program << " | " << seed << " | " << storm.events << " | " << storm.keys
              << " | " << storm.modifierEvents << " | " << storm.motions << " | " << storm.buttonEvents << " | "
              << storm.wheel << " | " << storm.resizes << " | " << last - first << " | " << stormSeconds << " | "
              << probed.faces << " | " << probed.empty << " | " << probed.moved << " | " << seconds << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Programs, StormTest, ::testing::ValuesIn(Exercises()),
                         [](const ::testing::TestParamInfo<int>& i) { return ExoName(i.param); });
