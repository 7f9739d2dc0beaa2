// The gallery in docs/images is drawn by scripts/screenshots from the real programs. Each test
// draws one exercise's picture again the same way (same frame, same input) into a temporary
// folder and compares it with the committed one, so that a change in what a program draws
// that docs/ does not show yet fails here.
//
// The comparison (compare.h) forgives what another Mesa version may draw differently. A face of
// another colour, a cube turned or moved, a missing line or picture does not pass. Nor does
// exo1 under a rasteriser that splits its four-colour quad into triangles along the other
// diagonal (Mesa's softpipe does; GL leaves the split to the implementation): there, draw the
// gallery again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "compare.h"
#include "text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace gallery;

// Runs a command (no shell) with its output into `log`; returns its exit status.
int RunCommand(const std::vector<std::string>& args, const std::string& log)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int e = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (e != 0)
        return 127;
    int status;
    if (waitpid(pid, &status, 0) != pid)
        return 127;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The test's folder, removed at the end unless GX42_KEEP is set or it holds a picture that
// the failure message names.
struct Folder {
    std::string path;
    bool keep = false;
    ~Folder()
    {
        if (keep || std::getenv("GX42_KEEP") != nullptr)
            std::fprintf(stderr, "kept %s\n", path.c_str());
        else
            fs::remove_all(path);
    }
};

class GalleryTest : public ::testing::TestWithParam<int> {};

TEST_P(GalleryTest, CommittedPictureShowsWhatTheProgramDraws)
{
    const std::string name = "exo" + std::to_string(GetParam());
    const std::string committed = std::string(GX42_SOURCE_DIR) + "/docs/images/" + name + ".png";
    const std::string redo =
        "Run scripts/screenshots to draw the gallery again (and commit docs/images).";

    Picture want;
    const std::string missing = Load(committed, want);
    ASSERT_EQ(missing, "") << "docs/images/" << name << ".png cannot be read. " << redo;

    char pattern[] = "/tmp/gx42-gallery-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder folder{pattern};
    const std::string dir = folder.path;
    const std::string log = dir + "/screenshots.log";
    setenv("GX42_BUILD", GX42_BUILD_DIR, 1);
    const int status =
        RunCommand({"bash", std::string(GX42_SOURCE_DIR) + "/scripts/screenshots", "--no-build",
                    "--stills", "--out", dir, name},
                   log);
    ASSERT_EQ(status, 0) << "scripts/screenshots failed:\n" << text::ReadFile(log);

    Picture got;
    const std::string fresh = dir + "/" + name + ".png";
    ASSERT_EQ(Load(fresh, got), "") << fresh;
    ASSERT_EQ(got.w, 640);
    ASSERT_EQ(got.h, 480);
    ASSERT_EQ(want.w, got.w) << "docs/images/" << name << ".png has another size. " << redo;
    ASSERT_EQ(want.h, got.h) << "docs/images/" << name << ".png has another size. " << redo;

    const Difference d = Compare(want, got);
    const long allowed = static_cast<long>(kShare * want.w * want.h);
    folder.keep = d.unmatched > allowed;
    EXPECT_LE(d.unmatched, allowed)
        << "docs/images/" << name << ".png is out of date: " << d.unmatched << " of "
        << want.w * want.h << " pixels (" << std::fixed << std::setprecision(2)
        << 100.0 * d.unmatched / (want.w * want.h) << " %) differ by more than " << kLevels
        << " levels from what " << name << " draws now, even allowing a shift of " << kShift
        << " pixel (" << allowed << " allowed), in the box (" << d.left << ", " << d.top
        << ") - (" << d.right << ", " << d.bottom << "); " << d.changed
        << " pixels differ at all. " << redo
        << " The new picture: " << fresh;
}

INSTANTIATE_TEST_SUITE_P(Gallery, GalleryTest, ::testing::Range(1, 10),
                         [](const auto& i) { return "exo" + std::to_string(i.param); });

}  // namespace
