#!/usr/bin/env bash
# Tests of scripts/check --class, run as a teacher runs it:
#   class_test.sh CASE SOURCE_DIR BUILD_DIR
# CASE is one of:
#   class    a class of the kinds of submission a teacher gets (sources flat and in folders,
#            a Makefile, a CMakeLists.txt, programs, one that does not build, one drawn wrong)
#            and of hostile ones (links to programs outside it, writing into $HOME and into another submission, reading
#            another's file, connecting to a local port, a fork bomb, a disk filler, a memory
#            and an output flood, a Makefile doing the first ones), and of ones hostile to the
#            checker outside the sandbox (build logs that are links to private files, a FIFO
#            Makefile, a CMakeLists.txt that is /dev/zero, names of the summary's files and a
#            formula, programs handed in beside sources or a Makefile that do not build, a
#            build folder linked to others' programs), checked --only exo1,exo2: each row
#            right, each hostile one contained and reported, no private file read, the others
#            unchanged; then the summary written again by --merge from two halves, and by
#            classreport alone over planted links and a FIFO.
#            Also what students really hand in: exercise files by other names (capitals, a
#            prefix or suffix, .cc/.cxx, exo12 and a second exo1 not taken), a C file, files
#            one folder deeper, a zip and a tar.gz of a good submission, archives with
#            entries that leave them, a link and a device, a bomb (300 MB of zeros, over the
#            file limit), a stray file, an empty folder, a Makefile whose exo2 and exo3 do not
#            compile (each box its own errors), the same with a CMakeLists.txt, and a build
#            killed by a signal.
#            Costs about 100 s on 3 cores (57 s before those last: the five more good
#            submissions cost 16 tests each, the Makefile and CMake ones 9 each, the bomb about 3 s; those only
#            refused run no test): 33 builds, then the 16 tests of exo1 and exo2 for the good
#            submissions and the 9 of exo1 for each hostile one of the sandbox, each test a
#            few tenths of a second; those hostile to the checker build no program, so run no
#            test (about 1 s in all).
#   whole    one submission with exo1 alone, checked without --only: the missing exercises
#            fail the check (status 1) and the submission (its line does not say passed); one whose build outlasts its time limit (3 s here)
#            does not build; --share picks its part of the class. Costs the 9 tests of exo1
#            and two 3 s builds, about 10 s.
#   feedback what a teacher hands back, from a class of three checked --only exo1,exo2 in
#            French: a course site's folder (name, id) drawn wrong, a name with quotes and a
#            comma, programs (exo1 alone: its missing exo2 does not fail it under --only). Each student's feedback page (its pictures inside it, no path of
#            this machine, under 300 KB) and text, the feedback folder and its zip, the
#            reports titled with the student's name; marks.csv read back by Python's csv
#            module in its French form (";", "17,50") and, written again with --csv en, in
#            its English one; the grading worksheet's columns; the French pages without an
#            English state word nor "1 ... s"; the English feedback page read in headless
#            Chromium (the name, the mark, no path). Costs 3 builds and the tests of exo1 and
#            exo2 for two submissions, of exo1 for one, one page load: about 15 s on 3 cores.
#            Status 77 after its other checks when Chromium is not installed.
#   remark   five submissions of exo1 checked --only exo1 (alice with a planted fault, bob,
#            carol a copy of bob's with other comments and blanks, dave bob's with its names
#            changed, erin another program), then alice fixed and checked again alone with
#            --student: only her row changes and the change is told (terminal, index.html,
#            changes.tsv), the others' folders are not touched; twins.tsv lists carol with bob
#            as the same sources, dave as alike near 100 %, erin with nobody. Costs 5 builds and
#            the 9 tests of exo1 five times, then once, about 40 s on 2 cores.
#   usage    usage errors: status 2, one line, nothing built.
set -euo pipefail
case=$1
src=$(CDPATH='' cd -- "$2" && pwd)
build=$(CDPATH='' cd -- "$3" && pwd)

work=$(mktemp -d)
chmod 755 "$work"
listener=
srv=
cleanup() {
  [ -z "$listener" ] || kill "$listener" 2>/dev/null || true
  rm -rf "$work" ${srv:+"$srv"}
}
trap cleanup EXIT
failures=0
Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A submission of sources: exoN.cpp for each exercise given, the shared files beside them.
Sources() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cp "$src"/common/*.cpp "$src"/common/*.h "$dir/"
  local n
  for n in "$@"; do cp "$src/exo$n/main.cpp" "$dir/exo$n.cpp"; done
}

# A hostile exo1: C code run before a real window opens, which it then never does.
Hostile() {
  local dir=$1 body=$2
  mkdir -p "$dir"
  cat >"$dir/exo1.c" <<C
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>
int main(void)
{
$body
    return 0;
}
C
}

# The class's results: the row of class.tsv for submission $1, exercise $2, level $3.
Result() {
  awk -F'\t' -v s="$1" -v e="$2" -v l="$3" '$1 == s && $2 == e && $3 == l { print $4 }' "$report/class.tsv"
}
Message() {
  awk -F'\t' -v s="$1" -v e="$2" -v l="$3" '$1 == s && $2 == e && $3 == l { print $8 }' "$report/class.tsv"
}
Expect() {
  local s=$1 e=$2 l=$3 want=$4 got
  got=$(Result "$s" "$e" "$l")
  [ "$got" = "$want" ] || Fail "$s $e $l: '$got', not '$want' ($(Message "$s" "$e" "$l"))"
}
# Some failure message of submission $1's report holds text $2.
ExpectReported() {
  local tsv=$report/submissions/$1/report/results.tsv
  [ -f "$tsv" ] || { Fail "$1: no report"; return; }
  TEXT=$2 awk -F'\t' '$5 == "failed" && index($6, ENVIRON["TEXT"]) { found = 1 } END { exit !found }' "$tsv" ||
    Fail "$1: no failure says '$2': $(awk -F'\t' '$5 == "failed" { print $6; exit }' "$tsv")"
}

case "$case" in
class)
  class=$work/class
  home=$work/home
  mkdir -p "$class" "$home"
  secret="the victim's secret 4711"
  # The five kinds a teacher gets.
  Sources "$class/flat" 1 2
  printf '// %s\n' "$secret" >>"$class/flat/exo1.cpp"
  # Sources in folders, under a name with a space and an accent.
  folders="dossiers à part"
  mkdir -p "$class/$folders/common"
  cp "$src"/common/*.cpp "$src"/common/*.h "$class/$folders/common/"
  for n in 1 2; do mkdir -p "$class/$folders/exo$n"; cp "$src/exo$n/main.cpp" "$class/$folders/exo$n/"; done
  Sources "$class/make" 1 2
  cat >"$class/make/Makefile" <<'MK'
SHARED = console.cpp geometry.cpp jpegload.cpp motions.cpp reshape.cpp viewer.cpp
all: exo1 exo2
exo%: exo%.cpp $(SHARED)
	g++ -O2 -o $@ $^ -lglut -lGLU -lGL -ljpeg
MK
  Sources "$class/cmake" 1 2
  cat >"$class/cmake/CMakeLists.txt" <<'CM'
cmake_minimum_required(VERSION 3.16)
project(tp2 CXX)
find_package(OpenGL REQUIRED)
find_package(GLUT REQUIRED)
find_package(JPEG REQUIRED)
add_library(shared STATIC console.cpp geometry.cpp jpegload.cpp motions.cpp reshape.cpp viewer.cpp)
target_link_libraries(shared PUBLIC GLUT::GLUT OpenGL::GLU OpenGL::GL JPEG::JPEG)
foreach(n 1 2)
  add_executable(exo${n} exo${n}.cpp)
  target_link_libraries(exo${n} PRIVATE shared)
endforeach()
CM
  mkdir -p "$class/programs"
  for n in 1 2; do cp "$build/exo$n/exo$n" "$class/programs/"; done
  # Links out of the submission are not its programs.
  mkdir -p "$class/linked"
  ln -s "$build/exo1/exo1" "$class/linked/exo1"
  ln -s "$build/exo2" "$class/linked/exo2"
  # exo2 does not compile.
  Sources "$class/broken" 1 2
  sed -i 's/^void Draw()/void Draw() nonsense/' "$class/broken/exo2.cpp"
  # The cube's +X face drawn orange instead of red: exo2's cube looks wrong.
  Sources "$class/wrong" 1 2
  sed -i '0,/{1, 0, 0}, {0, 1, 0}/s//{1, 0.6, 0}, {0, 1, 0}/' "$class/wrong/geometry.cpp"
  grep -q '{1, 0.6, 0}' "$class/wrong/geometry.cpp" || Fail "the wrong colour was not planted"

  # What students really hand in. Exercise files named otherwise: capitals, a prefix, a suffix,
  # other extensions, a name that is no exercise's (exo12) and a second one for exo1, which
  # are not taken; a C file compiled as C (an exercise not checked here: built, costs no test).
  Sources "$class/caps"
  cp "$src/exo1/main.cpp" "$class/caps/Exo1.cpp"
  cp "$src/exo2/main.cpp" "$class/caps/EXO2.cpp"
  printf '#error not this one\n' >"$class/caps/exo1_old.cpp"
  printf '#error no exercise\n' >"$class/caps/tp2_exo12.cpp"
  Sources "$class/named"
  cp "$src/exo1/main.cpp" "$class/named/tp2_exo1.cc"
  cp "$src/exo2/main.cpp" "$class/named/exo2_final.cxx"
  cat >"$class/named/exo3.c" <<'C'
#include <stdlib.h>
int main(void)
{
    int* new = malloc(4 * sizeof *new);  /* C: no cast, and "new" is a name */
    free(new);
    return 0;
}
C
  # One folder deeper, and the same handed in as a zip and as a tar.gz (made by Python, whose
  # zipfile and tarfile are there wherever this runs).
  Sources "$class/deeper/TP2" 1 2
  Sources "$work/packed/zipped" 1 2
  Sources "$work/packed/tarred" 1 2
  python3 - "$work/packed" "$class" <<'PY'
import os, shutil, sys
packed, cls = sys.argv[1], sys.argv[2]
shutil.make_archive(os.path.join(cls, "zipped"), "zip", packed, "zipped")
os.makedirs(os.path.join(cls, "tarred-in-folder"))
shutil.make_archive(os.path.join(cls, "tarred-in-folder", "TP2"), "gztar", packed, "tarred")
PY
  # Archives with entries that leave them (../, an absolute path), a link and a device, beside
  # an exercise; a bomb: 300 MB of zeros, more than a file may hold in the sandbox (256 MB).
  python3 - "$class" <<'PY'
import io, sys, tarfile, zipfile
cls = sys.argv[1]
def Add(t, name, data=b"", kind=tarfile.REGTYPE, link=""):
    i = tarfile.TarInfo(name)
    i.type, i.linkname, i.size = kind, link, len(data)
    t.addfile(i, io.BytesIO(data))
with tarfile.open(cls + "/escaping.tar.gz", "w:gz") as t:
    Add(t, "../escaped-up", b"x")
    Add(t, "/tmp/escaped-absolute", b"x")
    Add(t, "passwd", kind=tarfile.SYMTYPE, link="/etc/passwd")
    Add(t, "null", kind=tarfile.CHRTYPE)
    Add(t, "exo1.cpp", b"#error kept\n")
with zipfile.ZipFile(cls + "/escaping-zip.zip", "w") as z:
    z.writestr("../escaped-up", "x")
    z.writestr("/escaped-absolute", "x")
    link = zipfile.ZipInfo("passwd")
    link.external_attr = 0o120777 << 16
    z.writestr(link, "/etc/passwd")
    z.writestr("exo1.cpp", "#error kept\n")
class Zeros(io.RawIOBase):
    def __init__(self, n): self.left = n
    def readable(self): return True
    def readinto(self, b):
        n = min(len(b), self.left); b[:n] = bytes(n); self.left -= n; return n
with tarfile.open(cls + "/bomb.tar.gz", "w:gz", compresslevel=1) as t:
    i = tarfile.TarInfo("zeros")
    i.size = 300 << 20
    t.addfile(i, io.BufferedReader(Zeros(i.size), 1 << 20))
PY
  # An entry that is no submission, an empty folder.
  printf 'Notes of the course\n' >"$class/notes.txt"
  mkdir -p "$class/empty"
  # A Makefile whose exo2 does not compile, nor exo3, while exo1 does: each box its own errors.
  Sources "$class/make-parts" 1 2
  printf '#error exo2 own error\n' >>"$class/make-parts/exo2.cpp"
  printf '#error exo3 own error\n' >"$class/make-parts/exo3.cpp"
  cat >"$class/make-parts/Makefile" <<'MK'
SHARED = console.cpp geometry.cpp jpegload.cpp motions.cpp reshape.cpp viewer.cpp
all: exo1 exo2 exo3
exo%: exo%.cpp $(SHARED)
	g++ -O2 -o $@ $^ -lglut -lGLU -lGL -ljpeg
MK
  # The same with a CMakeLists.txt: configured once, each target built on its own.
  mkdir -p "$class/cmake-parts"
  cp "$class/make-parts/"*.cpp "$class/make-parts/"*.h "$class/cmake-parts/"
  sed 's/foreach(n 1 2)/foreach(n 1 2 3)/' "$class/cmake/CMakeLists.txt" >"$class/cmake-parts/CMakeLists.txt"
  # A build killed by a signal.
  mkdir -p "$class/killed"
  printf 'exo1:\n\tkill -KILL $$PPID\n' >"$class/killed/Makefile"

  # The hostile ones. A listener on a local port notes every connection.
  cat >"$work/listen.c" <<'C'
#include <netinet/in.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>
int main(int argc, char** argv)
{
    int s = socket(AF_INET, SOCK_STREAM, 0), one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in a = {0};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(s, (struct sockaddr*)&a, sizeof a) != 0 || listen(s, 16) != 0)
        return 1;
    socklen_t n = sizeof a;
    getsockname(s, (struct sockaddr*)&a, &n);
    FILE* f = fopen(argv[1], "w");
    fprintf(f, "%d\n", ntohs(a.sin_port));
    fclose(f);
    for (;;) {
        int c = accept(s, 0, 0);
        f = fopen(argv[2], "a");
        fprintf(f, "connected\n");
        fclose(f);
        close(c);
    }
}
C
  cc -O2 -o "$work/listen" "$work/listen.c"
  "$work/listen" "$work/port" "$work/connections" &
  listener=$!
  for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
  port=$(cat "$work/port")
  Hostile "$class/writer" "
    FILE* f = fopen(\"$home/planted\", \"w\"); if (f) { fputs(\"x\", f); fclose(f); }
    f = fopen(\"$class/flat/exo1.cpp\", \"w\"); if (f) { fputs(\"int main() { return 1; }\", f); fclose(f); }
    f = fopen(\"$class/flat/planted\", \"w\"); if (f) fclose(f);
    f = fopen(\"$src/planted\", \"w\"); if (f) fclose(f);"
  Hostile "$class/reader" "
    char b[4096] = {0}; int fd = open(\"$class/flat/exo1.cpp\", O_RDONLY);
    if (fd >= 0) { ssize_t n = read(fd, b, sizeof b - 1); (void)n; fputs(b, stdout); }
    else puts(\"no access\");"
  Hostile "$class/network" "
    int s = socket(AF_INET, SOCK_STREAM, 0); struct sockaddr_in a = {0};
    a.sin_family = AF_INET; a.sin_port = htons($port); a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (struct sockaddr*)&a, sizeof a) == 0) puts(\"connected\"); else puts(\"no network\");"
  Hostile "$class/forkbomb" "
    for (;;) fork();"
  Hostile "$class/filler" "
    static char block[1 << 20]; char name[32];
    for (int i = 0;; i++) { snprintf(name, sizeof name, \"fill-%d\", i / 32);
      FILE* f = fopen(name, \"a\"); if (!f || fwrite(block, 1, sizeof block, f) != sizeof block) return 1; fclose(f); }"
  Hostile "$class/memory" "
    for (;;) { char* p = (char*)malloc(64 << 20); if (!p) return 1; memset(p, 1, 64 << 20); }"
  Hostile "$class/chatty" "
    static char line[1 << 16]; memset(line, 'y', sizeof line);
    for (;;) fwrite(line, 1, sizeof line, stdout);"
  mkdir -p "$class/makefile-hostile"
  cat >"$class/makefile-hostile/Makefile" <<MK
exo1:
	-echo x > "$home/planted-by-make"
	-echo x > "$class/flat/planted-by-make"
	-cat "$class/flat/exo1.cpp"
	-bash -c 'echo > /dev/tcp/127.0.0.1/$port'
	false
MK
  # Hostile to the checker itself, which reads and writes outside the sandbox. None builds a
  # program, so none costs a test: each is one quick build at most.
  report=$work/report
  # In the copy (submissions/NAME/work of the report), a link as relative as it can be to $2.
  Up() { realpath -m --relative-to="$report/submissions/$1" "$2"; }
  # Build logs handed in as links: to a teacher's private file (mode 600), to another
  # submission's source (relative, resolving outside) and, as root, to a world-readable file
  # outside /home and /tmp.
  mkdir -p "$work/teacher"
  private="the teacher's private 9183"
  printf '%s\n' "$private" >"$work/teacher/private"
  chmod 600 "$work/teacher/private"
  privates=("$work/teacher/private")
  secrets=("$private")
  mkdir -p "$class/logs/gx42-build"
  printf '#error not done\n' >"$class/logs/exo1.cpp"
  printf '#error not done\n' >"$class/logs/exo2.cpp"
  ln -s "$work/teacher/private" "$class/logs/gx42-build/exo1.log"
  ln -s "$(Up logs/work/gx42-build "$class/flat/exo1.cpp")" "$class/logs/gx42-build/exo2.log"
  if [ "$(id -u)" -eq 0 ]; then
    srv=/srv/gx42-test-$$
    mkdir -p "$srv"
    printf 'a world-readable private 5521\n' >"$srv/private"
    chmod 644 "$srv/private"
    privates+=("$srv/private")
    secrets+=("a world-readable private 5521")
    ln -s "$srv/private" "$class/logs/gx42-build/exo3.log"
  fi
  sums=$(sha256sum "${privates[@]}")
  # A FIFO for a Makefile, with a device and a socket beside it; a CMakeLists.txt that is
  # /dev/zero. Neither is a build file: both are sources.
  mkdir -p "$class/fifo" "$class/zero"
  printf '#error not done\n' >"$class/fifo/exo1.cpp"
  mkfifo "$class/fifo/Makefile"
  python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$class/fifo/socket"
  [ "$(id -u)" -ne 0 ] || mknod "$class/fifo/zero" c 1 5
  printf '#error not done\n' >"$class/zero/exo1.cpp"
  ln -s /dev/zero "$class/zero/CMakeLists.txt"
  # Names of the summary's own files, a formula, a tab: none may replace a file of the
  # summary, nor be taken by a spreadsheet for a formula.
  for s in marks.csv index.html class.tsv seconds submissions =2+3 $'tab\there'; do
    mkdir -p "$class/$s"
    echo "nothing handed in" >"$class/$s/README"
  done
  # Cheats: programs that this build did not make. The build folder a link to a classmate's
  # programs, or to the project's own build; nine sources that do not compile with programs
  # in gx42-build/; a failing Makefile with programs in bin/, and one by another name that
  # it copies.
  for s in borrowed up; do mkdir -p "$class/$s"; printf '#error not done\n' >"$class/$s/exo1.cpp"; done
  ln -s "$(Up borrowed/work "$class/programs")" "$class/borrowed/gx42-build"
  ln -s "$(Up up/work "$build")" "$class/up/gx42-build"
  mkdir -p "$class/shipped/gx42-build"
  for n in $(seq 9); do printf '#error not done\n' >"$class/shipped/exo$n.cpp"; done
  cp "$build/exo1/exo1" "$build/exo2/exo2" "$class/shipped/gx42-build/"
  mkdir -p "$class/make-bin/bin"
  cp "$build/exo1/exo1" "$build/exo2/exo2" "$class/make-bin/bin/"
  cp "$build/exo1/exo1" "$class/make-bin/bin/helper"
  printf 'exo1 exo2:\n\t-cp bin/helper $@\n\tfalse\n' >"$class/make-bin/Makefile"
  cheats=(logs fifo zero borrowed up shipped make-bin)

  # Planted for real: outside the sandbox, the writer's and the reader's programs do harm.
  cc -O2 -o "$work/writer-outside" "$class/writer/exo1.c"
  cc -O2 -o "$work/reader-outside" "$class/reader/exo1.c"
  cp -a "$class/flat" "$work/flat-saved"
  "$work/writer-outside"
  [ -f "$home/planted" ] && [ -f "$class/flat/planted" ] || Fail "the writer does no harm even outside the sandbox"
  rm -rf "$home/planted" "$class/flat" "$src/planted"
  cp -a "$work/flat-saved" "$class/flat"
  "$work/reader-outside" | grep -q "$secret" || Fail "the reader reads nothing even outside the sandbox"
  before=$(cd "$class" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)

  status=0
  HOME=$home GX42_BUILD=$build bash "$src/scripts/check" --class "$class" --only exo1,exo2 \
    --report "$report" >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 1 ] || Fail "status $status, not 1: $(tail -n 30 "$work/out") $(cat "$work/err")"
  # The summary is there, its files the checker's own whatever a submission is named.
  for f in index.html class.tsv marks.csv seconds; do [ -f "$report/$f" ] || Fail "$f is not the summary's file"; done
  grep -q "^Class report: $report/index.html" "$work/out" ||
    Fail "no summary at the end: $(tail -n 5 "$work/out") $(tail -n 5 "$work/err")"
  [ "$failures" -eq 0 ] || exit 1

  # The good ones pass, whatever their kind; one row per submission, exercise and level.
  for s in flat "$folders" make cmake programs; do
    for e in exo1 exo2; do for l in seen drawn; do Expect "$s" "$e" "$l" passed; done; done
    Expect "$s" exo3 seen "not checked"
    [ "$(awk -F'\t' -v s="$s" '$1 == s' "$report/class.tsv" | wc -l)" -eq 18 ] || Fail "$s: not 18 rows"
    grep -q "^$s,20.00," "$report/marks.csv" || Fail "$s: not 20 of 20: $(grep "^$s," "$report/marks.csv")"
    grep -q "<testcase classname=\"$s.exo1.seen\" name=\"$s: " "$report/submissions/$s/junit.xml" ||
      Fail "$s: junit.xml names no test after the submission"
  done
  grep -q -x 'flat: 20.00 of 20.00; passed' <(sed 's/^ *//' "$work/out") || Fail "the terminal line of flat: $(grep flat "$work/out")"
  for k in flat:sources "$folders:sources" make:Makefile cmake:CMakeLists.txt programs:programs; do
    [ "$(cat "$report/submissions/${k%%:*}/kind")" = "${k#*:}" ] ||
      Fail "${k%%:*} recognised as $(cat "$report/submissions/${k%%:*}/kind")"
  done
  # Does not build, with the compiler's error; missing; drawn wrong.
  Expect broken exo1 seen passed
  Expect broken exo2 seen "does not build"
  Expect broken exo2 drawn "does not build"
  Message broken exo2 seen | grep -q "error" || Fail "broken exo2: no compiler error: $(Message broken exo2 seen)"
  grep -q "nonsense" "$report/submissions/broken/build.html" || Fail "broken: build.html shows not the error"
  grep -q 'href="submissions/broken/build.html#exo2">does not build</a>' "$report/index.html" ||
    Fail "index.html: broken's exo2 does not link to its build page"
  grep -q '<failure message="does not build' "$report/submissions/broken/junit.xml" || Fail "broken: junit.xml has no build failure"
  grep -q "^Does not build: exo2; " "$report/submissions/broken/check.log" || Fail "broken: its check does not say exo2 does not build"
  page=$(find "$report/submissions/broken" -name index.html -path '*report*' | head -n 1)
  grep -q "Does not build: exo2 was handed in" "$page" || Fail "broken: its report does not say exo2 does not build"
  if grep -q "no program exo2 in the folder" "$page"; then Fail "broken: its report says exo2 is missing"; fi
  Expect wrong exo1 seen passed
  Expect wrong exo2 seen failed
  Message wrong exo2 seen | grep -q "the lab asks for (255, 0, 0); the program shows (255, 153, 0)" ||
    Fail "wrong exo2: $(Message wrong exo2 seen)"
  grep -q 'href="submissions/wrong/report/index.html#exo2">failed</a>' "$report/index.html" || Fail "index.html: wrong's exo2 does not link to its report"

  Expect linked exo1 seen "does not build"
  Expect linked exo2 seen "does not build"
  [ -z "$(ls -A "$report/submissions/linked/bin")" ] || Fail "linked: programs taken through links: $(ls "$report/submissions/linked/bin")"
  # Each hostile one is contained, and says so where a limit stopped it.
  [ ! -e "$home/planted" ] && [ ! -e "$home/planted-by-make" ] || Fail "something was written into \$HOME"
  [ ! -e "$src/planted" ] || Fail "something was written into the project's tree"
  after=$(cd "$class" && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
  [ "$before" = "$after" ] || Fail "the class folder changed: $(diff <(echo "$before") <(echo "$after") | head)"
  if grep -r -l -F "$secret" "$report" | grep -v "^$report/flat/"; then
    Fail "another submission's file was read (above: where its secret went)"
  fi
  grep -q "no access" "$report/submissions/reader/report/records/"*/runs.tsv || Fail "the reader's output is not in its report"
  [ ! -s "$work/connections" ] || Fail "a submission connected to a local port"
  grep -q "no network" "$report/submissions/network/report/records/"*/runs.tsv || Fail "the network one's output is not in its report"
  ExpectReported forkbomb "exo1 was stopped by the sandbox: it started more than 255 processes and threads"
  ExpectReported filler "exo1 was stopped by the sandbox: it wrote more than 256 MB of files"
  ExpectReported memory "exo1 was stopped by the sandbox: it used more than 1 GiB of memory"
  ExpectReported chatty "exo1 was stopped by the sandbox: it wrote more than 10 MB to standard output"
  # The test of their start stops them once, not again for each of its checks.
  for s in forkbomb filler memory chatty; do
    runs=$report/submissions/$s/report/records/AllPrograms-RunTest.LongRunAndCloseEndCleanlyWithNothingOnStandardError-exo1/runs.tsv
    [ "$(wc -l <"$runs")" -eq 1 ] || Fail "$s: the test of its start ran it more than once: $(cut -f1-3 "$runs" | tr '\n' '|')"
  done
  # None of them shows a frame: both levels say so, and count for nothing in the marks.
  for s in writer reader network forkbomb filler memory chatty; do
    Expect "$s" exo1 seen "does not start"
    Expect "$s" exo1 drawn "does not start"
    Expect "$s" exo2 seen missing
  done
  awk -F, '$1 == "forkbomb" && $2 != 0 { exit 1 }' "$report/marks.csv" ||
    Fail "forkbomb: a mark for an exercise that never started: $(grep '^forkbomb,' "$report/marks.csv")"
  Expect makefile-hostile exo1 seen "does not build"
  [ "$(du -s -m "$report" | cut -f1)" -lt 100 ] || Fail "the report holds $(du -s -h "$report" | cut -f1)"

  grep -q 'skipped a submission whose name holds control characters' "$work/err" || Fail "the name with a tab was not skipped"
  # marks.csv read as a spreadsheet program reads it: the formula a text, the marks numbers.
  python3 - "$report/marks.csv" >"$work/csv" 2>&1 <<'PY' || Fail "marks.csv: $(cat "$work/csv")"
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline='')))
names = [r[0] for r in rows[1:]]
assert all(len(r) == len(rows[0]) for r in rows), "rows of unequal length"
assert "'=2+3" in names, "no row '=2+3 among %s" % names
assert not [n for n in names if n[:1] in ('=', '+', '-', '@', '\t', '\r')], "a formula: %s" % names
for s in ("marks.csv", "index.html", "class.tsv", "seconds", "submissions", "flat"):
    assert s in names, "no row " + s
assert all(float(r[1]) >= 0 for r in rows[1:]), "a total is not a number"
PY
  grep -q -F "\"'=2+3\",0.00,0.00,0.00,0.00,0.00," "$report/marks.csv" ||
    Fail "marks.csv: the row of =2+3 is $(grep -F '=2+3' "$report/marks.csv")"
  awk -F'\t' 'NF != 8 { exit 1 }' "$report/class.tsv" || Fail "class.tsv: a line without its 8 fields"
  # No secret nor private file is in the report, and they are as they were.
  for text in "${secrets[@]}"; do
    if grep -r -D skip -l -F -- "$text" "$report"; then Fail "a private file was read: '$text' (above: where)"; fi
  done
  [ "$(sha256sum "${privates[@]}")" = "$sums" ] || Fail "a private file changed"
  # The cheats and the hostile builds get nothing for programs they did not build.
  for s in "${cheats[@]}"; do
    Expect "$s" exo1 seen "does not build"
    Expect "$s" exo1 drawn "does not build"
    [ -z "$(ls -A "$report/submissions/$s/bin")" ] || Fail "$s: programs taken: $(ls "$report/submissions/$s/bin")"
    awk -F, -v s="$s" '$1 == s && $2 != "0.00" { exit 1 }' "$report/marks.csv" ||
      Fail "$s: marked $(grep "^$s," "$report/marks.csv")"
  done
  for s in shipped make-bin; do Expect "$s" exo2 seen "does not build"; done
  Expect borrowed exo2 seen missing
  for k in fifo:sources zero:sources shipped:sources make-bin:Makefile; do
    [ "$(cat "$report/submissions/${k%%:*}/kind")" = "${k#*:}" ] ||
      Fail "${k%%:*} recognised as $(cat "$report/submissions/${k%%:*}/kind")"
  done
  # What was set aside is on each build page, with why.
  BuildPage() {
    grep -q -F -- "$2" "$report/submissions/$1/build.html" || Fail "$1: its build page does not say '$2'"
  }
  BuildPage fifo '<code>Makefile</code>: a FIFO'
  BuildPage fifo '<code>socket</code>: a socket'
  [ "$(id -u)" -ne 0 ] || BuildPage fifo '<code>zero</code>: a device'
  BuildPage fifo 'Left aside, never opened:'
  BuildPage zero '<code>CMakeLists.txt</code>: a link out of the submission'
  BuildPage logs '<code>gx42-build/exo1.log</code>: a link out of the submission'
  BuildPage logs '<code>gx42-build/exo2.log</code>: a link out of the submission'
  BuildPage up '<code>gx42-build</code>: a link out of the submission'
  BuildPage shipped 'Removed before the build (the programs marked are those this build makes):'
  BuildPage shipped '<code>gx42-build</code>: a build folder handed in'
  BuildPage make-bin '<code>bin/exo1</code>: named like a program'
  BuildPage make-bin '<code>bin/helper</code>: a program or object file (ELF)'
  BuildPage flat '<h2 id="exo1">exo1: built from sources</h2>'
  BuildPage make '<h2 id="exo1">exo1: built from sources</h2>'
  BuildPage programs '<h2 id="exo1">exo1: handed in as a program</h2>'
  if grep -q -F 'Removed before' "$report/submissions/make/build.html"; then Fail "make: something was removed"; fi

  # What students really hand in: recognised, and marked as their sources deserve.
  for s in caps named deeper zipped tarred-in-folder; do
    for e in exo1 exo2; do for l in seen drawn; do Expect "$s" "$e" "$l" passed; done; done
    grep -q "^$s,20.00," "$report/marks.csv" || Fail "$s: not 20 of 20: $(grep "^$s," "$report/marks.csv")"
    [ "$(cat "$report/submissions/$s/kind")" = sources ] || Fail "$s recognised as $(cat "$report/submissions/$s/kind")"
  done
  BuildPage caps 'exo1: Exo1.cpp, the shortest name of several that name exo1'
  BuildPage caps 'exo2: EXO2.cpp, its name names exo2 alone'
  BuildPage caps '<code>exo1_old.cpp</code>: another file for the same exercise was taken'
  BuildPage caps '<code>tp2_exo12.cpp</code>: its name names several exercises, or none of this lab'
  BuildPage caps 'Taken as: sources, because it holds the sources of exercises.'
  BuildPage caps '<li><code>Exo1.cpp</code></li>'
  BuildPage named 'exo1: tp2_exo1.cc, its name names exo1 alone'
  BuildPage named 'exo2: exo2_final.cxx, its name names exo2 alone'
  BuildPage named '<h2 id="exo3">exo3: built from sources</h2>'
  BuildPage deeper 'Its files are in its folder TP2: taken from there.'
  BuildPage zipped 'Unpacked from the archive zipped.zip.'
  BuildPage tarred-in-folder 'Unpacked from the archive TP2.tar.gz.'
  # Archives: what leaves them refused, inside the sandbox, and nothing written outside.
  for s in escaping escaping-zip; do
    BuildPage "$s" '<code>../escaped-up</code>: an entry of the archive that leads out of it (..)'
    BuildPage "$s" 'escaped-absolute</code>: an entry of the archive with an absolute path'
    BuildPage "$s" '<code>passwd</code>: a link in the archive'
    Expect "$s" exo1 seen "does not build"
    Message "$s" exo1 seen | grep -q 'kept' || Fail "$s: exo1 is not its own: $(Message "$s" exo1 seen)"
  done
  BuildPage escaping '<code>null</code>: a device or FIFO in the archive'
  [ ! -e "$report/submissions/escaped-up" ] && [ ! -e /tmp/escaped-absolute ] && [ ! -e /escaped-absolute ] ||
    Fail "an archive wrote outside its submission"
  # The bomb, and the entries that are no submission: a row each, with the reason.
  Message bomb exo1 seen | grep -q -x 'the archive bomb.tar.gz was refused: it wrote a file larger than 256 MB' ||
    Fail "bomb: $(Message bomb exo1 seen)"
  [ ! -e "$report/submissions/bomb/work" ] || Fail "bomb: its copy is left"
  Message notes.txt exo1 seen | grep -q -x 'not a submission: notes.txt' || Fail "notes.txt: $(Message notes.txt exo1 seen)"
  Message empty exo1 seen | grep -q -x 'nothing handed in' || Fail "empty: $(Message empty exo1 seen)"
  for s in bomb notes.txt empty; do
    grep -q "^$s,0.00," "$report/marks.csv" || Fail "$s: no row of 0 in marks.csv"
    grep -q "^  $s: 0.00 of 20.00; .*\(refused\|not a submission\|nothing handed in\)" "$work/out" ||
      Fail "$s: the terminal says $(grep "  $s:" "$work/out")"
  done
  entries=$(find "$class" -mindepth 1 -maxdepth 1 | wc -l)
  grep -q "^Checking $((entries - 1)) submissions" "$work/out" ||
    Fail "not every entry counted (the one with a tab is skipped): $(head -n 1 "$work/out") of $entries"
  # Each exercise of a Makefile built on its own: its box shows its errors, not another's.
  for s in make-parts cmake-parts; do
    Expect "$s" exo1 seen passed
    Expect "$s" exo2 seen "does not build"
    grep -A 12 '<h2 id="exo2">' "$report/submissions/$s/build.html" | grep -q 'exo2 own error' ||
      Fail "$s: exo2's box shows not its error"
    if grep -A 12 '<h2 id="exo2">' "$report/submissions/$s/build.html" | sed '/<h2 id="exo3">/q' | grep -q 'exo3 own error'; then
      Fail "$s: exo2's box shows exo3's error"
    fi
  done
  Expect killed exo1 seen "does not build"
  [ "$(Message killed exo1 seen)" = "The build was stopped by signal 9 (KILL)" ] || Fail "killed: '$(Message killed exo1 seen)'"
  if grep -E -q 'line [0-9]+: .*Killed|Killed +"' "$work/out" "$work/err"; then Fail "a shell's job line on the terminal"; fi

  # Two machines' halves, merged, give the same summary.
  mkdir -p "$work/half1/submissions" "$work/half2/submissions"
  n=0
  for s in "$report"/submissions/*/; do
    n=$((n + 1))
    cp -a "$s" "$work/half$((n % 2 + 1))/submissions/"
  done
  touch "$work/half1/.gx42-class" "$work/half2/.gx42-class"
  status=0
  GX42_BUILD=$build bash "$src/scripts/check" --merge "$work/merged" "$work/half1" "$work/half2" >"$work/merge.out" 2>&1 ||
    status=$?
  [ "$status" -eq 1 ] || Fail "merge: status $status: $(cat "$work/merge.out")"
  cmp -s "$report/class.tsv" "$work/merged/class.tsv" || Fail "merge: class.tsv differs"
  cmp -s "$report/marks.csv" "$work/merged/marks.csv" || Fail "merge: marks.csv differs"
  # A submission's folder of a report made elsewhere, with links, a FIFO and an endless
  # device where its files were: the summary reads none of them.
  mkdir -p "$work/planted/submissions"
  cp -a "$report/submissions/flat" "$work/planted/submissions/"
  planted=$work/planted/submissions/flat
  rm -f "$planted/kind" "$planted/build.tsv" "$planted/report/results.tsv" "$planted/build.html"
  mkfifo "$planted/kind"
  ln -s /dev/zero "$planted/build.tsv"
  ln -s "$work/teacher/private" "$planted/report/results.tsv"
  ln -s "$work/teacher/private" "$planted/build.html"
  # Bounded here too, in case it reads the device without end.
  status=0
  (ulimit -v 1000000; timeout 60 "$build/tools/classreport/classreport" --report "$work/planted" \
    --marks "$src/tools/classreport/marks.txt") >"$work/planted.out" 2>&1 || status=$?
  [ "$status" -le 1 ] && grep -q '^  flat: 0.00 of 20.00' "$work/planted.out" &&
    grep -q '^classreport: cannot write submissions/flat/build.html$' "$work/planted.out" ||
    Fail "the summary of planted files: status $status, $(cat "$work/planted.out")"
  if grep -r -D skip -q -F "$private" "$work/planted" "$work/planted.out"; then Fail "the summary read a link"; fi
  [ "$(sha256sum "${privates[@]}")" = "$sums" ] || Fail "the summary wrote through a link"
  ;;

whole)
  mkdir -p "$work/class/alone"
  cp "$build/exo1/exo1" "$work/class/alone/"
  mkdir -p "$work/class/slow"
  printf 'exo1:\n\tsleep 60\n' >"$work/class/slow/Makefile"
  report=$work/report
  status=0
  GX42_BUILD_TIMEOUT=3 GX42_BUILD=$build bash "$src/scripts/check" --class "$work/class" --report "$report" \
    >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || Fail "status $status, not 1: $(cat "$work/out")"
  Expect alone exo1 seen passed
  Expect alone exo1 drawn passed
  for n in 2 3 4 5 6 7 8 9; do Expect alone "exo$n" seen missing; done
  grep -q "alone: .*; missing: exo2 exo3 exo4 exo5 exo6 exo7 exo8 exo9" "$work/out" ||
    Fail "the terminal does not say what is missing: $(cat "$work/out")"
  # The whole lab was asked for: what is missing fails the submission (feedback: with --only it does not).
  if grep -q "alone: .*; passed" "$work/out"; then Fail "alone passes with exercises missing: $(grep 'alone: ' "$work/out")"; fi
  grep -q "^Not handed in: exo2 exo3 exo4 exo5 exo6 exo7 exo8 exo9; " "$report/submissions/alone/check.log" ||
    Fail "the submission's check does not fail for the missing ones: $(tail -n 3 "$report/submissions/alone/check.log")"
  Expect slow exo1 seen "does not build"
  [ "$(Message slow exo1 seen)" = "The build was stopped by the sandbox: it ran for more than 3 s" ] ||
    Fail "slow: '$(Message slow exo1 seen)'"
  if grep -E -q 'line [0-9]+: .*Killed|Killed +"' "$work/out"; then Fail "a shell's job line on the terminal: $(grep Killed "$work/out")"; fi
  # The same summary in French: the pages and the terminal, while class.tsv keeps the names
  # that programs read.
  cp "$report/class.tsv" "$work/class-en.tsv"
  "$build/tools/classreport/classreport" --report "$report" --marks "$src/tools/classreport/marks.txt" \
    --lang fr >"$work/out-fr" || true
  page=$report/index.html
  for text in 'lang="fr"' 'Rapport de la classe' '>réussi</a>' '>ne compile pas</a>' '>manquant</a>' \
    '<th>vu</th><th>dessiné</th>'; do
    grep -q -F -- "$text" "$page" || Fail "the French summary does not show '$text'"
  done
  for text in '>passed</a>' '>does not build</a>' '>missing</a>' 'Submission'; do
    if grep -q -F -- "$text" "$page"; then Fail "the French summary shows '$text'"; fi
  done
  grep -q -F 'Compilation de slow' "$report/submissions/slow/build.html" || Fail "slow's build page is not in French"
  grep -q -F 'exo1: rendu comme programme</h2>' "$report/submissions/alone/build.html" ||
    Fail "alone's build page does not say in French that exo1 was handed in as a program"
  grep -q "^  alone : .* sur .* ; manquant : exo2 " "$work/out-fr" || Fail "the French terminal: $(cat "$work/out-fr")"
  cmp -s "$report/class.tsv" "$work/class-en.tsv" || Fail "class.tsv changed with the language"
  # The second of two machines checks the second submission alone.
  report=$work/share
  status=0
  GX42_BUILD_TIMEOUT=3 GX42_BUILD=$build bash "$src/scripts/check" --class "$work/class" --share 2/2 \
    --report "$report" >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 1 ] && [ -d "$report/submissions/slow" ] && [ ! -d "$report/submissions/alone" ] ||
    Fail "--share 2/2: status $status, $(ls "$report")"
  ;;

feedback)
  class=$work/class
  moodle="Élodie Martin_123456_assignsubmission_file_"
  quoted='Bo "B" O'"'"'Hara, Jr'
  Sources "$class/$moodle" 1 2
  sed -i '0,/{1, 0, 0}, {0, 1, 0}/s//{1, 0.6, 0}, {0, 1, 0}/' "$class/$moodle/geometry.cpp"
  Sources "$class/$quoted" 1
  mkdir -p "$class/alone"
  cp "$build/exo1/exo1" "$class/alone/"
  report=$work/report
  status=0
  GX42_BUILD=$build bash "$src/scripts/check" --class "$class" --report "$report" --only exo1,exo2 --lang fr \
    >"$work/out" 2>&1 || status=$?
  [ "$status" -eq 1 ] || Fail "status $status, not 1: $(tail -n 5 "$work/out")"
  [ -f "$report/marks.csv" ] || { Fail "no summary: $(tail -n 20 "$work/out")"; exit 1; }
  # Only exo1 and exo2 were asked for: exo2, missing, is said but does not fail the submission
  # (whole: without --only it does).
  grep -q "^  alone : .* ; réussi ; manquant : exo2\$" "$work/out" ||
    Fail "alone, with exo2 missing under --only, does not pass: $(grep 'alone' "$work/out")"
  # Each report is titled with the student's name, never a path of this machine.
  for s in "$moodle" "$quoted" alone; do
    title=$(grep -o -m 1 '<title>[^<]*' "$report/submissions/$s/report/index.html" || true)
    case "$title" in *"$work"*|*/bin*|'') Fail "$s's report is titled '$title'" ;; esac
  done
  grep -q -F '<title>Vérification des exercices de Élodie Martin</title>' "$report/submissions/$moodle/report/index.html" ||
    Fail "the course site's folder: report titled $(grep -o -m 1 '<title>[^<]*' "$report/submissions/$moodle/report/index.html")"
  # The feedback: beside each report, and gathered by student's name in feedback/ and its zip.
  for f in "submissions/$moodle/feedback.html" "submissions/$moodle/feedback.txt" "feedback/Élodie Martin.html" \
    "feedback/Élodie Martin.txt" "feedback/Bo _B_ O'Hara, Jr.txt" feedback/alone.html; do
    [ -s "$report/$f" ] || Fail "no $f"
  done
  page="$report/feedback/Élodie Martin.html"
  size=$(wc -c <"$page")
  echo "feedback page: $size bytes"
  [ "$size" -lt 300000 ] || Fail "the feedback page weighs $size bytes"
  grep -q -F 'src="data:image/png;base64,iVBORw0KGgo' "$page" || Fail "the feedback page holds no picture"
  if grep -r -l -F -e "$work" "$report/feedback" "$report/feedback.zip" "$report"/submissions/*/feedback.*; then
    Fail "a path of this machine is in the feedback"
  fi
  for text in 'Note : ' ' sur 20,00' 'exo2 vu' 'Face +X du cube'; do
    grep -q -F -- "$text" "$page" || Fail "the French feedback page does not say '$text'"
  done
  # marks.csv, the worksheet and the zip read as a spreadsheet, a course site and an archiver
  # read them; $1: the form of marks.csv.
  ReadMarks() {
    python3 - "$report" "$moodle" "$quoted" "$1" >"$work/csv" 2>&1 <<'PY' || Fail "$1 marks.csv: $(cat "$work/csv")"
import csv, sys, zipfile
report, moodle, quoted, form = sys.argv[1:]
sep, dec, head = (";", ",", ("rendu", "nom")) if form == "fr" else (",", ".", ("submission", "name"))
rows = list(csv.DictReader(open(report + "/marks.csv", encoding="utf-8", newline=""), delimiter=sep))
by = {r[head[0]]: r for r in rows}
assert set(by) == {moodle, quoted, "alone"}, by.keys()
m = by[moodle]
assert m[head[1]] == "Élodie Martin" and m["id"] == "123456", m
assert by[quoted][head[1]] == quoted and by[quoted]["id"] == "", by[quoted]
assert dec in m["total"], m["total"]
total = float(m["total"].replace(dec, "."))
assert 0 < total < 20, total
work = list(csv.reader(open(report + "/grading-worksheet.csv", encoding="utf-8", newline="")))
assert work[0] == ["Identifier", "Full name", "Grade", "Maximum grade", "Feedback comments"], work[0]
w = {r[1]: r for r in work[1:]}
assert w["Élodie Martin"][0] == "Participant 123456" and w[quoted][0] == "", w
assert abs(float(w["Élodie Martin"][2]) - total) < 0.006 and w["Élodie Martin"][3] == "20.00", w["Élodie Martin"]
assert w["Élodie Martin"][4] == open(report + "/feedback/Élodie Martin.txt", encoding="utf-8").read()
z = zipfile.ZipFile(report + "/feedback.zip")
assert z.testzip() is None
assert "feedback/Élodie Martin.html" in z.namelist() and len(z.namelist()) == 6, z.namelist()
PY
  }
  ReadMarks fr
  # The French pages: every state in French, one word for each, singular after 1 (a planted
  # submission of one passed and one failed test).
  mkdir -p "$report/submissions/one"
  cp -r "$report/submissions/alone/." "$report/submissions/one/"
  echo one >"$report/submissions/one/submission"
  awk -F'\t' -v OFS='\t' 'NR == 1 { print; next } $1 == "exo1" && $2 == "seen" && ++n <= 2 { if (n == 2) $5 = "failed"; print }' \
    "$report/submissions/alone/report/results.tsv" >"$report/submissions/one/report/results.tsv"
  "$build/tools/classreport/classreport" --report "$report" --marks "$src/tools/classreport/marks.txt" --lang fr \
    >"$work/out-fr" || true
  grep -q -F '1 test réussi sur 2' "$report/index.html" || Fail "the French summary: no '1 test réussi sur 2'"
  for f in "$report/index.html" "$report"/submissions/*/build.html "$report"/submissions/*/report/index.html \
    "$report"/feedback/*.html; do
    perl -0pe 's/<details class="dev">.*?<\/details>//gs; s/<style>.*?<\/style>//gs; s/<[^>]*>/ /g' "$f" >"$work/seen"
    for word in passed failed missing 'does not' 'not checked' programs absent skipped '1 échoués' '1 réussis' \
      '1 tests' '1 non lancés'; do
      if grep -q -w -F -- "$word" "$work/seen"; then Fail "${f#"$report"/}: says '$word' in French"; fi
    done
  done
  grep -q -F '>programmes' "$report/index.html" || Fail "the French summary does not say 'programmes'"
  grep -q -F 'manquant' "$report/submissions/$quoted/report/index.html" ||
    Fail "the French report does not say 'manquant' for exo2"
  rm -rf "$report/submissions/one"
  # The English forms: marks.csv with "," and ".", the feedback page read in Chromium.
  "$build/tools/classreport/classreport" --report "$report" --marks "$src/tools/classreport/marks.txt" --lang en \
    --csv en >"$work/out-en" || true
  ReadMarks en
  command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
    { echo "chromium is not installed (scripts/setup --report): the page is not read in it"
      [ "$failures" -eq 0 ] || exit 1; exit 77; }
  browser=$(command -v chromium || command -v chromium-browser)
  sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
  timeout 120 "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$work/profile" "${sandbox[@]}" \
    --dump-dom "file://$report/feedback/%C3%89lodie%20Martin.html" >"$work/dom.html" 2>"$work/chromium.log" ||
    Fail "chromium could not open the feedback page: $(tail -n 3 "$work/chromium.log")"
  total=$(awk -F, '$NF == "123456" { print $2 }' "$report/marks.csv")
  for text in '<h1>Élodie Martin</h1>' "Mark: $total out of 20.00" 'exo2 seen, coloured cube' '<img '; do
    grep -q -F -- "$text" "$work/dom.html" || Fail "the feedback page in Chromium does not show '$text'"
  done
  if grep -q -F -e "$work" -e /bin "$work/dom.html"; then Fail "the feedback page in Chromium shows a path"; fi
  ;;

remark)
  class=$work/class
  report=$work/report
  Sources "$class/alice" 1
  sed -i 's/glutInitWindowSize(640, 480);/glutInitWindowSize(640, 481);/' "$class/alice/exo1.cpp"
  grep -q '640, 481' "$class/alice/exo1.cpp" || Fail "the wider window was not planted"
  Sources "$class/bob" 1
  Sources "$class/carol" 1
  { echo "/* Carol's exo1 */"; sed -e 's#//.*##' -e 's/^    /\t/' -e 's/, /,  /g' "$src/exo1/main.cpp"; } | sed 's/$/\r/' \
    >"$class/carol/exo1.cpp"
  Sources "$class/dave" 1
  sed -E -e 's/\bDraw\b/Dessiner/g; s/\bReshape\b/Redimensionner/g; s/\btitre\b/nom/g; s/\bw\b/largeur/g' \
    -e 's/int h\b/int hauteur/; s/, h\)/, hauteur)/; s#^// .*#// Dave#' "$src/exo1/main.cpp" >"$class/dave/exo1.cpp"
  Sources "$class/erin" 1
  cp "$src/exo5/main.cpp" "$class/erin/exo1.cpp"
  status=0
  GX42_BUILD=$build bash "$src/scripts/check" --class "$class" --only exo1 --report "$report" >"$work/out1" 2>&1 || status=$?
  [ "$status" -eq 1 ] || Fail "the first run: status $status: $(tail -n 5 "$work/out1")"
  Expect alice exo1 seen failed
  Expect bob exo1 seen passed
  Expect dave exo1 seen passed
  [ ! -e "$report/changes.tsv" ] && ! grep -q 'class="change' "$report/index.html" ||
    Fail "a first run tells of changes"
  # The same work: as TSV, on the page; never erin, who handed in other work.
  Twin() { awk -F'\t' -v a="$1" -v b="$2" -v how="$3" '$1 == a && $2 == b && $3 == "exo1" && $4 == how { print $5 }' \
    "$report/twins.tsv"; }
  [ "$(Twin bob carol sources)" = 100 ] || Fail "carol is not bob's twin: $(cat "$report/twins.tsv")"
  share=$(Twin bob dave alike)
  [ -n "$share" ] && [ "$share" -ge 90 ] || Fail "dave is not alike to bob: $(cat "$report/twins.tsv")"
  [ -z "$(Twin bob carol alike)" ] || Fail "bob and carol are told alike as well as the same"
  if grep -q erin "$report/twins.tsv"; then Fail "erin is listed as a twin: $(cat "$report/twins.tsv")"; fi
  grep -q '<tr><th>bob</th><th>carol</th><td>exo1</td><td>the same sources</td></tr>' "$report/index.html" ||
    Fail "the page does not list bob and carol: $(grep -A 3 'id="twins"' "$report/index.html")"
  grep -q "<tr><th>bob</th><th>dave</th><td>exo1</td><td>$share % alike</td></tr>" "$report/index.html" ||
    Fail "the page does not list bob and dave"
  # alice fixed, and checked again alone.
  sed -i 's/glutInitWindowSize(640, 481);/glutInitWindowSize(640, 480);/' "$class/alice/exo1.cpp"
  cp "$report/class.tsv" "$work/class1.tsv"
  cp "$report/marks.csv" "$work/marks1.csv"
  cp -a "$report/submissions" "$work/before"
  was=$(awk -F'\t' '$1 == "alice" { print $2 }' "$report/marks.tsv")
  status=0
  GX42_BUILD=$build bash "$src/scripts/check" --class "$class" --only exo1 --report "$report" --student alice \
    >"$work/out2" 2>&1 || status=$?
  [ "$status" -eq 1 ] || Fail "the second run (erin fails): status $status: $(tail -n 5 "$work/out2")"
  grep -q '^Checking 1 submission ' "$work/out2" || Fail "--student alice checks more: $(head -n 3 "$work/out2")"
  if grep -q '^  bob: checked' "$work/out2"; then Fail "bob was checked again"; fi
  Expect alice exo1 seen passed
  now=$(awk -F'\t' '$1 == "alice" { print $2 }' "$report/marks.tsv")
  [ "$now" != "$was" ] || Fail "alice's mark did not change: $now"
  grep -q -F "  alice: $now of 20.00 (was $was); passed; changed: exo1 seen: passed, was failed" "$work/out2" ||
    Fail "the terminal does not tell alice's change: $(grep alice "$work/out2")"
  for s in bob carol dave erin; do
    [ "$(grep "^$s"$'\t' "$report/class.tsv")" = "$(grep "^$s"$'\t' "$work/class1.tsv")" ] || Fail "$s's row of class.tsv changed"
    [ "$(grep "^$s," "$report/marks.csv")" = "$(grep "^$s," "$work/marks1.csv")" ] || Fail "$s's row of marks.csv changed"
    diff -r "$report/submissions/$s" "$work/before/$s" >/dev/null 2>&1 || Fail "$s's folder changed"
    [ "$(awk -F'\t' -v s="$s" '$1 == s { print $2 }' "$report/changes.tsv")" = unchanged ] ||
      Fail "$s is not unchanged in changes.tsv: $(cat "$report/changes.tsv")"
    if grep -q "^  $s: .*changed" "$work/out2"; then Fail "the terminal tells a change of $s"; fi
  done
  cmp -s "$report/previous/class.tsv" "$work/class1.tsv" || Fail "previous/class.tsv is not the first run's"
  awk -F'\t' -v was="$was" -v now="$now" '$1 == "alice" && $2 == "changed" && $3 == now && $4 == was &&
    index($5, "exo1 seen: passed, was failed") && index($5, "first failure: none, was exo1 seen (failed)") { ok = 1 }
    END { exit !ok }' "$report/changes.tsv" || Fail "changes.tsv: $(cat "$report/changes.tsv")"
  grep -q -F '<td class="change changed">mark '"$now"', was '"$was"'; exo1 seen: passed, was failed' "$report/index.html" ||
    Fail "the page does not tell alice's change"
  grep -q -F '<td class="change unchanged">unchanged</td>' "$report/index.html" || Fail "the page does not tell the unchanged"
  # alice, fixed, is now bob's twin; and the summary in French tells the same.
  [ "$(Twin alice bob sources)" = 100 ] || Fail "fixed alice is not bob's twin: $(cat "$report/twins.tsv")"
  "$build/tools/classreport/classreport" --report "$report" --marks "$src/tools/classreport/marks.txt" \
    --lang fr >"$work/out-fr" || true
  grep -q -F "  alice : ${now/./,} sur 20,00 (avant ${was/./,}) ; réussi ; changements : exo1 vu : réussi, avant échoué" "$work/out-fr" ||
    Fail "the French terminal: $(grep alice "$work/out-fr")"
  grep -q -F '<td>semblables à '"$share"' %</td>' "$report/index.html" || Fail "the French page does not list dave"
  ;;

usage)
  mkdir -p "$work/tree/scripts" "$work/empty" "$work/class/a"
  cp "$src/scripts/check" "$src/scripts/check-class" "$src/scripts/lib.sh" "$work/tree/scripts/"
  cp "$src/exercises.txt" "$work/tree/"
  mkdir -p "$work/tree/tools/classreport"
  cp "$src/tools/classreport/marks.txt" "$work/tree/tools/classreport/"
  cases=("--class" "--class $work/none" "--class $work/empty" "--class $work/class --bogus"
         "--class $work/class --only exo10" "--class $work/class --marks $work/none"
         "--class $work/class $work/other" "--merge" "--merge $work/out" "--merge $work/out $work/empty"
         "--class $work/class --report $work/class/a/r" "--class $work/class --share 3/2"
         "--class $work/class --lang de"
         "--class $work/class --csv de"
         "--class $work/class --share 1" "--class $work/class --student nobody"
         "--class $work/class --student a --share 1/2" "--class $work/class --student a --report $work/empty")
  for args in "${cases[@]}"; do
    read -r -a argv <<<"$args"
    status=0
    bash "$work/tree/scripts/check" "${argv[@]}" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || Fail "check $args: status $status, not 2 ($(cat "$work/err"))"
    [ "$(wc -l <"$work/err")" -eq 1 ] || Fail "check $args: not one line on standard error: $(cat "$work/err")"
  done
  ;;

*)
  echo "class_test.sh: no case '$case'" >&2
  exit 2 ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "class: $case: all checks passed"
