#include "harness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace harness {

namespace {

std::string displayName;
std::vector<std::string> dossiers;  // made by MakeTempDir, removed after the last test
pid_t xvfb = -1;
Display* dpy = nullptr;

void Fail(const std::string& quoi)
{
    throw std::runtime_error(quoi);
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Display* X()
{
    if (dpy == nullptr) {
        dpy = XOpenDisplay(displayName.c_str());
        if (dpy == nullptr)
            Fail("cannot open display " + displayName);
    }
    return dpy;
}

// The suite's own X server: started before the first test, ended by its PID after the last.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        int tube[2];
        if (pipe(tube) != 0)
            Fail("pipe");
        xvfb = fork();
        if (xvfb == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(tube[0]);
            const std::string fd = std::to_string(tube[1]);
            int nul = open("/dev/null", O_RDWR);
            dup2(nul, 0);
            dup2(nul, 1);
            dup2(nul, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1200x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(tube[1]);
        std::string numero;
        char c;
        while (read(tube[0], &c, 1) == 1 && c != '\n')
            numero += c;
        close(tube[0]);
        if (numero.empty())
            Fail("Xvfb did not start (is the xvfb package installed?)");
        displayName = ":" + numero;
        unsetenv("DISPLAY");
    }

    void TearDown() override
    {
        if (std::getenv("GX42_KEEP") == nullptr)
            for (const auto& d : dossiers) {
                std::error_code e;
                std::filesystem::remove_all(d, e);
            }
        if (dpy != nullptr)
            XCloseDisplay(dpy);
        dpy = nullptr;
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
};

const bool installe =
    (::testing::AddGlobalTestEnvironment(new XvfbEnvironment), true);

std::vector<std::string> Environment(const Options& o)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("LD_PRELOAD=", 0) == 0 ||
            v.rfind("GRAB_", 0) == 0)
            continue;
        env.push_back(v);
    }
    if (o.display)
        env.push_back("DISPLAY=" + displayName);
    if (o.grab) {
        env.push_back(std::string("LD_PRELOAD=") + GX42_FRAMEGRAB);
        env.push_back("GRAB_DIR=" + o.dossier);
        std::string f;
        for (const auto& n : o.frames)
            f += (f.empty() ? "" : ",") + n;
        if (!f.empty())
            env.push_back("GRAB_FRAMES=" + f);
        if (o.fin)
            env.push_back("GRAB_EXIT=" + std::to_string(o.fin));
        if (o.trace)
            env.push_back("GRAB_TRACE=" + o.dossier + "/trace.log");
        if (o.listesAvant)
            env.push_back("GRAB_LISTS_BEFORE=" + std::to_string(o.listesAvant));
        if (o.textures)
            env.push_back("GRAB_TEXDIR=" + o.dossier);
    }
    for (const auto& [k, v] : o.env)
        env.push_back(k + "=" + v);
    return env;
}

// Readers that copy a child's pipe into its stdout file, joined once the child has ended.
std::map<pid_t, std::thread> lecteurs;

pid_t Start(const std::string& exe, const Options& o)
{
    const std::vector<std::string> env = Environment(o);
    const std::string out = o.dossier + "/stdout", err = o.dossier + "/stderr";
    int tube[2] = {-1, -1};
    if (o.tube && pipe(tube) != 0)
        Fail("pipe");
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (chdir(o.dossier.c_str()) != 0)
            _exit(126);
        int fo = o.tube ? tube[1] : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int nul = open("/dev/null", O_RDONLY);
        dup2(nul, 0);
        dup2(fo, 1);
        dup2(fe, 2);
        if (o.uid != 0 && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(o.uid) != 0 || setuid(o.uid) != 0)
                _exit(125);
        }
        if (o.tube) {
            close(tube[0]);
            close(tube[1]);
        }
        std::vector<char*> envp;
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (const auto& a : o.avant)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(const_cast<char*>(exe.c_str()));
        argv.push_back(nullptr);
        if (o.avant.empty())
            execve(exe.c_str(), argv.data(), envp.data());
        else
            execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (o.tube) {
        close(tube[1]);
        const int lecture = tube[0];
        lecteurs[pid] = std::thread([lecture, out] {
            FILE* f = std::fopen(out.c_str(), "wb");
            char tampon[4096];
            ssize_t n;
            while ((n = read(lecture, tampon, sizeof tampon)) > 0)
                if (f)
                    std::fwrite(tampon, 1, n, f);
            if (f)
                std::fclose(f);
            close(lecture);
        });
    }
    return pid;
}

void JoinReader(pid_t pid)
{
    auto i = lecteurs.find(pid);
    if (i != lecteurs.end()) {
        i->second.join();
        lecteurs.erase(i);
    }
}

int ExitStatus(int s)
{
    return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
}

// Waits up to `ms` for the child; kills it when time runs out.
int Wait(pid_t pid, int ms)
{
    int s = 0;
    for (int t = 0; t < ms; t += 5) {
        if (waitpid(pid, &s, WNOHANG) == pid) {
            JoinReader(pid);
            return ExitStatus(s);
        }
        Sleep(5);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &s, 0);
    JoinReader(pid);
    return ExitStatus(s);
}

std::string WindowName(Window w)
{
    char* nom = nullptr;
    std::string r;
    if (XFetchName(X(), w, &nom) && nom) {
        r = nom;
        XFree(nom);
    }
    return r;
}

}  // namespace

// ---- Files and programs ------------------------------------------------------------------

std::string Program(const std::string& nom)
{
    if (nom.size() == 4 && nom.rfind("exo", 0) == 0)
        return std::string(GX42_BUILD_DIR) + "/" + nom + "/" + nom;
    return std::string(GX42_BUILD_DIR) + "/tests/" + nom;
}

std::string PictureDir()
{
    return GX42_SAMPLE_DIR;
}

std::string MakeTempDir()
{
    char modele[] = "/tmp/gx42-test-XXXXXX";
    if (mkdtemp(modele) == nullptr)
        Fail("mkdtemp");
    chmod(modele, 0777);
    dossiers.push_back(modele);
    return modele;
}

bool Exists(const std::string& chemin)
{
    struct stat st;
    return stat(chemin.c_str(), &st) == 0;
}

std::string ReadFile(const std::string& chemin)
{
    std::ifstream f(chemin, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& chemin, const std::string& octets)
{
    std::ofstream f(chemin, std::ios::binary);
    f << octets;
}

void CopyPictures(const std::string& dossier)
{
    for (const char* nom : {"texture.jpg", "face1.jpg", "face2.jpg", "face3.jpg", "face4.jpg",
                            "face5.jpg", "face6.jpg"})
        WriteFile(dossier + "/" + nom, ReadFile(PictureDir() + "/" + nom));
}

const char* XDisplayName()
{
    return displayName.c_str();
}

Options WithPictures()
{
    Options o;
    o.dossier = MakeTempDir();
    CopyPictures(o.dossier);
    return o;
}

Result RunProgram(const std::string& nom, const Options& o, int secondes)
{
    Result r;
    pid_t pid = Start(Program(nom), o);
    r.status = Wait(pid, secondes * 1000);
    r.out = ReadFile(o.dossier + "/stdout");
    r.err = ReadFile(o.dossier + "/stderr");
    return r;
}

std::string HelpText(int n)
{
    std::string t = "GX42 TP2 - Introduction \xE0 OpenGL - Exo " + std::to_string(n) + "\n"
                    "\n"
                    "CONTR\xD4LE POINT DE VUE\n"
                    "---------------------\n"
                    "Rotation : souris\n"
                    "Se d\xE9placer : Z,Q,S,D\n"
                    "Monter/descendre : +,-\n"
                    "\n"
                    "CONTR\xD4LE CUBE\n"
                    "---------------------\n"
                    "Tourner : home,end\n"
                    "D\xE9placer : fl\xE8" "ches dir.\n"
                    "Monter/descendre : pgup,pgdown\n"
                    "\n";
    if (n >= 6)
        t += "VRAC\n---------------------\nLumi\xE8res : l\n";
    if (n >= 7)
        t += "Textures : t\n";
    return t;
}

// ---- Images ------------------------------------------------------------------------------

Rgb Image::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= w || y >= h)
        return {-1000, -1000, -1000};
    const unsigned char* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    return {p[0], p[1], p[2]};
}

Image LoadPng(const std::string& chemin)
{
    Image im;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, chemin.c_str()))
        Fail("cannot read " + chemin);
    png.format = PNG_FORMAT_RGB;
    im.w = static_cast<int>(png.width);
    im.h = static_cast<int>(png.height);
    im.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, im.rgb.data(), 0, nullptr))
        Fail("cannot decode " + chemin);
    return im;
}

bool Near(Rgb a, Rgb b, int tol)
{
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

std::string Str(Rgb c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

bool AnyNear(const Image& im, int x, int y, int rayon, Rgb c, int tol)
{
    for (int dy = -rayon; dy <= rayon; dy++)
        for (int dx = -rayon; dx <= rayon; dx++)
            if (Near(im.At(x + dx, y + dy), c, tol))
                return true;
    return false;
}

int Count(const Image& im, Rgb c, int tol)
{
    int n = 0;
    for (int y = 0; y < im.h; y++)
        for (int x = 0; x < im.w; x++)
            n += Near(im.At(x, y), c, tol);
    return n;
}

// ---- Geometry ----------------------------------------------------------------------------

Mat Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat Mul(const Mat& a, const Mat& b)
{
    Mat r{};
    for (int c = 0; c < 4; c++)
        for (int l = 0; l < 4; l++) {
            double s = 0;
            for (int k = 0; k < 4; k++)
                s += a[k * 4 + l] * b[c * 4 + k];
            r[c * 4 + l] = s;
        }
    return r;
}

Mat Perspective(double fovy, double aspect, double zn, double zf)
{
    const double f = 1 / std::tan(fovy * M_PI / 360);
    Mat m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zf + zn) / (zn - zf);
    m[11] = -1;
    m[14] = 2 * zf * zn / (zn - zf);
    return m;
}

static Vec Normalise(Vec v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

static Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Mat LookAt(Vec oeil, Vec centre, Vec haut)
{
    const Vec f = Normalise({centre.x - oeil.x, centre.y - oeil.y, centre.z - oeil.z});
    const Vec s = Normalise(Cross(f, haut));
    const Vec u = Cross(s, f);
    Mat m = Identity();
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
    return Mul(m, Translate({-oeil.x, -oeil.y, -oeil.z}));
}

Mat Rotate(double deg, Vec axe)
{
    const Vec a = Normalise(axe);
    const double c = std::cos(deg * M_PI / 180), s = std::sin(deg * M_PI / 180), t = 1 - c;
    Mat m = Identity();
    m[0] = t * a.x * a.x + c, m[4] = t * a.x * a.y - s * a.z, m[8] = t * a.x * a.z + s * a.y;
    m[1] = t * a.x * a.y + s * a.z, m[5] = t * a.y * a.y + c, m[9] = t * a.y * a.z - s * a.x;
    m[2] = t * a.x * a.z - s * a.y, m[6] = t * a.y * a.z + s * a.x, m[10] = t * a.z * a.z + c;
    return m;
}

Mat Translate(Vec t)
{
    Mat m = Identity();
    m[12] = t.x, m[13] = t.y, m[14] = t.z;
    return m;
}

Vec Apply(const Mat& m, Vec p)
{
    const double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const double w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {x / w, y / w, z / w};
}

Pixel Project(const Mat& mv, Vec p, int w, int h)
{
    const Vec n = Apply(Mul(Perspective(45, static_cast<double>(w) / h, 1, 500), mv), p);
    const double fx = (n.x + 1) / 2 * w, fy = (n.y + 1) / 2 * h;
    return {static_cast<int>(std::floor(fx)), h - 1 - static_cast<int>(std::floor(fy))};
}

Mat FixedEye()
{
    return LookAt({2, 2, -5}, {0, 0, 0}, {0, 1, 0});
}

// ---- Traces ------------------------------------------------------------------------------

double Call::Arg(size_t i) const
{
    return i < args.size() ? std::strtod(args[i].c_str(), nullptr) : NAN;
}

std::vector<Call> ReadTrace(const std::string& chemin)
{
    std::vector<Call> r;
    std::istringstream in(ReadFile(chemin));
    std::string ligne;
    long frame = 0;
    while (std::getline(in, ligne)) {
        std::istringstream mots(ligne);
        Call c;
        mots >> c.nom;
        for (std::string a; mots >> a;)
            c.args.push_back(a);
        c.frame = frame;
        if (c.nom == "swap")
            frame++;
        r.push_back(c);
    }
    return r;
}

std::vector<Call> Frame(const std::vector<Call>& trace, long n)
{
    std::vector<Call> r;
    for (const auto& c : trace)
        if (c.frame == n)
            r.push_back(c);
    return r;
}

std::vector<Call> Select(const std::vector<Call>& calls, const std::string& nom)
{
    std::vector<Call> r;
    for (const auto& c : calls)
        if (c.nom == nom)
            r.push_back(c);
    return r;
}

long GrabbedFrame(const std::vector<Call>& trace, int k)
{
    for (const auto& c : trace)
        if (c.nom == "grab" && c.args.size() == 1 && std::stoi(c.args[0]) == k)
            return c.frame;
    return -1;
}

// ---- Session -----------------------------------------------------------------------------

Session::Session(const std::string& nom, Options o) : o_(std::move(o)), exe_(nom)
{
    if (o_.dossier.empty())
        o_.dossier = MakeTempDir();
    o_.frames.push_back("0");
    // Park the pointer outside the window's place, so that the program sees no motion until
    // a test moves it.
    XTestFakeMotionEvent(X(), DefaultScreen(X()), 5, 5, 0);
    XSync(X(), False);
    pid_ = Start(Program(nom), o_);
    const std::string premier = o_.dossier + "/frame-0.png";
    for (int t = 0; !Exists(premier); t += 10) {
        int s;
        if (waitpid(pid_, &s, WNOHANG) == pid_) {
            JoinReader(pid_);
            pid_ = -1;
            Fail(nom + " ended before its first frame: " + ReadFile(o_.dossier + "/stderr"));
        }
        if (t > 60000)
            Fail(nom + " drew no frame within a minute");
        Sleep(10);
    }
    const std::string suffixe = "Exo " + nom.substr(3, 1);
    Window racine, parent, *enfants = nullptr;
    unsigned int n = 0;
    XQueryTree(X(), DefaultRootWindow(X()), &racine, &parent, &enfants, &n);
    for (unsigned int i = 0; i < n; i++) {
        const std::string t = WindowName(enfants[i]);
        if (t.size() >= suffixe.size() && t.compare(t.size() - suffixe.size(), suffixe.size(), suffixe) == 0)
            fenetre_ = enfants[i];
    }
    if (enfants)
        XFree(enfants);
    if (fenetre_ == 0)
        Fail("no window for " + nom);
}

Session::~Session()
{
    if (pid_ > 0)
        Stop();
}

void Session::PointerToScreen(int x, int y)
{
    XTestFakeMotionEvent(X(), DefaultScreen(X()), x, y, 0);
    XSync(X(), False);
}

void Session::PointerTo(int x, int y)
{
    int sx, sy;
    Window enfant;
    XTranslateCoordinates(X(), fenetre_, DefaultRootWindow(X()), x, y, &sx, &sy, &enfant);
    PointerToScreen(sx, sy);
}

void Session::Key(const std::string& nom, int fois)
{
    // Keys go to the window under the pointer: bring the pointer in at the window's centre,
    // where the programs expect it at start.
    Window racine, enfant;
    int rx, ry, wx, wy;
    unsigned int masque;
    XQueryPointer(X(), fenetre_, &racine, &enfant, &rx, &ry, &wx, &wy, &masque);
    XWindowAttributes a;
    XGetWindowAttributes(X(), fenetre_, &a);
    if (wx < 0 || wy < 0 || wx >= a.width || wy >= a.height)
        PointerTo(320, 240);

    const KeySym sym = XStringToKeysym(nom.c_str());
    if (sym == NoSymbol)
        Fail("no keysym " + nom);
    KeyCode code = XKeysymToKeycode(X(), sym);
    if (code == 0) {
        // Bind the keysym to a spare keycode, as a keyboard layout with that key would.
        int min, max, par;
        XDisplayKeycodes(X(), &min, &max);
        KeySym* table = XGetKeyboardMapping(X(), min, max - min + 1, &par);
        for (int k = max; k >= min && code == 0; k--) {
            bool vide = true;
            for (int i = 0; i < par; i++)
                vide = vide && table[(k - min) * par + i] == NoSymbol;
            if (vide)
                code = static_cast<KeyCode>(k);
        }
        XFree(table);
        if (code == 0)
            Fail("no spare keycode for " + nom);
        KeySym s = sym;
        XChangeKeyboardMapping(X(), code, 1, &s, 1);
        XSync(X(), False);
        Sleep(50);
    }
    const bool shift = XkbKeycodeToKeysym(X(), code, 0, 0) != sym &&
                       XkbKeycodeToKeysym(X(), code, 0, 1) == sym;
    const KeyCode maj = XKeysymToKeycode(X(), XK_Shift_L);
    for (int i = 0; i < fois; i++) {
        if (shift)
            XTestFakeKeyEvent(X(), maj, True, 0);
        XTestFakeKeyEvent(X(), code, True, 0);
        XTestFakeKeyEvent(X(), code, False, 0);
        if (shift)
            XTestFakeKeyEvent(X(), maj, False, 0);
    }
    XSync(X(), False);
}

void Session::Click(int bouton)
{
    XTestFakeButtonEvent(X(), bouton, True, 0);
    XTestFakeButtonEvent(X(), bouton, False, 0);
    XSync(X(), False);
}

void Session::Press(int bouton)
{
    XTestFakeButtonEvent(X(), bouton, True, 0);
    XSync(X(), False);
}

void Session::Release(int bouton)
{
    XTestFakeButtonEvent(X(), bouton, False, 0);
    XSync(X(), False);
}

void Session::Resize(int w, int h)
{
    XResizeWindow(X(), fenetre_, w, h);
    XSync(X(), False);
}

Image Session::Grab(long* frame)
{
    XSync(X(), False);
    const int k = ++demandes_;
    kill(pid_, SIGUSR1);
    const std::string nom = o_.dossier + "/request-" + std::to_string(k) + ".png";
    for (int t = 0; !Exists(nom); t += 5) {
        if (t > 60000)
            Fail("no frame for request " + std::to_string(k));
        Sleep(5);
    }
    if (frame)
        *frame = GrabbedFrame(Trace(), k);
    return LoadPng(nom);
}

int Session::Stop(int signal)
{
    if (pid_ <= 0)
        return -1;
    kill(pid_, signal);
    const int s = Wait(pid_, 10000);
    pid_ = -1;
    return s;
}

std::vector<Call> Session::Trace() const
{
    return ReadTrace(o_.dossier + "/trace.log");
}

std::string Session::Title() const
{
    return WindowName(fenetre_);
}

Session::Box Session::Geometry() const
{
    XWindowAttributes a;
    XGetWindowAttributes(X(), fenetre_, &a);
    int x, y;
    Window enfant;
    XTranslateCoordinates(X(), fenetre_, DefaultRootWindow(X()), 0, 0, &x, &y, &enfant);
    return {x, y, a.width, a.height};
}

std::string Session::Out() const
{
    return ReadFile(o_.dossier + "/stdout");
}

}  // namespace harness
