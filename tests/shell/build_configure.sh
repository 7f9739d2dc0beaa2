#!/usr/bin/env bash
# Build of scripts/lib.sh configures a build folder only when it must: a folder not made yet,
# not generated, made from another tree, whose cache lacks an option asked for (or holds
# another value), or notes a package as not found and dpkg has installed packages since.
# Otherwise it goes straight to `cmake --build`. Two builds of one folder at once run one after
# the other; a folder the account cannot write still builds (nothing to do there, as a rule). A new folder is made for Ninja only where Ninja follows the headers of its path.
# A fake cmake and a fake ninja on the PATH, so no build is made: about a second.
# usage: build_configure.sh SOURCE_DIR
set -euo pipefail
src=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'SH'
#!/usr/bin/env bash
printf '%s\n' "$*" >>"$CALLS"
# A build that lasts, its begin and end noted, when SPANS names a file.
if [ -n "${SPANS:-}" ] && [ "$1" = --build ]; then
  echo begin >>"$SPANS"
  sleep 0.3
  echo end >>"$SPANS"
fi
SH
cp "$work/bin/cmake" "$work/bin/ninja"
chmod +x "$work/bin/cmake" "$work/bin/ninja"
export PATH="$work/bin:$PATH" CALLS="$work/calls"
source "$src/scripts/lib.sh"
failures=0

Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# A build folder: its cache's lines (after the tree's own), then whether it is generated. It
# was last configured now, after dpkg's last install (Installed moves that before).
Folder() {
  local dir=$work/build generated=$1
  shift
  rm -rf "$dir"
  mkdir -p "$dir/CMakeFiles"
  { echo "# This is the CMakeCache file."; printf '%s\n' "$@"; } >"$dir/CMakeCache.txt"
  touch "$dir/CMakeFiles/cmake.check_cache"
  [ -z "$generated" ] || touch "$dir/$generated"
}
Installed() {
  touch -d '2000-01-01' "$work/build/CMakeFiles/cmake.check_cache"
}

# Case NAME WANT OPTIONS: Build with OPTIONS (words) and target exo1, which configures (WANT
# "configure") or not ("build").
Case() {
  local name=$1 want=$2 got
  read -r -a argv <<<"$3"
  : >"$CALLS"
  Build "$work/build" ${argv[@]+"${argv[@]}"} -- exo1 || Fail "$name: Build failed"
  if grep -q '^-S ' "$CALLS"; then got=configure; else got=build; fi
  [ "$got" = "$want" ] || Fail "$name: $got, not $want: $(tr '\n' '|' <"$CALLS")"
  [ "$(tail -n 1 "$CALLS")" = "--build $work/build -j $(Jobs) --target exo1" ] ||
    Fail "$name: the build is not the last call: $(tr '\n' '|' <"$CALLS")"
}

home="CMAKE_HOME_DIRECTORY:INTERNAL=$top"
rm -rf "$work/build"
Case "no folder" configure "-DGX42_TOOLS=ON"
Folder build.ninja "$home" "GX42_TOOLS:BOOL=ON" "GX42_TESTS:BOOL=OFF"
Case "the option in the cache" build "-DGX42_TOOLS=ON"
Case "two options in the cache" build "-DGX42_TOOLS=ON -DGX42_TESTS=OFF"
Case "no option" build ""
Case "the option with its type" build "-DGX42_TOOLS:BOOL=ON"
Case "another value" configure "-DGX42_TOOLS=OFF"
Case "a value that only begins alike" configure "-DGX42_TOOLS=O"
Case "an option not in the cache" configure "-DGX42_TESTS=OFF -DGX42_FUZZ=ON"
Case "an option of another form" configure "-Wno-dev"
Folder build.ninja "$home" "GX42_TOOLS:BOOL=ON" "//The directory containing a CMake configuration file for benchmark." \
  "benchmark_DIR:PATH=benchmark_DIR-NOTFOUND"
Case "a package not found, nothing installed since" build "-DGX42_TOOLS=ON"
Installed
Case "a package not found, packages installed since" configure "-DGX42_TOOLS=ON"
Folder build.ninja "$home" "GX42_TOOLS:BOOL=ON" "//The directory containing a CMake configuration file for benchmark." \
  "benchmark_DIR:PATH=/usr/lib/cmake/benchmark" "OPENGL_xmesa_INCLUDE_DIR:PATH=OPENGL_xmesa_INCLUDE_DIR-NOTFOUND"
Installed
Case "packages found, a header not, packages installed since" build "-DGX42_TOOLS=ON"
Folder Makefile "$home" "GX42_TOOLS:BOOL=ON"
Case "made for Make" build "-DGX42_TOOLS=ON"
Folder "" "$home" "GX42_TOOLS:BOOL=ON"
Case "not generated" configure "-DGX42_TOOLS=ON"
Folder build.ninja "CMAKE_HOME_DIRECTORY:INTERNAL=$top/elsewhere" "GX42_TOOLS:BOOL=ON"
Case "made from another tree" configure "-DGX42_TOOLS=ON"
# A name is matched whole, and a value after its first '='.
Folder build.ninja "$home" "XGX42_TOOLS:BOOL=ON" "NOTE:STRING=a=b"
Case "a name that only ends alike" configure "-DGX42_TOOLS=ON"
Case "a value holding '='" build "-DNOTE=a=b"
Case "a value holding '=', cut short" configure "-DNOTE=a"

# Two builds of one folder at once (scripts/run and scripts/check, say): the second waits for
# the first's end, and neither holds the folder's lock once it has returned.
Folder build.ninja "$home" "GX42_TOOLS:BOOL=ON"
export SPANS=$work/spans
: >"$SPANS"
Build "$work/build" -DGX42_TOOLS=ON -- exo1 &
first=$!
Build "$work/build" -DGX42_TOOLS=ON -- exo2 || Fail "the second of two builds at once failed"
wait "$first" || Fail "the first of two builds at once failed"
[ "$(tr '\n' ' ' <"$SPANS")" = "begin end begin end " ] ||
  Fail "two builds of one folder ran at once: $(tr '\n' ' ' <"$SPANS")"
unset SPANS
flock -n "$work/build/.gx42-build.lock" true || Fail "the build folder is still locked after Build"

# A folder this account may read but not write (a teacher's build that a student runs from):
# Build goes on, under the lock file of whoever made one or under none, and builds. As root,
# who may write anywhere, the case runs as a user of no account.
as=()
[ "$(id -u)" -ne 0 ] || as=(setpriv --reuid=61999 --regid=61999 --clear-groups)
for lock in none "its maker's"; do
  Folder build.ninja "$home" "GX42_TOOLS:BOOL=ON"
  [ "$lock" = none ] || : >"$work/build/.gx42-build.lock"
  chmod -R a+rX "$work"
  chmod 555 "$work/build"
  : >"$CALLS"
  chmod 666 "$CALLS"
  ${as[@]+"${as[@]}"} env PATH="$PATH" CALLS="$CALLS" \
    bash -c 'source "$1/scripts/lib.sh" && Build "$2" -DGX42_TOOLS=ON -- exo1' _ "$src" "$work/build" \
    2>"$work/err" || Fail "a folder this account cannot write, lock file $lock: Build failed: $(cat "$work/err")"
  grep -q -- "^--build $work/build " "$CALLS" || Fail "a folder this account cannot write, lock file $lock: no build"
  chmod 755 "$work/build"
done

# The generator of a new folder: Ninja, unless CMAKE_GENERATOR chooses, or the folder's path
# holds a character that Ninja cuts a header's path at; a folder made keeps its own.
[ "$(cd "$work" && Generator "new folder é")" = "-G Ninja" ] || Fail "no Ninja for a folder named with a space and an accent"
[ "$(Generator "$work/new (1) +x,y~z{2}%=@![3]-#\$")" = "-G Ninja" ] || Fail "no Ninja for a folder named with signs Ninja takes"
for name in "o'brien" "a&b" "a*b" "a?b" "a<b" "a^b" 'a`b' $'a\tb'; do
  [ -z "$(Generator "$work/$name/build")" ] || Fail "Ninja for a folder named $name, whose headers it cannot follow"
done
[ -z "$(CMAKE_GENERATOR='Unix Makefiles' Generator "$work/new")" ] || Fail "Ninja where CMAKE_GENERATOR chooses Make"
Folder build.ninja "$home"
[ -z "$(Generator "$work/build")" ] || Fail "a generator for a folder already made"

[ "$failures" -eq 0 ] || exit 1
echo "Build configures exactly when the folder needs it"
