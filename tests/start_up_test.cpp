// The start-up calls, in order, with their arguments. The checks of "start-up".

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "jpegfiles.h"
#include "lab.h"

using namespace harness;

namespace {

// Writes two lowercase hex digits for each byte, with no separator, so "exo" becomes "65786f" and
// an empty string stays empty. Expected uses it to put the window title on its glutCreateWindow
// line.
std::string Hex(const std::string& s)
{
    std::string r;
    char b[3];
    // The bytes are read as unsigned: a negative char such as 0xe9 would widen to ffffffe9, and
    // the three-byte buffer would keep only "ff".
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        r += b;
    }
    return r;
}

// The calls before the main loop, one string each; a compiled list is shown as "list" and the
// primitive of its first batch.
std::vector<std::string> Startup(const std::vector<Call>& t)
{
    std::vector<std::string> r;
    // With no glutMainLoop in the trace, the loop runs to the end and all the calls are returned.
    for (size_t i = 0; i < t.size() && t[i].name != "glutMainLoop"; i++) {
        if (t[i].name == "glNewList") {
            std::string primitive;
            // This loop advances the outer index, so the calls compiled into a list get no lines
            // of their own. It stops on glEndList, which the outer increment then steps over.
            for (i++; i < t.size() && t[i].name != "glEndList"; i++)
                if (primitive.empty() && t[i].name == "glBegin")
                    primitive = t[i].args[0] == Enum("GL_QUADS") ? " quads" : t[i].args[0] == Enum("GL_LINES") ? " lines" : " ?";
            // A list without any glBegin is shown as plain "list", which matches neither form that
            // Expected produces.
            r.push_back("list" + primitive);
            if (i == t.size())
                r.push_back("(no glEndList)");
            continue;
        }
        // Name and arguments are joined by single spaces, the same layout that Expected writes by
        // hand; the two must change together.
        std::string l = t[i].name;
        for (const auto& a : t[i].args)
            l += " " + a;
        r.push_back(l);
    }
    return r;
}

// The lab's material as glMaterialfv logs it: each component a float, then alpha 1.
std::string MaterialLine(int n)
{
    std::string l = "glMaterialfv " + Enum("GL_FRONT_AND_BACK") + " " + Enum("GL_AMBIENT_AND_DIFFUSE");
    char b[40];
    for (int c = 0; c < 3; c++) {
        // The cast comes before printing because nine digits expose the float's rounding: 0.2
        // prints as 0.200000003, where the double would print as 0.2.
        std::snprintf(b, sizeof b, " %.9g", static_cast<float>(lab::Material(n)[c]));
        l += b;
    }
    return l + " 1";
}

// Builds the whole sequence for program n from its features. The order of the insertions is the
// order demanded of the program, so moving a block changes what the test accepts.
std::vector<std::string> Expected(int n)
{
    std::vector<std::string> e = {
        Has(n, "depth") ? "glutInitDisplayMode 18" : "glutInitDisplayMode 2",
        "glutInitWindowSize " + std::to_string(lab::width) + " " + std::to_string(lab::height),
        "glutInitWindowPosition " + std::to_string(lab::windowX) + " " + std::to_string(lab::windowY),
        "glutCreateWindow " + Hex(WindowTitle(n)),
        Has(n, "depth") ? "glClearColor 0 0 0 1" : "glClearColor 0 0 0 0",
    };
    if (Has(n, "light")) {
        e.insert(e.end(), {"glEnable " + Enum("GL_DEPTH_TEST"), "glEnable " + Enum("GL_LIGHTING"), "glEnable " + Enum("GL_LIGHT0")});
        e.push_back(MaterialLine(n));
    }
    // Filter settings belong to the bound texture, so this pair is appended after each upload,
    // once for a single texture and six times for the faces.
    const std::vector<std::string> filters = {
        "glTexParameteri " + Enum("GL_TEXTURE_2D") + " " + Enum("GL_TEXTURE_MAG_FILTER") + " " + Enum("GL_NEAREST"),
        "glTexParameteri " + Enum("GL_TEXTURE_2D") + " " + Enum("GL_TEXTURE_MIN_FILTER") + " " + Enum("GL_NEAREST")};
    // exo8 reads its picture before it enables texturing; exo9 makes its six names first and
    // reads each picture just before its upload.
    if (Has(n, "jpeg") && !Has(n, "faces"))
        e.push_back("open texture.jpg");
    if (Has(n, "texture") && !Has(n, "faces")) {
        e.insert(e.end(), {"glEnable " + Enum("GL_TEXTURE_2D"), "glGenTextures 1 1", "glBindTexture " + Enum("GL_TEXTURE_2D") + " 1"});
        e.push_back(Has(n, "jpeg") ? "glTexImage2D " + Enum("GL_TEXTURE_2D") + " 0 6407 256 256 0 " + Enum("GL_RGB") + " " + Enum("GL_UNSIGNED_BYTE")
                                   : "glTexImage2D " + Enum("GL_TEXTURE_2D") + " 0 4 2 2 0 " + Enum("GL_RGBA") + " " + Enum("GL_UNSIGNED_BYTE"));
        e.insert(e.end(), filters.begin(), filters.end());
    }
    if (Has(n, "faces")) {
        e.insert(e.end(), {"glEnable " + Enum("GL_TEXTURE_2D"), "glGenTextures 6 1 2 3 4 5 6"});
        // Each face adds five lines; for i = 2 they are the opening of face2.jpg, the bind of name
        // 2, the upload and the two filters.
        for (int i = 1; i <= 6; i++) {
            e.push_back("open face" + std::to_string(i) + ".jpg");
            e.push_back("glBindTexture " + Enum("GL_TEXTURE_2D") + " " + std::to_string(i));
            e.push_back("glTexImage2D " + Enum("GL_TEXTURE_2D") + " 0 6407 256 256 0 " + Enum("GL_RGB") + " " + Enum("GL_UNSIGNED_BYTE"));
            e.insert(e.end(), filters.begin(), filters.end());
        }
    }
    if (Has(n, "input"))
        e.insert(e.end(), {"glShadeModel " + Enum("GL_SMOOTH"), "glHint " + Enum("GL_PERSPECTIVE_CORRECTION_HINT") + " " + Enum("GL_NICEST")});
    if (Has(n, "lists")) {
        // Startup reduces each compiled list to its first primitive, so these lines check which
        // list is compiled first, not the vertices in it.
        e.push_back("glGenLists 2 1");
        e.push_back(lab::CubeListFirst(n) ? "list quads" : "list lines");
        e.push_back(lab::CubeListFirst(n) ? "list lines" : "list quads");
    }
    // The callback lines carry no argument, so the comparison covers which callbacks are
    // registered and in what order, not the functions given.
    e.insert(e.end(), {"glutDisplayFunc", "glutReshapeFunc"});
    if (Has(n, "input"))
        e.insert(e.end(), {"glutSpecialFunc", "glutKeyboardFunc", "glutMouseFunc", "glutPassiveMotionFunc"});
    return e;
}

class StartupTest : public ::testing::TestWithParam<int> {};

}  // namespace

// Runs the program once with tracing, compares its calls up to the main loop with Expected, then
// searches the whole trace for unwanted callbacks and checks the uploaded pixels.
TEST_P(StartupTest, SlotsRunInOrderWithTheirArguments)
{
    const int n = GetParam();
    GX42_CHECKS(Drawn, "start-up", ExoName(n));
    const FrameRun f = TracedRun(ExoName(n));
    // A nonzero status stops the test here, before the trace of a failed run is compared.
    GX42_ASSERT_EQ(f.result.status, 0) << Phrase("asks.ends-0");
    const std::vector<Call>& t = f.trace;
    GX42_EXPECT_TRUE(SameCalls(Expected(n), Startup(t), Phrase("calls.startup")));
    // No idle, timer, entry, visibility or active-motion callback, ever.
    for (const Call& c : t)
        GX42_EXPECT_TRUE(c.name != "glutIdleFunc" && c.name != "glutTimerFunc" && c.name != "glutEntryFunc" &&
                    c.name != "glutVisibilityFunc" && c.name != "glutMotionFunc")
            << Phrase("asks.no-idle", {{"call", c.name}});
    // exo8 uploads texture.jpg, exo9 face1.jpg to face6.jpg in order, as libjpeg decodes them.
    if (Has(n, "jpeg")) {
        const bool faces = Has(n, "faces");
        // Uploads are numbered from 0 but the face files from 1, so face1.jpg is compared with
        // texture-0.raw and face6.jpg with texture-5.raw.
        for (int k = 0; k < (faces ? 6 : 1); k++) {
            const std::string name = faces ? "face" + std::to_string(k + 1) + ".jpg" : "texture.jpg";
            const Decoded d = DecodeJpeg(ReadFile(f.dir + "/" + name));
            const std::string uploaded = ReadFile(f.dir + "/texture-" + std::to_string(k) + ".raw");
            // The comparison is byte for byte and includes the length, so a short upload or a
            // single differing component fails.
            GX42_EXPECT_EQ(uploaded, std::string(d.pixels.begin(), d.pixels.end()))
                << PictureDiffers(ExoName(n), name, faces ? k + 1 : 0, d.pixels, uploaded, f.dir);
        }
    }
}

// The generator turns each parameter into the test's name suffix, which GoogleTest requires to be
// unique within the suite.
INSTANTIATE_TEST_SUITE_P(AllPrograms, StartupTest, ::testing::ValuesIn(Exercises()),
                         [](const auto& i) { return ExoName(i.param); });
