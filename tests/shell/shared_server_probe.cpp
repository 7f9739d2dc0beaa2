// The test processes of tests/shell/shared_servers.sh, run one at a time on a pool of
// tools/xservers: each prints the display it was given and the PID of the server at the other
// end of its connection ("display :N server PID"), and
//   SharedServer.LeavesAMess            leaves a window of a running client (a program that
//                                       escaped its test), a key and a button held and the
//                                       pointer moved, and ends without cleaning up
//   SharedServer.LeavesAMessToTheNextTest  the same, and ends as a test does, for the next test
//                                       of its process
//   SharedServer.ChangesTheKeyboardMapping  binds the key of `a` to `b`, and leaves it so
//   SharedServer.TypesAKeyTheKeyboardLacks  types eacute to a program, which the harness binds to a
//                                       spare keycode for the time of the process
//   SharedServer.IsFresh                checks that its server is as a fresh one, and that a
//                                       program runs and shows its frames on it
// Not a test of ctest's: the script runs these in the order it needs, in a process each or
// several in one.

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "harness.h"
#include "internal.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace harness;
using harness::detail::DisplayName;
using harness::detail::X;

namespace {

void SayDisplay()
{
    ucred peer{};
    socklen_t size = sizeof peer;
    getsockopt(ConnectionNumber(X()), SOL_SOCKET, SO_PEERCRED, &peer, &size);
    std::printf("display %s server %d\n", DisplayName().c_str(), static_cast<int>(peer.pid));
    std::fflush(stdout);
}

}  // namespace

TEST(SharedServer, LeavesAMess)
{
    SayDisplay();
    // A client outside the harness's watch, as a program's child that left its group: its
    // window stays until the server kills it (for a minute at most).
    int ready[2];
    GX42_ASSERT_EQ(pipe(ready), 0);
    if (fork() == 0) {
        // What an escaped program holds: not the test process's descriptors (its slot's lock).
        setsid();
        for (int fd = 3; fd < 1024; fd++)
            if (fd != ready[1])
                close(fd);
        Display* d = XOpenDisplay(DisplayName().c_str());
        if (d == nullptr)
            _exit(1);
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 300, 200, 200, 0, 0, 0);
        XStoreName(d, w, "left behind");
        XMapWindow(d, w);
        XSync(d, False);
        if (write(ready[1], "1", 1) != 1)
            _exit(1);
        sleep(60);
        _exit(0);
    }
    char c;
    GX42_ASSERT_EQ(read(ready[0], &c, 1), 1) << "the client left behind did not start";
    Session s("exo1");
    s.KeyDown("a");
    s.Press(1);
    s.PointerTo(10, 10);
    XSync(X(), False);
    // No destructor runs: what is held outlives this process, as does the window above.
    std::_Exit(0);
}

// The same mess, by a test that ends as tests do, for the next test of the same process.
TEST(SharedServer, LeavesAMessToTheNextTest)
{
    SayDisplay();
    if (fork() == 0) {
        setsid();
        for (int fd = 3; fd < 1024; fd++)
            close(fd);
        Display* d = XOpenDisplay(DisplayName().c_str());
        if (d == nullptr)
            _exit(1);
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 300, 300, 200, 200, 0, 0, 0);
        XMapWindow(d, w);
        XSync(d, False);
        sleep(60);
        _exit(0);
    }
    Display* d = X();
    for (int i = 0; i < 500; i++) {
        Window r, parent, *children = nullptr;
        unsigned int n = 0;
        XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &n);
        if (children)
            XFree(children);
        if (n > 0)
            break;
        usleep(10000);
    }
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_a), True, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeMotionEvent(d, DefaultScreen(d), 10, 10, 0);
    XSync(d, False);
}

TEST(SharedServer, ChangesTheKeyboardMapping)
{
    SayDisplay();
    KeySym b = XK_b;
    XChangeKeyboardMapping(X(), XKeysymToKeycode(X(), XK_a), 1, &b, 1);
    XSync(X(), False);
}

TEST(SharedServer, TypesAKeyTheKeyboardLacks)
{
    SayDisplay();
    GX42_ASSERT_EQ(XKeysymToKeycode(X(), XK_eacute), 0) << "the keyboard has a key for eacute already";
    Session s("exo1");
    s.Key("eacute");
    GX42_EXPECT_NE(XKeysymToKeycode(X(), XK_eacute), 0) << "no key was bound to eacute";
}

TEST(SharedServer, IsFresh)
{
    SayDisplay();
    Display* d = X();
    const Window root = DefaultRootWindow(d);
    Window r, parent, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(d, root, &r, &parent, &children, &n);
    if (children)
        XFree(children);
    GX42_EXPECT_EQ(n, 0u) << "top-level windows left by another client";
    char keys[32];
    XQueryKeymap(d, keys);
    int down = 0;
    for (char k : keys)
        for (int b = 0; b < 8; b++)
            down += (k >> b) & 1;
    GX42_EXPECT_EQ(down, 0) << "keys held";
    int x, y, wx, wy;
    unsigned int mask = 0;
    Window child;
    XQueryPointer(d, root, &r, &child, &x, &y, &wx, &wy, &mask);
    GX42_EXPECT_EQ(x, DisplayWidth(d, DefaultScreen(d)) / 2) << "the pointer is not at the screen's centre";
    GX42_EXPECT_EQ(y, DisplayHeight(d, DefaultScreen(d)) / 2) << "the pointer is not at the screen's centre";
    GX42_EXPECT_EQ(mask & (Button1Mask | Button2Mask | Button3Mask), 0u) << "buttons held";
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    GX42_EXPECT_EQ(focus, static_cast<Window>(PointerRoot)) << "the focus is not PointerRoot";
    GX42_EXPECT_NE(XKeysymToKeycode(d, XK_a), 0) << "the keyboard mapping was changed: no key gives a";
    // And a program runs there: its window shows the frames asked for.
    Session s("exo1");
    const Image frame = s.Grab();
    GX42_EXPECT_EQ(frame.w, 640);
    GX42_EXPECT_EQ(s.Close(), 0);
}
