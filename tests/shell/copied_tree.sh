#!/usr/bin/env bash
# The source tree copied into a folder whose path holds spaces, a non-ASCII letter, a quote
# and an equals sign, as a user's clone may be. There, with no DISPLAY:
#  - scripts/run builds and takes exo9's screenshot (ld.so splits LD_PRELOAD at spaces; a
#    quote breaks a custom command that goes through /bin/sh unquoted; env takes a word with
#    '=' for a variable);
#  - arguments after the exercise reach the program, and a second run builds nothing; the
#    help text is converted for a UTF-8 terminal and the program's exit status kept;
#  - exo8 started with --dir uploads the user's own picture, before and after a rebuild that
#    redraws the samples, and the picture is never touched; the install holds the samples;
#  - the harness passes one loader test and one window test from a build in that path.
# usage: copied_tree.sh SOURCE_DIR PNGSTAT
set -euo pipefail
src=$1
pngstat=$2

work=$(mktemp -d)
chmod 0700 "$work"  # a folder that other users cannot enter, as a user's home may be
xvfb=
Cleanup() {
  [ -z "$xvfb" ] || { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true; }
  if [ -n "${GX42_KEEP:-}" ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap Cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

Fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A copy of what the repository holds, without any build folder.
top="$work/dir with spaces é 'q=1/gx42"
mkdir -p "$top"
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard) |
    while IFS= read -r -d '' f; do if [ -e "$src/$f" ]; then printf '%s\0' "$f"; fi; done |
    tar -C "$src" --null -T - -cf - | tar -C "$top" -xf -
else
  tar -C "$src" --exclude=./build --exclude='./build-*' -cf - . | tar -C "$top" -xf -
fi
[ -f "$top/scripts/run" ] && [ -f "$top/exo9/main.cpp" ] || Fail "the copy lacks the sources"
[ ! -e "$top/build" ] || Fail "a build folder was copied"

# A small build, since CI may have two cores; scripts/run's private folders go to a folder
# of the test's, so that it can tell they are removed.
cores=$(nproc)
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$((cores < 4 ? cores : 4))}
export TMPDIR="$work/tmp"
mkdir "$TMPDIR"
shots="$top/build/screenshots"

# Runs the copy's scripts/run headless in the C locale (bytes as the program writes them);
# standard output and error go to $work/out and $work/err, the status to `status`.
Run() {
  status=0
  (cd "$top" && env -u DISPLAY LC_ALL=C scripts/run "$@") >"$work/out" 2>"$work/err" ||
    status=$?
}

# Width, height and lit pixels of a screenshot.
Picture() {
  [ -f "$1" ] || Fail "no screenshot $1"
  "$pngstat" "$1"
}

# ---- The screenshot of exo9 ------------------------------------------------------------
Run exo9
[ "$status" -eq 0 ] || Fail "scripts/run exo9: status $status: $(tail -n 5 "$work/err")"
grep -qxF "Screenshot of frame 300: $shots/exo9.png" "$work/out" ||
  Fail "scripts/run exo9 did not name its screenshot: $(tail -n 3 "$work/out")"
read -r w h lit <<<"$(Picture "$shots/exo9.png")"
[ "$w" -eq 640 ] && [ "$h" -eq 480 ] || Fail "exo9's screenshot is $w x $h, not 640 x 480"
# The three textured cubes alone cover several thousand pixels; the axes about 1 500.
[ "$lit" -gt 5000 ] || Fail "exo9's screenshot has only $lit pixels that are not black"
[ -z "$(ls -A "$TMPDIR")" ] || Fail "scripts/run left $(ls -A "$TMPDIR") in its temporary folder"

# ---- Arguments after the exercise go to the program --------------------------------------
# freeglut leaves words it does not know in argv, where the program ignores them, so a stray
# word changes nothing for the user; words that look like the script's options are the
# program's too once the exercise is named.
rm -f "$shots/exo1.png"
Run exo1 extra --help --dir "$work/nowhere"
[ "$status" -eq 0 ] || Fail "scripts/run exo1 extra ...: status $status: $(cat "$work/err")"
! grep -q 'usage' "$work/out" "$work/err" || Fail "scripts/run took the program's --help"
read -r w h lit <<<"$(Picture "$shots/exo1.png")"
[ "$w" -eq 640 ] && [ "$h" -eq 480 ] && [ "$lit" -gt 1000 ] ||
  Fail "exo1 extra: screenshot $w x $h with $lit lit pixels"
# An option that GLUT reads shows that the words arrive, spaces and accents unchanged. The
# build has nothing to do this time: a generator that cannot follow the headers in this path
# would compile exo1 again, and every build after it.
touch "$work/built"
Run exo1 -display ":no such display é"
rebuilt=$(find "$top/build" -name '*.o' -newer "$work/built" | head -n 3)
[ -z "$rebuilt" ] || Fail "scripts/run exo1 compiled again what it had just built: $rebuilt"
[ "$status" -eq 1 ] || Fail "exo1 -display: status $status, not 1"
grep -qF "failed to open display ':no such display é'" "$work/err" ||
  Fail "exo1 -display: freeglut did not get the display name: $(cat "$work/err")"

# ---- The help text: Latin-1 bytes as written, UTF-8 on a UTF-8 terminal ------------------
empty="$work/empty folder"
mkdir "$empty"
open_error="Erreur : impossible d'ouvrir le fichier texture.jpg"
Run --dir "$empty" exo8
[ "$status" -eq 1 ] || Fail "exo8 without texture.jpg: status $status, not 1"
grep -qxF "$open_error" "$work/err" || Fail "exo8 without texture.jpg: $(cat "$work/err")"
sed -n '2,$p' "$work/out" >"$work/latin1"  # after the script's own first line
LC_ALL=C grep -q $'^Lumi\xe8res : l$' "$work/latin1" ||
  Fail "the C locale does not get the Latin-1 bytes"
for lang in C.UTF-8 ""; do
  # Headless (the script's own X server), then on an X server of the test's through DISPLAY.
  if [ -n "$lang" ]; then
    status=0
    (cd "$top" && env -u DISPLAY LC_ALL="$lang" scripts/run --dir "$empty" exo8) \
      >"$work/out" 2>"$work/err" || status=$?
    sed -n '2,$p' "$work/out" >"$work/utf8"
  else
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 30 display <"$work/display" || Fail "Xvfb did not start"
    status=0
    # A program that wrongly found a picture would run on: timeout ends it.
    (cd "$top" &&
      DISPLAY=":$display" LC_ALL=C.UTF-8 timeout 120 scripts/run --dir "$empty" exo8) \
      >"$work/utf8" 2>"$work/err" || status=$?
  fi
  [ "$status" -eq 1 ] || Fail "UTF-8, ${lang:-DISPLAY}: exo8's status $status, not 1"
  grep -qxF "$open_error" "$work/err" || Fail "UTF-8, ${lang:-DISPLAY}: $(cat "$work/err")"
  iconv -f ISO-8859-1 -t UTF-8 "$work/latin1" | cmp -s - "$work/utf8" ||
    Fail "UTF-8, ${lang:-DISPLAY}: the help text is not the Latin-1 text in UTF-8"
  LC_ALL=C grep -q $'^Lumi\xc3\xa8res : l$' "$work/utf8" ||
    Fail "UTF-8, ${lang:-DISPLAY}: no 'Lumières'"
done

# ---- A picture of the user's, in a folder of the user's -----------------------------------
# The sample turned a quarter: the same size, another picture (its black corner moves).
mine="$work/my pictures é"
mkdir "$mine"
jpegtran -rotate 90 -perfect -outfile "$mine/texture.jpg" "$top/build/samples/texture.jpg"
before=$(cksum <"$mine/texture.jpg")
# The texels a faithful upload holds: libjpeg's own decode, without the PPM header.
djpeg -pnm "$mine/texture.jpg" >"$work/mine.ppm"
[ "$(head -c 15 "$work/mine.ppm")" = "$(printf 'P6\n256 256\n255\n')" ] || Fail "djpeg's header"
tail -c +16 "$work/mine.ppm" >"$work/mine.rgb"
djpeg -pnm "$top/build/samples/texture.jpg" | tail -c +16 >"$work/sample.rgb"
! cmp -s "$work/mine.rgb" "$work/sample.rgb" || Fail "the user's picture decodes as the sample"

Uploads() {  # $1: a name for this run
  mkdir "$work/$1"
  status=0
  (cd "$top" && env -u DISPLAY GRAB_TEXDIR="$work/$1" scripts/run --dir "$mine" exo8) \
    >"$work/out" 2>"$work/err" || status=$?
  [ "$status" -eq 0 ] || Fail "$1: scripts/run --dir: status $status: $(cat "$work/err")"
  cmp -s "$work/$1/texture-0.raw" "$work/mine.rgb" ||
    Fail "$1: exo8 did not upload the user's picture"
  [ "$(cksum <"$mine/texture.jpg")" = "$before" ] || Fail "$1: the user's picture changed"
  [ "$(ls -A "$mine")" = texture.jpg ] || Fail "$1: the user's folder holds $(ls -A "$mine")"
}
Uploads first
# A rebuild that draws the samples again leaves the user's picture alone.
touch "$work/marker"
touch "$top/pictures/makepictures.cpp"
Uploads rebuilt
[ "$top/build/samples/texture.jpg" -nt "$work/marker" ] ||
  Fail "touching the generator did not redraw the samples"

# The install (of a whole build: scripts/run builds only what it runs) holds the seven
# samples as drawn, and no other picture.
cmake --build "$top/build" >"$work/build.log" 2>&1 ||
  Fail "building the copy: $(tail -n 20 "$work/build.log")"
cmake --install "$top/build" --prefix "$work/prefix" >/dev/null
share="$work/prefix/share/gx42-tp2"
[ "$(cd "$share" && ls -A | sort | tr '\n' ' ')" = \
  "face1.jpg face2.jpg face3.jpg face4.jpg face5.jpg face6.jpg texture.jpg " ] ||
  Fail "installed pictures: $(ls -A "$share")"
for f in "$share"/*; do
  cmp -s "$f" "$top/build/samples/${f##*/}" || Fail "${f##*/} is not the drawn sample"
done
[ "$(find "$work/prefix" -name '*.jpg' | wc -l)" -eq 7 ] || Fail "pictures installed elsewhere"

# ---- The harness in that path --------------------------------------------------------------
cmake -S "$top" -B "$top/build" -DGX42_TESTS=ON >/dev/null
cmake --build "$top/build" --target jpeg_loader_test quad_and_axes_test >"$work/build.log" 2>&1 ||
  Fail "building the tests in the copy: $(tail -n 20 "$work/build.log")"
wanted=(Loader/UnreadableTest.FileCannotBeOpened/exo8 Loader/UnreadableTest.FileCannotBeOpened/exo8_sanitized
        Exo1.QuadCornersBlendAndAxesStayWhite)
regex="^($(IFS='|'; echo "${wanted[*]}"))\$"
status=0
(cd "$top/build" && ctest -R "${regex//./\\.}" --no-tests=error --output-on-failure) \
  >"$work/ctest.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || Fail "the harness's tests in the copy: $(tail -n 40 "$work/ctest.log")"
for t in "${wanted[@]}"; do
  grep -qE "Test +#[0-9]+: $t .* Passed" "$work/ctest.log" || Fail "$t did not pass in the copy"
done
echo "the copied tree in '$top' builds, runs, keeps the user's picture and passes the harness"
