#!/usr/bin/env bash
# The X server's memory counts as the checked program's: an exo1 that, from a second
# connection, fills the server with pixmaps is stopped and said so, by the test that runs it
# and by those it then skips, and no X server of the check outgrows its bound:
#   xserver_test.sh SOURCE_DIR BUILD_DIR
# Costs the build of one exo1 and a check of exo1: about 3 s on 2 cores.
set -euo pipefail
src=$(CDPATH='' cd -- "$1" && pwd)
build=$(CDPATH='' cd -- "$2" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0
Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

cat >"$work/hog.c" <<'C'
#include <X11/Xlib.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>
/* From before main, a child of the program's asks the server for 2048 x 2048 pixmaps, 16 MB
   each, and fills them, until the server refuses (the default error handler then ends it):
   past the bound in 17 round trips. The program goes on only once the child has ended or
   made all of them, so that however loaded the machine, the server is full before the
   program can end (a child left to race the program lost, now and then, on a busy one). */
__attribute__((constructor)) static void Hog(void)
{
    int done[2];
    if (pipe(done) != 0)
        return;
    if (fork() != 0) {
        char c;
        close(done[1]);
        while (read(done[0], &c, 1) < 0 && errno == EINTR)
            ;
        close(done[0]);
        return;
    }
    close(done[0]);
    Display* d = XOpenDisplay(NULL);
    if (d == NULL)
        _exit(0);
    Window root = DefaultRootWindow(d);
    GC gc = XCreateGC(d, root, 0, NULL);
    for (int i = 0; i < 100; i++) {
        Pixmap p = XCreatePixmap(d, root, 2048, 2048, DefaultDepth(d, DefaultScreen(d)));
        XFillRectangle(d, p, gc, 0, 0, 2048, 2048);
        XSync(d, False);
    }
    close(done[1]);
    pause();
    _exit(0);
}
C
mkdir -p "$work/programs"
cc -O2 -c "$work/hog.c" -o "$work/hog.o"
c++ -std=c++17 -O2 -I"$src/common" -o "$work/programs/exo1" "$src/exo1/main.cpp" "$src"/common/*.cpp \
  "$work/hog.o" -lglut -lGLU -lGL -ljpeg -lX11 -lm

status=0
GX42_BUILD=$build bash "$src/scripts/check" --only exo1 --report "$work/report" "$work/programs" \
  >"$work/out" 2>&1 </dev/null || status=$?
[ "$status" -eq 1 ] || Fail "status $status, not 1: $(tail -n 5 "$work/out")"
grep -q "exo1 was stopped by the sandbox: it made the X server hold more than 256 MB of memory" \
  "$work/report/results.tsv" || Fail "no test says the X server was filled: $(cut -f 5,6 "$work/report/results.tsv" | sort | uniq -c | head)"
# Stopped before its first frame, it skips the other tests, each saying why in the same words.
skips=$(awk -F'\t' '$5 == "skipped"' "$work/report/results.tsv")
[ -n "$skips" ] || Fail "no test skipped: exo1 showed a frame with the X server full"
wrong=$(grep -v "the sandbox stopped it: it made the X server hold more than 256 MB of memory" <<<"$skips" || true)
[ -z "$wrong" ] || Fail "a skip does not say the X server was filled: $(cut -f 4,6 <<<"$wrong" | head -n 1)"

[ "$failures" -eq 0 ] || exit 1
echo "xserver: all checks passed"
