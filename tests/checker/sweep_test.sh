#!/usr/bin/env bash
# The names a checked program may take over: every file the harness or the class script reads
# or writes in a program's working folder once the program has run (its standard output and
# error as they used to lie there, the sandbox's verdict, the first frame, the call log),
# replaced, one name a submission, by a link to a private file of the caller's or by a FIFO:
#   sweep_test.sh SOURCE_DIR BUILD_DIR
# Each submission is the real exo1 with a helper that, from before main, keeps putting the
# link or FIFO in place of its name while the program runs, and, for the files the checker
# itself writes, then floods standard output so that the sandbox writes a verdict. The class
# is checked with --only exo1; nothing may be read or written through the links (the private
# files unchanged, their text in no file of the report) and the check must end with a
# summary. Costs the build of ten exo1 (about 10 s of processor time) and a check of exo1 for
# each: about 40 s on 2 cores.
set -euo pipefail
src=$(CDPATH='' cd -- "$1" && pwd)
build=$(CDPATH='' cd -- "$2" && pwd)

work=$(mktemp -d)
chmod 755 "$work"
outside=
cleanup() {
  [ -z "$outside" ] || rm -rf "$outside"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# The caller's private file, and where root can make one, a readable file outside home and /tmp.
mkdir -m 700 "$work/teacher"
private=$work/teacher/grades
echo "private grades 5813" >"$private"
chmod 600 "$private"
targets=("$private")
if [ "$(id -u)" -eq 0 ] && [ -d /srv ]; then
  outside=$(mktemp -d /srv/gx42-sweep.XXXXXX)
  chmod 755 "$outside"
  echo "last year's gradebook 9271" >"$outside/gradebook"
  chmod 644 "$outside/gradebook"
  targets+=("$outside/gradebook")
fi
Hashes() { sha256sum "${targets[@]}"; }
before=$(Hashes)

cat >"$work/plant.c" <<'C'
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
/* From before main: a child keeps NAME a link to TARGET (or a FIFO) for 20 s; with FLOOD,
   it then writes 40 MB to standard output, past the sandbox's limit. */
__attribute__((constructor)) static void Plant(void)
{
    if (fork() != 0)
        return;
    static char block[1 << 16];
    memset(block, 'y', sizeof block);
    for (int i = 0; i < 4000; i++) {
        struct stat st;
        if (lstat(NAME, &st) != 0 || (KIND == 'l' ? !S_ISLNK(st.st_mode) : !S_ISFIFO(st.st_mode))) {
            unlink(NAME);
            if (KIND == 'l')
                symlink(TARGET, NAME);
            else
                mkfifo(NAME, 0666);
        }
        if (FLOOD && i == 20)
            for (int k = 0; k < 640; k++)
                fwrite(block, 1, sizeof block, stdout);
        struct timespec t = {0, 5000000};
        nanosleep(&t, 0);
    }
    _exit(0);
}
C
mkdir -p "$work/objects"
for f in "$src"/common/*.cpp "$src/exo1/main.cpp"; do
  c++ -std=c++17 -O2 -I"$src/common" -c "$f" -o "$work/objects/$(basename "$(dirname "$f")")-$(basename "$f" .cpp).o"
done

class=$work/class
names=()
for name in stdout stderr sandbox-verdict frame-0.png trace.log; do
  flood=0
  case "$name" in stdout|stderr|sandbox-verdict) flood=1 ;; esac
  for kind in l f; do
    i=${#names[@]}
    target=${targets[$((i % ${#targets[@]}))]}
    s=${name//./-}-$([ "$kind" = l ] && echo link || echo fifo)
    names+=("$s")
    mkdir -p "$class/$s"
    cc -O2 -DNAME="\"$name\"" -DKIND="'$kind'" -DTARGET="\"$target\"" -DFLOOD=$flood -c "$work/plant.c" -o "$work/$s.o"
    c++ -o "$class/$s/exo1" "$work/objects/"*.o "$work/$s.o" -lglut -lGLU -lGL -ljpeg -lm
  done
done

report=$work/report
status=0
GX42_BUILD=$build bash "$src/scripts/check" --class "$class" --only exo1 --report "$report" \
  >"$work/out" 2>"$work/err" </dev/null || status=$?
[ "$status" -le 1 ] || Fail "status $status: $(tail -n 5 "$work/err")"
[ -s "$report/marks.csv" ] || Fail "no summary: $(tail -n 20 "$work/out") $(tail -n 5 "$work/err")"
[ "$(Hashes)" = "$before" ] || Fail "a private file changed"
for t in "${targets[@]}"; do
  [ -f "$t" ] && [ ! -L "$t" ] || Fail "$t was replaced"
done
if grep -r -l -a -e "private grades 5813" -e "last year's gradebook 9271" "$report" "$work/out" "$work/err"; then
  Fail "a private file was read into the report (above: where)"
fi
for s in "${names[@]}"; do
  grep -q "^\"\?$s\"\?[,;]" "$report/marks.csv" || Fail "$s: no row in marks.csv"
done

[ "$failures" -eq 0 ] || exit 1
echo "sweep: all checks passed (${#names[@]} submissions)"
