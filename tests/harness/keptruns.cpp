// Runs kept for the other test processes of one check or suite run (GX42_RUNS_DIR): a
// program run with no input, started from the same build with the same options and the same
// files in its folder, ends the same way, so the first test that needs such a run makes it and
// the others take its outcome (how it ended, what it printed, the files it left) instead of
// starting the program again. Several tests of one exercise often ask for the same run: a
// JPEG file's messages and its texels, a frame's pixels and its calls.
//
// What a run leaves is the program's, so someone else's: only regular files are kept, read
// without following a link nor opening a FIFO, a kept run holds at most keptMax bytes and
// keptFiles files a folder, and a run whose folder holds anything else, or more, is not kept
// (its tests each run it). Nothing outside the harness reads or writes the folder: the sandbox
// hides it. A test is never given a run it kept itself, so a test that runs a program twice
// runs it twice; the start check's run, made in whichever test asks first, is not that test's.

#include "internal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

extern char** environ;

namespace harness::detail {

namespace {

constexpr size_t keptMax = size_t{64} << 20;
constexpr size_t keptFiles = 256;  // in a folder
const char magic[] = "gx42 kept run 1\n";

// The runs this process kept, each with the test that made it, which is never given it back.
std::set<std::string>& OwnKeys()
{
    static std::set<std::string> keys;
    return keys;
}

std::string TestName()
{
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    return t ? std::string(t->test_suite_name()) + "." + t->name() + "\n" : "\n";
}

struct File {
    std::string name;
    mode_t mode = 0;
    std::string bytes;
};

// The regular files of `dir`, read whole: false when it holds anything else (a link, a FIFO,
// a folder), a file that cannot be read, more than keptFiles files or more than `budget` bytes
// in all. A missing folder
// holds nothing.
bool ReadFolder(const std::string& dir, std::vector<File>& files, size_t& budget)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec)))
        return true;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return false;
    for (const fs::directory_entry& entry : it) {
        if (files.size() == keptFiles)
            return false;
        const std::string path = entry.path().string();
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > budget)
            return false;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat opened;
        if (fd < 0 || fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino) {
            if (fd >= 0)
                close(fd);
            return false;
        }
        File f{entry.path().filename().string(), static_cast<mode_t>(st.st_mode & 0777), text::ReadOpened(fd, budget + 1)};
        if (f.bytes.size() != static_cast<size_t>(st.st_size))
            return false;
        budget -= f.bytes.size();
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.name < b.name; });
    return true;
}

// Everything a run's outcome depends on, or "" when it cannot be told: the program's build,
// the grabber and the libraries preloaded, the options but the folder's name, the
// environment the program inherits (but the display, which any of the suite's servers gives
// alike), and the files in its folder.
std::string Key(const std::string& exe, const Options& o, int seconds)
{
    std::ostringstream k;
    const std::string program = FileStamp(exe);
    if (program.empty())
        return "";
    k << "program " << program << '\n' << "seconds " << seconds << '\n';
    if (o.grab)
        k << "grabber " << FileStamp(GX42_FRAMEGRAB) << '\n';
    for (const std::string& p : o.preload)
        k << "preload " << FileStamp(p) << '\n';
    // The grabber takes the frames as a set: "0,300" and "300,0" are one run.
    std::set<std::string> frames(o.frames.begin(), o.frames.end());
    k << "frames";
    for (const std::string& f : frames)
        k << ' ' << f;
    k << "\nexit " << o.exitAfter << " trace " << o.trace << " lists " << o.listsBefore << " textures "
      << o.textures << " every " << o.everyFrame << " display " << o.display << " grab " << o.grab << " uid "
      << o.uid << " pipe " << o.pipe << '\n';
    for (const std::string& w : o.wrapper)
        k << "wrapper " << w.size() << ' ' << w << '\n';
    for (const auto& [name, value] : o.env)
        k << "env " << name.size() << ' ' << name << ' ' << value.size() << ' ' << value << '\n';
    std::vector<std::string> inherited;
    for (char** e = environ; *e; e++)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0)
            inherited.push_back(*e);
    std::sort(inherited.begin(), inherited.end());
    for (const std::string& v : inherited)
        k << "environ " << v.size() << ' ' << v << '\n';
    std::vector<File> files;
    size_t budget = keptMax;
    if (!ReadFolder(o.dir, files, budget))
        return "";
    for (const File& f : files)
        k << "file " << f.name.size() << ' ' << f.name << ' ' << std::oct << f.mode << std::dec << ' '
          << f.bytes.size() << ' ' << Hex(std::hash<std::string>{}(f.bytes)) << '\n';
    return k.str();
}

// The kept run's file: the key, then "unkept", or how it ended and its files.
std::string Write(const std::string& key, const Ending& e, const std::string& extra, const std::vector<File>& dir,
                  const std::vector<File>& run)
{
    std::ostringstream s;
    s << magic << key.size() << '\n' << key << extra.size() << '\n' << extra;
    s << "ending " << e.signalled << ' ' << e.code << ' ' << e.hung << ' ' << e.frame << ' ' << e.peakKiB << ' '
      << e.xServer << ' ' << e.seconds << '\n';
    for (const auto* files : {&dir, &run})
        for (const File& f : *files)
            s << (files == &dir ? 'd' : 'r') << ' ' << f.mode << ' ' << f.name.size() << ' ' << f.bytes.size() << '\n'
              << f.name << f.bytes;
    return s.str();
}

bool Parse(const std::string& kept, const std::string& key, Ending& e, std::string& extra, std::vector<File>& dir,
           std::vector<File>& run)
{
    std::istringstream in(kept);
    std::string line;
    size_t size = 0;
    if (kept.compare(0, sizeof magic - 1, magic) != 0)
        return false;
    in.seekg(sizeof magic - 1);
    if (!(in >> size) || in.get() != '\n' || size != key.size())
        return false;
    std::string k(size, '\0');
    if (!in.read(k.data(), static_cast<std::streamsize>(size)) || k != key)
        return false;
    if (!(in >> size) || in.get() != '\n' || size > keptMax)
        return false;
    extra.resize(size);
    if (!in.read(extra.data(), static_cast<std::streamsize>(size)))
        return false;
    std::string word;
    if (!(in >> word) || word != "ending" ||
        !(in >> e.signalled >> e.code >> e.hung >> e.frame >> e.peakKiB >> e.xServer >> e.seconds) || in.get() != '\n')
        return false;
    char kind;
    while (in >> kind) {
        File f;
        size_t nameSize = 0, bytes = 0;
        if ((kind != 'd' && kind != 'r') || !(in >> f.mode >> nameSize >> bytes) || in.get() != '\n' ||
            nameSize == 0 || nameSize > 255 || bytes > keptMax)
            return false;
        f.name.resize(nameSize);
        f.bytes.resize(bytes);
        if (!in.read(f.name.data(), static_cast<std::streamsize>(nameSize)) ||
            !in.read(f.bytes.data(), static_cast<std::streamsize>(bytes)) || f.name.find('/') != std::string::npos ||
            f.name == "." || f.name == "..")
            return false;
        (kind == 'd' ? dir : run).push_back(std::move(f));
    }
    return in.eof();
}

// Makes `dir` hold `files` alone: it holds regular files only, as its key said.
void Replace(const std::string& dir, const std::vector<File>& files)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> old;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec))
        old.push_back(entry.path());
    for (const fs::path& p : old)
        std::remove(p.c_str());
    for (const File& f : files) {
        const std::string path = dir + "/" + f.name;
        WriteFile(path, f.bytes);
        chmod(path.c_str(), f.mode & 0777);
    }
}

}  // namespace

std::string KeptRunsDir()
{
    const char* d = std::getenv("GX42_RUNS_DIR");
    return d != nullptr && *d != 0 ? d : "";
}

KeptRun::KeptRun(const std::string& exe, const Options& o, int seconds, const std::string& also) : o_(o)
{
    const std::string dir = KeptRunsDir();
    if (dir.empty())
        return;
    // Counted once a run is taken: the phase's count is that of the runs not made again.
    Timed timed(Phase::RunKept, false);
    key_ = Key(exe, o, seconds);
    if (key_.empty())
        return;
    key_ += "also " + std::to_string(also.size()) + ' ' + also + '\n';
    file_ = dir + "/" + Hex(std::hash<std::string>{}(key_));
    // The tests that need the run at once wait for the first to make it.
    lock_ = open((file_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0) {
        key_.clear();
        return;
    }
}

KeptRun::~KeptRun()
{
    if (lock_ >= 0)
        close(lock_);
}

bool KeptRun::Take(Ending& e, const std::function<bool(const std::string&)>& extra)
{
    if (key_.empty() || OwnKeys().count(TestName() + key_) != 0)
        return false;
    struct stat st;
    if (lstat(file_.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    Timed timed(Phase::RunKept);
    std::vector<File> dir, run;
    Ending kept;
    std::string more;
    // Unkept, another run's by a chance of the hash, or what its caller cannot read: this test
    // runs its own, from its folder as it is.
    if (!Parse(text::ReadFile(file_, 3 * keptMax + key_.size() + 4096), key_, kept, more, dir, run) ||
        (extra && !extra(more))) {
        key_.clear();
        return false;
    }
    Replace(o_.dir, dir);
    Replace(RunDir(o_.dir), run);
    e = kept;
    return true;
}

void KeptRun::Keep(Ending e, const std::string& extra, bool ours)
{
    if (key_.empty())
        return;
    Timed timed(Phase::RunKept, false);
    if (ours)
        OwnKeys().insert(TestName() + key_);
    // The X server's memory, which the run may have filled without being stopped, is said by
    // every test that takes the run.
    e.xServer = e.xServer || (InSandbox() && XServerPeakKiB() > xServerMiB * 1024);
    std::vector<File> dir, run;
    size_t budget = keptMax;
    const bool whole = extra.size() <= keptMax && ReadFolder(o_.dir, dir, budget) &&
                       ReadFolder(RunDir(o_.dir), run, budget);
    const std::string bytes = whole ? Write(key_, e, extra, dir, run) : std::string(magic) + "unkept\n";
    const std::string part = file_ + ".part";
    WriteFile(part, bytes);
    std::rename(part.c_str(), file_.c_str());
}

}  // namespace harness::detail
