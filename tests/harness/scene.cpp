#include "scene.h"
#include "lab.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace harness {

// ---- The scene of a frame, replayed from its trace ---------------------------------------

namespace {

unsigned long Hex(const std::string& s)
{
    return std::stoul(s, nullptr, 16);
}

}  // namespace

// The calls of frame n's Draw: from its last glClear to its swap.
std::vector<Call> DrawCalls(const std::vector<Call>& trace, long n)
{
    std::vector<Call> f = Frame(trace, n);
    for (size_t i = f.size(); i-- > 0;)
        if (f[i].name == "glClear")
            return {f.begin() + static_cast<long>(i), f.end()};
    return {};
}

namespace {

// The state a replay keeps between calls, and what each kind of call does to it.
struct Replayer {
    Scene sc;
    std::map<unsigned, std::vector<Call>> lists;
    std::map<unsigned, int> uploadOf;  // texture name -> index of its last upload
    unsigned bound = 0;
    Mat m = Identity();
    std::vector<Mat> stack;
    bool modelview = true;
    struct Corner {
        Vec object;
        double s, t;
    };
    std::vector<Corner> batch;
    unsigned long mode = 0;
    double s = 0, t = 0;
    std::string dir;

    // One call, outside or inside a called list; `drawing` when it belongs to the frame's Draw.
    void Run(const Call& c, bool drawing)
    {
        if (State(c) || !drawing)
            return;
        if (!Draw(c) && modelview)
            Modelview(c);
    }

    // The capabilities, the texture bound and uploaded, the viewport and the projection.
    bool State(const Call& c)
    {
        const std::string& k = c.name;
        if (k == "glEnable" || k == "glDisable") {
            const bool on = k == "glEnable";
            const unsigned long cap = Hex(c.args.at(0));
            if (cap == 0x0b71)
                sc.depth = on;
            else if (cap == 0x0b50)
                sc.lighting = on;
            else if (cap == 0x0de1)
                sc.texturing = on;
        } else if (k == "glBindTexture") {
            bound = static_cast<unsigned>(c.Arg(1));
        } else if (k == "glTexImage2D") {
            Texels x;
            x.w = static_cast<int>(c.Arg(3));
            x.h = static_cast<int>(c.Arg(4));
            x.components = Hex(c.args.at(6)) == 0x1908 ? 4 : 3;  // GL_RGBA or GL_RGB
            x.bytes = ReadFile(dir + "/texture-" + std::to_string(sc.textures.size()) + ".raw");
            uploadOf[bound] = static_cast<int>(sc.textures.size());
            sc.textures.push_back(x);
        } else if (k == "glViewport") {
            sc.w = static_cast<int>(c.Arg(2));
            sc.h = static_cast<int>(c.Arg(3));
        } else if (k == "gluPerspective") {
            sc.fovy = c.Arg(0);
            sc.aspect = c.Arg(1);
        } else if (k == "glMatrixMode") {
            modelview = Hex(c.args.at(0)) == 0x1700;
        } else
            return false;
        return true;
    }

    // The lists called, and the faces and lines drawn, in eye space.
    bool Draw(const Call& c)
    {
        const std::string& k = c.name;
        if (k == "glCallList") {
            const auto l = lists.find(static_cast<unsigned>(c.Arg(0)));
            if (l != lists.end())
                for (const Call& d : l->second)
                    Run(d, true);
        } else if (k == "glBegin") {
            mode = Hex(c.args.at(0));
            batch.clear();
        } else if (k == "glTexCoord2i") {
            s = c.Arg(0);
            t = c.Arg(1);
        } else if (k == "glVertex3f") {
            batch.push_back({{c.Arg(0), c.Arg(1), c.Arg(2)}, s, t});
        } else if (k == "glEnd") {
            End();
        } else
            return false;
        return true;
    }

    void End()
    {
        if (mode == 0x0007) {  // GL_QUADS
            for (size_t i = 0; i + 3 < batch.size(); i += 4) {
                Face f;
                for (int j = 0; j < 4; j++) {
                    f.object[j] = batch[i + j].object;
                    f.eye[j] = Apply(m, batch[i + j].object);
                    f.s[j] = batch[i + j].s;
                    f.t[j] = batch[i + j].t;
                }
                const auto u = uploadOf.find(bound);
                f.texture = u == uploadOf.end() ? -1 : u->second;
                sc.faces.push_back(f);
            }
        } else if (mode == 0x0001) {  // GL_LINES
            for (size_t i = 0; i + 1 < batch.size(); i += 2)
                sc.lines.push_back({Apply(m, batch[i].object), Apply(m, batch[i + 1].object)});
        }
    }

    // The modelview matrix and its stack.
    void Modelview(const Call& c)
    {
        const std::string& k = c.name;
        if (k == "glLoadIdentity") {
            m = Identity();
        } else if (k == "glPushMatrix") {
            stack.push_back(m);
        } else if (k == "glPopMatrix") {
            if (!stack.empty()) {
                m = stack.back();
                stack.pop_back();
            }
        } else if (k == "glRotated") {
            m = Mul(m, Rotate(c.Arg(0), {c.Arg(1), c.Arg(2), c.Arg(3)}));
        } else if (k == "glTranslated") {
            m = Mul(m, Translate({c.Arg(0), c.Arg(1), c.Arg(2)}));
        } else if (k == "gluLookAt") {
            m = Mul(m, LookAt({c.Arg(0), c.Arg(1), c.Arg(2)}, {c.Arg(3), c.Arg(4), c.Arg(5)},
                              {c.Arg(6), c.Arg(7), c.Arg(8)}));
        }
    }
};

}  // namespace

// Replays the calls up to the end of frame n: the capabilities and texture binds in force,
// the projection, and every face and line that the frame's Draw sends, in eye space.
Scene Replay(const std::vector<Call>& trace, long n, const std::string& dir)
{
    Replayer r;
    r.lists = ListContents(trace);
    r.dir = dir;

    // Everything before frame n's Draw sets state only; list contents run when called.
    long drawStart = -1;
    for (size_t i = 0; i < trace.size(); i++)
        if (trace[i].frame == n && trace[i].name == "glClear")
            drawStart = static_cast<long>(i);
    bool compiling = false;
    for (size_t i = 0; i < trace.size() && trace[i].frame <= n; i++) {
        const Call& c = trace[i];
        if (c.name == "glNewList" || c.name == "glEndList")
            compiling = c.name == "glNewList";
        else if (!compiling)
            r.Run(c, drawStart >= 0 && static_cast<long>(i) >= drawStart);
    }
    return r.sc;
}

// ---- What a pixel shows, as the scene says -----------------------------------------------

namespace {

double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

}  // namespace

// The face seen through the centre of pixel (x, y), x from the left and y from the top: the
// nearest one in front of the near plane with the depth test, the last one drawn without.
Hit Cast(const Scene& sc, double x, double y)
{
    const double f = std::tan(sc.fovy * M_PI / 360);
    const Vec d{((x + 0.5) / sc.w * 2 - 1) * f * sc.aspect, (1 - (y + 0.5) / sc.h * 2) * f, -1};
    Hit best;
    double nearest = 1e300;
    for (size_t i = 0; i < sc.faces.size(); i++) {
        const Face& q = sc.faces[i];
        const Vec e1 = Sub(q.eye[1], q.eye[0]), e2 = Sub(q.eye[3], q.eye[0]);
        const Vec normal{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const double dn = Dot(normal, d);
        if (std::fabs(dn) < 1e-12)
            continue;
        const double k = Dot(normal, q.eye[0]) / dn;  // the point k * d, at depth k
        if (k < lab::zNear || k > lab::zFar)          // clipped by the near or the far plane
            continue;
        const Vec w = Sub({d.x * k, d.y * k, d.z * k}, q.eye[0]);
        const double a11 = Dot(e1, e1), a12 = Dot(e1, e2), a22 = Dot(e2, e2);
        const double b1 = Dot(w, e1), b2 = Dot(w, e2), det = a11 * a22 - a12 * a12;
        const double u = (b1 * a22 - b2 * a12) / det, v = (b2 * a11 - b1 * a12) / det;
        if (u < 0 || u > 1 || v < 0 || v > 1)
            continue;
        if (sc.depth && std::fabs(k - nearest) < 1e-6 * k) {
            best.face = -2;
            continue;
        }
        if (!sc.depth || k < nearest) {
            nearest = k;
            best.face = static_cast<int>(i);
            best.s = q.s[0] + u * (q.s[1] - q.s[0]) + v * (q.s[3] - q.s[0]);
            best.t = q.t[0] + u * (q.t[1] - q.t[0]) + v * (q.t[3] - q.t[0]);
        }
    }
    return best;
}

// How far, in pixels, (x, y) lies from the nearest line of the scene, clipped at the near plane.
double LineDistance(const Scene& sc, double x, double y)
{
    const double f = 1 / std::tan(sc.fovy * M_PI / 360);
    auto project = [&](Vec p, double& px, double& py) {
        px = (f / sc.aspect * p.x / -p.z + 1) / 2 * sc.w - 0.5;
        py = (1 - f * p.y / -p.z) / 2 * sc.h - 0.5;
    };
    double best = 1e300;
    for (const Segment& l : sc.lines) {
        Vec a = l.a, b = l.b;
        if (a.z > -1 && b.z > -1)
            continue;
        if (a.z > -1)
            std::swap(a, b);
        if (b.z > -1) {
            const double k = (-1 - a.z) / (b.z - a.z);
            b = {a.x + k * (b.x - a.x), a.y + k * (b.y - a.y), -1};
        }
        double ax, ay, bx, by;
        project(a, ax, ay);
        project(b, bx, by);
        const double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        const double k = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0;
        best = std::min(best, std::hypot(x - (ax + k * dx), y - (ay + k * dy)));
    }
    return best;
}

// The colour of a cube face in the programs without lighting or texture, from the side of the
// cube it lies on: +X red, +Z green, -X blue, -Z yellow, +Y cyan, -Y magenta. A face that is
// not on a cube (exo1's quad, whose corners have four colours) has none.
bool FaceColour(const Face& f, Rgb& c)
{
    for (int axis = 0; axis < 3; axis++) {
        auto get = [axis](Vec v) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
        const double v0 = get(f.object[0]);
        bool flat = v0 != 0;
        for (int j = 1; j < 4; j++)
            flat = flat && get(f.object[j]) == v0;
        if (!flat)
            continue;
        static const Rgb plus[3] = {red, cyan, green}, minus[3] = {blue, magenta, yellow};
        c = v0 > 0 ? plus[axis] : minus[axis];
        return true;
    }
    return false;
}

// The texel that nearest filtering picks at (s, t), with repeat wrapping.
Rgb Texel(const Texels& x, double s, double t)
{
    if (x.w <= 0 || x.h <= 0 || x.bytes.size() < static_cast<size_t>(x.w) * x.h * x.components)
        return {-1, -1, -1};
    const int i = static_cast<int>(std::floor((s - std::floor(s)) * x.w)) % x.w;
    const int j = static_cast<int>(std::floor((t - std::floor(t)) * x.h)) % x.h;
    const auto* p = reinterpret_cast<const unsigned char*>(&x.bytes[(static_cast<size_t>(j) * x.w + i) * x.components]);
    return {p[0], p[1], p[2]};
}

// A pixel is worth probing where the scene says the same all around it: the same face (and,
// on a texture, bright texels) within 3 pixels and no line within 4, or no face within 5
// pixels and no line within 7. A lit or textured face is only expected not to be black: with
// light 0 off the light model's ambient still gives a fifth of the material's colour, times a
// texel at least 100 bright.
Expectation Expect(const Scene& sc, int x, int y)
{
    Expectation e;
    const Hit h = Cast(sc, x, y);
    if (h.face == -1) {
        for (int dy = -5; dy <= 5; dy += 5)
            for (int dx = -5; dx <= 5; dx += 5)
                if (Cast(sc, x + dx, y + dy).face != -1)
                    return e;
        if (LineDistance(sc, x, y) < 7)
            return e;
        e.kind = Expectation::Background;
        e.colour = black;
        return e;
    }
    if (h.face < 0 || LineDistance(sc, x, y) < 4)
        return e;
    const Face& f = sc.faces[h.face];
    const bool textured = sc.texturing && f.texture >= 0;
    for (int dy = -3; dy <= 3; dy += 3)
        for (int dx = -3; dx <= 3; dx += 3) {
            const Hit n = Cast(sc, x + dx, y + dy);
            if (n.face != h.face)
                return e;
            if (textured) {
                const Rgb c = Texel(sc.textures[f.texture], n.s, n.t);
                if (std::max({c.r, c.g, c.b}) < 100)
                    return e;
            }
        }
    e.face = h.face;
    e.kind = !sc.lighting && !textured && FaceColour(f, e.colour) ? Expectation::FlatColour : Expectation::NotBlack;
    return e;
}

bool ShowsFace(const Expectation& e)
{
    return e.kind == Expectation::FlatColour || e.kind == Expectation::NotBlack;
}

::testing::AssertionResult ProbeExpected(const Image& im, Pixel p, const Expectation& e, const std::string& what)
{
    const std::string face = " (face " + std::to_string(e.face) + " of the frame's trace)";
    switch (e.kind) {
    case Expectation::FlatColour:
        return ProbePixel(im, p, e.colour, 12, what + ": the cube face that the trace puts here" + face);
    case Expectation::NotBlack:
        return ProbePixelNoneOf(im, p, {black}, 11, what + ": a lit or textured face that the trace puts here" + face);
    case Expectation::Background:
        return ProbePixel(im, p, black, 8, what + ": the background, where the trace puts nothing");
    case Expectation::Unsure:
        break;
    }
    return ::testing::AssertionFailure() << "nothing to probe";
}

// Probes up to `most` pixels that show a face (or, with `background`, nothing), spread over
// the frame, nearest the centre first; returns how many.
int ProbeScene(const Image& im, const Scene& sc, bool background, int most, const std::string& what)
{
    struct Candidate {
        Pixel p;
        Expectation e;
        double d;
    };
    std::vector<Candidate> found;
    for (int y = 6; y < sc.h - 6; y += 6)
        for (int x = 6; x < sc.w - 6; x += 6) {
            const Expectation e = Expect(sc, x, y);
            if (background ? e.kind == Expectation::Background : ShowsFace(e))
                found.push_back({{x, y}, e, std::hypot(x - sc.w / 2.0, y - sc.h / 2.0)});
        }
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.d < b.d; });
    std::vector<Candidate> chosen;
    for (const Candidate& c : found) {
        if (static_cast<int>(chosen.size()) == most)
            break;
        bool apart = true;
        for (const Candidate& o : chosen)
            apart = apart && std::hypot(c.p.x - o.p.x, c.p.y - o.p.y) >= 40;
        if (apart)
            chosen.push_back(c);
    }
    for (const Candidate& c : chosen)
        EXPECT_TRUE(ProbeExpected(im, c.p, c.e, what));
    return static_cast<int>(chosen.size());
}

}  // namespace harness
