# Sourced by every script of scripts/ (and the shell tests): the top of the tree, the list of
# exercises, building, a private X server and usage errors, so that each is done one way.
#   source "$(dirname -- "${BASH_SOURCE[0]}")/lib.sh"
# A script may set `usage_hint` (e.g. "see scripts/run --help") before calling UsageError.

# The top of the tree, wherever the script was started from and whatever CDPATH holds.
top=$(CDPATH='' cd -- "$(dirname -- "${BASH_SOURCE[0]}")/.." && pwd)

# The exercises in order, from exercises.txt: their names, and the words after each name.
exercises=()
declare -A exercise_features=()
while read -r name features; do
  case "$name" in ''|'#'*) continue ;; esac
  exercises+=("$name")
  exercise_features[$name]=" $features "
done <"$top/exercises.txt"

# The exercises that have a feature ("input", "light", "jpeg"...), one a line.
ExercisesWith() {
  local e
  for e in "${exercises[@]}"; do
    case "${exercise_features[$e]}" in *" $1 "*) echo "$e" ;; esac
  done
}

# True when $1 names an exercise.
IsExercise() {
  [ -n "${1:-}" ] && [ -n "${exercise_features[$1]+set}" ]
}

# "exo1 ... exo9", for messages.
ExerciseRange() {
  echo "${exercises[0]} ... ${exercises[${#exercises[@]}-1]}"
}

# The script's name for its messages.
script="scripts/${0##*/}"

# A usage error: one line on standard error, status 2.
UsageError() {
  echo "$script: $1${usage_hint:+; $usage_hint}" >&2
  exit 2
}

# Say ID [NAME=VALUE...]: a line of the checker's own, from its table of messages, in $lang
# (en or fr; unset: the locale's), through the checkreport of the build folder $build.
Say() {
  "$build/tools/checkreport/checkreport" ${lang:+--lang "$lang"} --say "$@"
}

# How many jobs a build runs at once: CMAKE_BUILD_PARALLEL_LEVEL, or one per core.
Jobs() {
  echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# Generator DIR: the CMake options that choose the generator of build folder DIR: Ninja for a
# folder not configured yet, where Ninja is installed, CMAKE_GENERATOR names no other and Ninja
# can follow the folder's headers (NinjaPath); none otherwise (a folder keeps the generator it
# was made with). A build with nothing to do then takes 0.07 s, against 1.1 s with Make, which
# has each of the suite's hundred targets check its dependencies: before every check and every
# run of the tests.
Generator() {
  local dir=$1
  [ "${dir#/}" != "$dir" ] || dir=$PWD/$dir
  [ -f "$1/CMakeCache.txt" ] || [ -n "${CMAKE_GENERATOR:-}" ] || ! command -v ninja >/dev/null ||
    ! NinjaPath "$top" || ! NinjaPath "$dir" || echo "-G Ninja"
}

# NinjaPath PATH: whether Ninja reads PATH back whole from the compiler's lists of the headers
# an object depends on. Ninja 1.11 reads letters, digits, spaces, the bytes past ASCII and
# +,/_:.~(){}%=@![]-#$, and cuts a path at any other character (a quote, &, *, ?...): it then
# takes every object for out of date, and each build in such a folder (a clone in
# /home/o'brien/) compiles again all that it builds, where Make builds nothing.
NinjaPath() {
  local LC_ALL=C rest
  rest=${1//[A-Za-z0-9 +,\/_:.~(){\}%=@!\[\]#\$-]/}
  [[ $rest != *[$'\x01'-$'\x7f']* ]]
}

# BuildSuite BUILD LOG TARGET JOBS: configures build folder BUILD with the suite's tests unless
# it is already (Configured) and builds TARGET with JOBS jobs, under BUILD's lock, CMake's
# output added to LOG. Fails with the log's end and a line naming what failed.
BuildSuite() {
  local build=$1 log=$2 target=$3 jobs=$4 status=0
  LockBuild "$build" || return 1
  # shellcheck disable=SC2046  # Generator's words are options
  if ! Configured "$build" -DGX42_TESTS=ON &&
    ! cmake -S "$top" -B "$build" $(Generator "$build") -DGX42_TESTS=ON >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "$script: CMake could not configure $build" >&2
    status=1
  elif ! cmake --build "$build" -j "$jobs" --target "$target" >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "$script: the build failed; see $log" >&2
    status=1
  fi
  UnlockBuild
  return "$status"
}

# Configured DIR [CMAKE-OPTION...]: true when DIR is a build folder of this tree, generated,
# whose cache already holds each option, every one of the form -DNAME=VALUE or
# -DNAME:TYPE=VALUE, and notes no package as not found that dpkg may have installed since it
# was last configured (scripts/setup --docs installs Google Benchmark, which most machines lack
# for good). Configuring it again would change nothing that `cmake --build` does not do itself
# (it configures again when a CMake file of the tree has changed), and costs 1.3 s.
Configured() {
  local dir=$1 option name value
  shift
  [ -f "$dir/CMakeCache.txt" ] && { [ -f "$dir/build.ninja" ] || [ -f "$dir/Makefile" ]; } || return 1
  grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$top" "$dir/CMakeCache.txt" || return 1
  # CMake touches cmake.check_cache at each configure, and rewrites the cache only when it changes.
  if [ /var/lib/dpkg/status -nt "$dir/CMakeFiles/cmake.check_cache" ]; then
    awk '/^\/\/The directory containing a CMake configuration file for / { package = 1; next }
         package && /-NOTFOUND$/ { missing = 1 } { package = 0 } END { exit missing }' "$dir/CMakeCache.txt" ||
      return 1
  fi
  for option in "$@"; do
    [[ $option =~ ^-D([A-Za-z_][A-Za-z0-9_]*)(:[A-Z]+)?=(.*)$ ]] || return 1
    name=${BASH_REMATCH[1]} value=${BASH_REMATCH[3]}
    NAME=$name VALUE=$value awk '
      index($0, ENVIRON["NAME"] ":") == 1 {
        rest = substr($0, length(ENVIRON["NAME"]) + 2); i = index(rest, "=")
        if (substr(rest, 1, i - 1) ~ /^[A-Z]+$/ && substr(rest, i + 1) == ENVIRON["VALUE"]) found = 1
      }
      END { exit !found }' "$dir/CMakeCache.txt" || return 1
  done
}

# LockBuild DIR: waits for, then holds, the lock of build folder DIR (a file in it) until
# UnlockBuild or the script's end. Two scripts building one folder at once (scripts/run in a
# terminal, scripts/check in another, or two checks) would write the same objects together,
# and the one might link the other's object cut short: with the lock the second waits, then
# finds the build done. Held only while configuring and building, never by a program. The
# file is opened for reading, which the lock needs no more than: an account that may read a
# build but not write it (a teacher's, run from by a student) cannot build there either, and
# takes the lock of the one that can, or none if it was never made.
buildLock=
LockBuild() {
  local file=$1/.gx42-build.lock
  mkdir -p "$1" 2>/dev/null || true
  [ -e "$file" ] || [ ! -w "$1" ] || : >>"$file"
  [ -e "$file" ] || return 0
  exec {buildLock}<"$file" && flock "$buildLock" ||
    { echo "$script: cannot lock the build folder $1" >&2; return 1; }
}
UnlockBuild() {
  [ -z "$buildLock" ] || exec {buildLock}>&-
  buildLock=
}

# Build DIR [CMAKE-OPTION...] [-- TARGET...]: configures DIR from the tree (quietly) unless it
# is already (Configured), and builds the targets named, or everything, with Jobs jobs, under
# DIR's lock. Fails with a line naming what failed.
Build() {
  local dir=$1 options=() targets=() status=0
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -eq 0 ] || { shift; targets=("$@"); }
  LockBuild "$dir" || return 1
  if ! Configured "$dir" ${options[@]+"${options[@]}"}; then
    # shellcheck disable=SC2046  # Generator's words are options
    cmake -S "$top" -B "$dir" $(Generator "$dir") ${options[@]+"${options[@]}"} >/dev/null ||
      { echo "$script: CMake could not configure $dir" >&2; status=1; }
  fi
  [ "$status" -ne 0 ] || cmake --build "$dir" -j "$(Jobs)" ${targets[@]+--target "${targets[@]}"} >/dev/null ||
    { echo "$script: the build in $dir failed" >&2; status=1; }
  UnlockBuild
  return "$status"
}

# StartXvfb [WxHxD [XVFB-OPTION...]]: a private X server on a free display (Xvfb -displayfd),
# its display in `display` (":N") and its PID in `xvfb_pid`; StopXvfb ends it. Returns 1 if it
# does not start within 30 s.
xvfb_pid=
StartXvfb() {
  local size=${1:-1280x1024x24} fifo n
  [ $# -eq 0 ] || shift
  fifo=$(mktemp -u /tmp/gx42-display.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp "$@" 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  if ! read -r -t 30 n <"$fifo"; then
    rm -f "$fifo"
    StopXvfb
    return 1
  fi
  rm -f "$fifo"
  display=":$n"
}

StopXvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}

# SharingXServers BUILD N COMMAND...: runs COMMAND (a ctest call) with N X servers that its test
# processes share, each taking one at a time and making it fresh (tools/xservers; the harness's
# session.cpp), instead of each starting and stopping its own; a build without the tool runs
# COMMAND as it is. The tool starts at most 64.
SharingXServers() {
  local build=$1 n=$2
  shift 2
  [ "$n" -le 64 ] || n=64
  if [ -x "$build/tools/xservers/xservers" ]; then
    "$build/tools/xservers/xservers" "$n" -- "$@"
  else
    "$@"
  fi
}

# RunningTests BUILD N COMMAND...: runs COMMAND (a ctest call) as the suite's tests run: with N
# X servers that its test processes share (SharingXServers), and a private folder where they
# keep the runs with no input that several of them ask for alike (GX42_RUNS_DIR,
# tests/harness/keptruns.cpp), removed after it. Its status is COMMAND's.
RunningTests() (
  build=$1 n=$2
  shift 2
  GX42_RUNS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/gx42-runs.XXXXXX")
  trap 'rm -rf -- "$GX42_RUNS_DIR"' EXIT
  export GX42_RUNS_DIR
  SharingXServers "$build" "$n" "$@"
)

# ProgramsTests BUILD [CTEST-ARGUMENT...]: the tests labelled programs of BUILD (and what the
# arguments select) as ctest lists them, a line each in its order: "number program folder
# gtest-name ctest-name", tab-separated, read from the command and folder ctest runs each with.
ProgramsTests() {
  local build=$1
  shift
  ctest --test-dir "$build" -L '^programs$' "$@" -N -V 2>/dev/null | awk '
    match($0, /^[0-9]+: Test command: /) {
      n = $1 + 0; rest = substr($0, RLENGTH + 1); split(rest, w, " "); program = w[1]; filter = ""
      if (match(rest, /"--gtest_filter=[^"]*"/)) filter = substr(rest, RSTART + 16, RLENGTH - 17)
      next
    }
    match($0, /^[0-9]+: Working Directory: /) { dir = substr($0, RLENGTH + 1); next }
    match($0, /^ *Test +#[0-9]+: /) { print n "\t" program "\t" dir "\t" filter "\t" substr($0, RLENGTH + 1) }'
}

# TestsOfExercises BUILD LIST: a regular expression for ctest -R naming the tests labelled
# programs of BUILD that check one of the exercises of LIST (space-separated), and those that
# name no exercise; '^$' when there are none. A test names its exercise in its record as it
# starts: each test program of BUILD is run once, whole, against an empty folder, where each of
# its tests records its exercise and skips itself at once. The answer is kept in
# BUILD/test-state/ for that build of the test programs (in a temporary folder, used once, when
# that one cannot be written).
TestsOfExercises() {
  local build=$1 wanted=" $2 " state key list probe= listed tests programs p
  state=$build/test-state/exercises
  listed=$(ProgramsTests "$build")
  # "gtest-name<TAB>ctest-name" for each test.
  tests=$(cut -f4,5 <<<"$listed")
  programs=$(cut -f2 <<<"$listed" | sort -u)
  key=$(for p in $programs; do stat -c '%n %s %Y %i' -- "$p"; done | cksum | cut -d' ' -f1)
  list=$state/$key.tsv
  if [ ! -f "$list" ]; then
    probe=$(mktemp -d "${TMPDIR:-/tmp}/gx42-exercises.XXXXXX")
    mkdir "$probe/programs" "$probe/report"
    for p in $programs; do
      GX42_PROGRAMS=$probe/programs GX42_REPORT_DIR=$probe/report GX42_ONLY='' GX42_RUNS_DIR='' \
        "$p" >/dev/null 2>&1 </dev/null &
    done
    wait
    { mkdir -p "$state" 2>/dev/null && [ -w "$state" ]; } || list=$probe/exercises.tsv
    while IFS=$'\t' read -r gtest name; do
      local record=$probe/report/records/${gtest//\//-}/test.tsv exercise=
      [ -n "$gtest" ] && [ -f "$record" ] && exercise=$(awk -F'\t' '$1 == "exercise" { print $2; exit }' "$record")
      printf '%s\t%s\n' "$name" "$exercise"
    done <<<"$tests" >"$list.part.$$" && mv -f "$list.part.$$" "$list"
  fi
  while IFS=$'\t' read -r name exercise; do
    if IsExercise "$exercise"; then case "$wanted" in *" $exercise "*) ;; *) continue ;; esac; fi
    printf '%s\n' "$name"
  done <"$list" |
    sed 's/[][\\.^$*+?(){}|]/\\&/g' | awk 'BEGIN { ORS = "" } { print (NR > 1 ? "|" : "^(") $0 } END { if (NR) print ")$"; else print "^$" }'
  [ -z "$probe" ] || rm -rf -- "$probe"
}
