// The log of GL calls that the frame grabber writes, read into calls by frame and list, and
// lists of calls compared.

#include "internal.h"
#include "messages.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace harness::detail {

// The frame whose trace line is "grab K".
long GrabbedFrame(const std::vector<Call>& trace, int k)
{
    // The size test comes before std::stoi, so args[0] exists when it is read. A "grab" whose one
    // argument doesn't start with a number makes std::stoi throw. The first match in log order
    // wins.
    for (const auto& c : trace)
        if (c.name == "grab" && c.args.size() == 1 && std::stoi(c.args[0]) == k)
            return c.frame;
    // ParseTrace numbers frames from 0, so -1 matches no call, and Frame(trace, -1) gives an empty
    // list.
    return -1;
}

Options TracedRunOptions(int listsBefore)
{
    Options o = WithPictures();
    o.frames = {"0", "40"};
    // One more than 40, the last frame asked for above; the two numbers need to change together.
    o.exitAfter = 41;
    o.trace = true;
    o.textures = true;
    o.listsBefore = listsBefore;
    return o;
}

}  // namespace harness::detail

namespace harness {

using namespace detail;

// ---- Traces ------------------------------------------------------------------------------

double Call::Arg(size_t i) const
{
    // A missing argument gives NAN, which compares unequal to everything, itself included, so a
    // test for equality fails on it. An argument that is there but isn't a number reads as 0.
    return i < args.size() ? std::strtod(args[i].c_str(), nullptr) : NAN;
}

std::vector<Call> ReadTrace(const std::string& path)
{
    Timed timed(Phase::Trace);
    return ParseTrace(ReadFile(path));
}

// Splits each finished line into a name and its arguments at white space. With no newline in the
// log, rfind gives npos, npos + 1 wraps to 0, and the result is empty.
std::vector<Call> ParseTrace(const std::string& log)
{
    Timed timed(Phase::Trace);
    std::vector<Call> r;
    // A running program may be half-way through a line (its stream fills and is written out
    // at any byte): only the lines that end are calls.
    std::istringstream in(log.substr(0, log.rfind('\n') + 1));
    std::string line;
    long frame = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Call c;
        words >> c.name;
        for (std::string a; words >> a;)
            c.args.push_back(a);
        // The number is set before "swap" raises it, so a swap belongs to the frame it ends:
        // glClear, swap, glClear get frames 0, 0 and 1.
        c.frame = frame;
        if (c.name == "swap")
            frame++;
        r.push_back(c);
    }
    return r;
}

bool GrabberLine(const Call& c)
{
    return c.name == "grab" || c.name == "stack" || c.name == "depthbits" || c.name == "clearvalue";
}

bool MayRunBetweenFrames(const Call& c)
{
    return c.name == "glIsEnabled" || c.name == "glEnable" || c.name == "glDisable" || GrabberLine(c);
}

std::vector<Call> Frame(const std::vector<Call>& trace, long n)
{
    std::vector<Call> r;
    for (const auto& c : trace)
        if (c.frame == n)
            r.push_back(c);
    return r;
}

std::vector<Call> Select(const std::vector<Call>& calls, const std::string& name)
{
    std::vector<Call> r;
    for (const auto& c : calls)
        if (c.name == name)
            r.push_back(c);
    return r;
}

// The calls between glNewList and glEndList, keyed by list number. The two bracketing calls are
// not stored, and calls outside a list are dropped.
std::map<unsigned, std::vector<Call>> ListContents(const std::vector<Call>& trace)
{
    std::map<unsigned, std::vector<Call>> lists;
    std::vector<Call>* open = nullptr;
    for (const Call& c : trace) {
        // operator[] makes the entry at once, so a list with no calls still appears, empty. The
        // pointer stays good because std::map doesn't move its elements on insertion.
        if (c.name == "glNewList" && !c.args.empty())
            open = &lists[std::stoul(c.args[0])];
        else if (c.name == "glEndList")
            open = nullptr;
        else if (open)
            open->push_back(c);
    }
    return lists;
}

::testing::AssertionResult SameCalls(const std::vector<std::string>& expected,
                                     const std::vector<std::string>& observed, const std::string& what)
{
    // Stops at the first difference or at the end of the shorter list: if 3 expected calls all
    // match the first 3 of 5 observed, i is 3.
    size_t i = 0;
    while (i < expected.size() && i < observed.size() && expected[i] == observed[i])
        i++;
    if (i == expected.size() && i == observed.size())
        return ::testing::AssertionSuccess();
    // The record keeps the lists around the first difference: from 5 calls before it to 10 after.
    CallsOf c{{what, static_cast<long>(i), static_cast<long>(expected.size()), static_cast<long>(observed.size())}, {}};
    // The test keeps the unsigned subtraction from wrapping below 0: i = 12 gives 7 to 22, i = 3
    // gives 0 to 13. Each loop also checks its own list's size, as either may end sooner.
    const size_t from = i > 5 ? i - 5 : 0, to = i + 10;
    for (size_t k = from; k < expected.size() && k <= to; k++)
        c.calls.push_back({true, static_cast<long>(k), expected[k].substr(0, 400)});
    for (size_t k = from; k < observed.size() && k <= to; k++)
        c.calls.push_back({false, static_cast<long>(k), observed[k].substr(0, 400)});
    callRecords.push_back(std::move(c));
    Subject("calls");
    // i may equal the size of the shorter list, so the index is checked before use.
    auto At = [](const std::vector<std::string>& v, size_t k) {
        return k < v.size() ? "\"" + v[k] + "\"" : std::string("nothing (the list ends)");
    };
    return ::testing::AssertionFailure() << messages::Text(what, messages::Lang::En) << ": first difference at call " << i << " of "
                                         << expected.size() << " expected and " << observed.size()
                                         << " observed: expected " << At(expected, i) << ", observed "
                                         << At(observed, i);
}

namespace {

FrameRun Traced(const std::string& name, const Options& o)
{
    FrameRun f;
    f.dir = o.dir;
    f.result = RunProgram(name, o, tracedRunSeconds);
    // Read only once RunProgram has returned, and whatever its result, so a caller should look at
    // f.result as well as the trace.
    f.trace = ReadTrace(o.dir + "/trace.log");
    return f;
}

}  // namespace

// Unlike TracedRun, this takes the frames and exit point from the caller and leaves textures as
// WithPictures set it.
FrameRun RunFrames(const std::string& name, std::vector<std::string> frames, unsigned long exitAfter,
                   int listsBefore)
{
    Options o = WithPictures();
    o.frames = std::move(frames);
    o.exitAfter = exitAfter;
    o.trace = true;
    o.listsBefore = listsBefore;
    return Traced(name, o);
}

FrameRun TracedRun(const std::string& name, int listsBefore)
{
    return Traced(name, TracedRunOptions(listsBefore));
}

}  // namespace harness
