#!/usr/bin/env bash
# Tests of scripts/check, the checker of anyone's programs, run as a user runs it:
#   check_test.sh CASE SOURCE_DIR BUILD_DIR [PNGSTAT]
# CASE is one of:
#   usage       usage errors: status 2, one line on standard error, nothing built
#   partial     a folder with exo1 and exo3, and exo2 as a link out of it: the others are
#               missing and exo2 is not run, which fails the check; with --only exo1,exo3 it
#               passes; with --no-sandbox exo2 runs and the report says so
#   faults      programs that crash, hang, print garbage, open no window, draw nothing or
#               draw one face in the wrong colour: each reported as such, the rest goes on
#   own         the project's own build, with no folder: everything passes
#   own-folder  the project's own build given as a folder: everything passes, the tests of
#               the project's own sources and builds are skipped as such
#   screenshot  the report of a planted frame fault, opened in headless Chromium (skipped,
#               status 77, when Chromium is not installed)
#   current     docs/images/check-report.png was made from the sources as they are
#   escaping    the report's page of a folder and a test whose names hold markup, quotes, a
#               byte that is not UTF-8 and a control byte, and the class's pages of a
#               submission and a file so named: every such byte written once, escaped, as
#               valid text (checkreport and classreport alone on one test and one submission:
#               well under a second)
#   kinds       planted faults of several kinds (a rate, a help-text line, a picture upside
#               down, a missing window, a wrong exit status, the eye walking backwards, glRotatef
#               for glRotated, a program that quits on a key) checked at once, the report opened in headless Chromium in English
#               and in French: what a reader must see is on the page, and the French page shows
#               no English word (skipped, status 77, when Chromium is not installed)
set -euo pipefail
case=$1
src=$2
build=$3
pngstat=${4:-}
source "$src/scripts/lib.sh"  # the list of exercises

work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0

Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs scripts/check with the suite's build; its status in `status`, its output in out/err.
Check() {
  status=0
  GX42_BUILD=$build bash "$src/scripts/check" "$@" >"$work/out" 2>"$work/err" || status=$?
}

# The rows of results.tsv whose column $2 (1-based) matches the regular expression $3.
Rows() {
  awk -F'\t' -v c="$2" -v re="$3" 'NR > 1 && $c ~ re' "$1"
}

# Whether some row on standard input has result $1. (Not grep -q in a pipe: with pipefail,
# the writer it stops early makes the pipe fail.)
AnyResult() {
  awk -F'\t' -v r="$1" '$5 == r { found = 1 } END { exit !found }'
}

ExpectHeader() {
  local header
  header=$(head -n 1 "$1")
  [ "$header" = "$(printf 'exercise\tlevel\tbehaviour\ttest\tresult\tmessage\tmessage_id')" ] ||
    Fail "results.tsv header: '$header'"
}

# Every row of exercise $2 in results.tsv $1 has result $3 or is skipped, and at least one
# has $3; each further argument is a text that every row with result $3 holds in its message.
# The tests that run a program with no display at all ($noDisplay) see no window either way:
# their own message is what tells.
# The console tests say what was printed instead of the help text.
noDisplay='WhenGlutCannotOpenADisplay|ConsoleTest[.]'
ExpectExercise() {
  local tsv=$1 exo=$2 result=$3
  shift 3
  local rows
  rows=$(Rows "$tsv" 1 "^$exo\$")
  [ -n "$rows" ] || { Fail "$exo: no row in results.tsv"; return; }
  AnyResult "$result" <<<"$rows" || Fail "$exo: no test $result"
  local other
  other=$(awk -F'\t' -v r="$result" '$5 != r && $5 != "skipped"' <<<"$rows")
  [ -z "$other" ] || Fail "$exo: rows other than $result: $(head -n 3 <<<"$other")"
  local text without
  for text in "$@"; do
    # Through the environment: awk -v would read the backslashes of the text as escapes.
    without=$(TEXT=$text awk -F'\t' -v r="$result" -v x="$noDisplay" \
      '$5 == r && index($6, ENVIRON["TEXT"]) == 0 && $4 !~ x' <<<"$rows")
    [ -z "$without" ] || Fail "$exo: $result without '$text': $(head -n 3 <<<"$without")"
  done
}

# The skipped rows all say why, in words the report recognises.
ExpectSkipsExplained() {
  local bad
  # A skip says what the test needs: the project's own sources or build, or that the program
  # never showed a frame, which the test of its start says.
  bad=$(awk -F'\t' 'NR > 1 && $5 == "skipped" && $6 !~ /^needs / && $6 !~ /^did not start: exo[0-9]+ /' "$1")
  [ -z "$bad" ] || Fail "skipped without its reason: $(head -n 3 <<<"$bad")"
}

case "$case" in
usage)
  # From a copy of the script alone: a case that wrongly went on to install or build fails
  # for want of scripts/setup instead of touching the build.
  mkdir -p "$work/tree/scripts" "$work/empty" "$work/some" "$work/plain"
  cp "$src/scripts/check" "$src/scripts/lib.sh" "$work/tree/scripts/"
  cp "$src/exercises.txt" "$work/tree/"
  cp /bin/true "$work/some/exo1"
  echo 'not a program' >"$work/plain/exo3"  # not executable
  mkdir -p "$work/linked"
  ln -s /bin/true "$work/linked/exo1"  # a link out of the folder: nothing the sandbox would run
  cases=("--bogus" "-x" "--only" "--only exo10" "--only exo4,foo" "--only exo4 $work/some"
         "$work/none" "$work/empty" "$work/plain" "$work/some $work/empty" "--report" "--lang"
         "--lang de $work/some" "$work/linked")
  for args in "${cases[@]}"; do
    read -r -a argv <<<"$args"
    status=0
    bash "$work/tree/scripts/check" "${argv[@]}" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 2 ] || Fail "check $args: status $status, not 2 ($(cat "$work/err"))"
    [ ! -s "$work/out" ] || Fail "check $args wrote to standard output: $(cat "$work/out")"
    [ "$(wc -l <"$work/err")" -eq 1 ] || Fail "check $args: not one line on standard error: $(cat "$work/err")"
    grep -q '^scripts/check: ' "$work/err" || Fail "check $args: the message does not name the script"
  done
  grep -q "exo1 in '$work/linked': links out of the folder" "$work/err" ||
    Fail "a folder of links out of it: the message does not say so: $(cat "$work/err")"
  for option in -h --help; do
    status=0
    bash "$work/tree/scripts/check" "$option" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || Fail "check $option: status $status"
    [ "$(head -n 1 "$work/out")" = "usage: scripts/check [--only exo4,exo5] [--report FOLDER] [--no-sandbox] [FOLDER]" ] ||
      Fail "check $option: first line $(head -n 1 "$work/out")"
  done
  # A folder that is not a report is never emptied.
  mkdir -p "$work/mine"
  echo keep >"$work/mine/notes.txt"
  status=0
  bash "$work/tree/scripts/check" --report "$work/mine" "$work/some" >/dev/null 2>"$work/err" || status=$?
  [ "$status" -eq 2 ] || Fail "check --report into a folder of other files: status $status"
  [ -f "$work/mine/notes.txt" ] || Fail "check --report removed a file that was not its own"
  ;;

partial)
  bash "$src/tests/checker/plant.sh" "$work/programs" "$build" exo1=real exo3=real
  # exo2 a link to the project's own, out of the folder: the sandbox would not show it, so it
  # is not run, and said so (were it run outside the sandbox, its tests would pass).
  ln -s "$build/exo2/exo2" "$work/programs/exo2"
  Check --report "$work/report" "$work/programs"
  [ "$status" -eq 1 ] || Fail "status $status, not 1: $(tail -n 20 "$work/out") $(cat "$work/err")"
  grep -q "^Not handed in: exo4 exo5 exo6 exo7 exo8 exo9; " "$work/out" ||
    Fail "the terminal does not say that the missing ones fail the check: $(grep '^Not handed in' "$work/out")"
  grep -q "^Not checked: exo2, links out of the folder, which the sandbox does not show; " "$work/out" ||
    Fail "the terminal does not say that exo2 is a link out of the folder"
  grep -q "^exo2  *a link out of the folder\$" "$work/out" || Fail "the terminal table does not say exo2 is a link out"
  grep -q "Not checked: exo2 is a link to a file outside the folder" "$work/report/index.html" ||
    Fail "the report does not say exo2 is a link out of the folder"
  tsv=$work/report/results.tsv
  [ -z "$(Rows "$tsv" 1 '^exo2$')" ] || Fail "tests of exo2, a link out of the folder, are in the report: $(Rows "$tsv" 1 '^exo2$' | head -n 2)"
  ExpectHeader "$tsv"
  ExpectExercise "$tsv" exo1 passed
  ExpectExercise "$tsv" exo3 passed
  for exo in exo4 exo5 exo6 exo7 exo8 exo9; do
    ExpectExercise "$tsv" "$exo" missing "missing program: $exo"
    grep -q "^$exo  *missing\$" "$work/out" || Fail "the terminal table does not say $exo is missing"
  done
  ExpectSkipsExplained "$tsv"
  grep -q "^Report: $work/report/index.html\$" "$work/out" || Fail "no report path at the end"
  [ -f "$work/report/junit.xml" ] || Fail "no junit.xml"
  # The same two as work in progress: only their tests run, and each of them as in the whole
  # check.
  awk -F'\t' '$1 == "exo1" || $1 == "exo3"' "$tsv" | sort >"$work/whole.rows"
  Check --only exo1,exo3 --report "$work/report" "$work/programs"
  [ "$status" -eq 0 ] || Fail "--only exo1,exo3: status $status, not 0: $(tail -n 20 "$work/out")"
  tail -n +2 "$tsv" | sort | cmp -s - "$work/whole.rows" ||
    Fail "--only exo1,exo3: its rows are not those of exo1 and exo3 in the whole check: $(tail -n +2 "$tsv" | sort | diff - "$work/whole.rows" | head -n 5)"
  others=$(cat "$work/report/records"/*/test.tsv | awk -F'\t' '$1 == "exercise" && $2 != "exo1" && $2 != "exo3"' | sort -u)
  [ -z "$others" ] || Fail "--only exo1,exo3: tests of other exercises ran: $(head -n 3 <<<"$others")"
  # Without the sandbox, on request, as a student may check their own: said on the terminal
  # and at the top of the report, never silently; a link out of the folder runs then.
  Check --only exo1,exo2 --no-sandbox --report "$work/report" "$work/programs"
  [ "$status" -eq 0 ] || Fail "--no-sandbox: status $status, not 0: $(tail -n 20 "$work/out")"
  ExpectExercise "$tsv" exo2 passed
  grep -q '^Without the sandbox ("--no-sandbox"): ' "$work/out" || Fail "--no-sandbox: the terminal does not say so"
  grep -q 'These programs ran without the sandbox' "$work/report/index.html" || Fail "--no-sandbox: the report does not say so"
  Check --only exo1 --report "$work/report" "$work/programs"
  if grep -q 'without the sandbox' "$work/report/index.html"; then Fail "the report says it ran without the sandbox"; fi
  ;;

faults)
  # The real exo1 first, to show that the check goes on past the others; exo9 is left out.
  bash "$src/tests/checker/plant.sh" "$work/programs" "$build" exo1=real exo2=orange exo3=crash \
    exo4=hang exo5=garbage exo6=nowindow exo7=blank exo8=quits
  GX42_START_TIMEOUT=5 Check --report "$work/report" "$work/programs"
  [ "$status" -eq 1 ] || Fail "status $status, not 1"
  tsv=$work/report/results.tsv
  ExpectHeader "$tsv"
  ExpectExercise "$tsv" exo1 passed
  ExpectExercise "$tsv" exo3 failed 'exo3 crashed (SIGSEGV) before its first frame; it printed on standard output (19 bytes): "Segmentation ahead"'
  ExpectExercise "$tsv" exo4 failed 'exo4 hung: it opened no window and drew no frame within ' \
    ' s, so it was stopped; it printed on standard output (17 bytes): "waiting for ever"'
  ExpectExercise "$tsv" exo5 failed 'exo5 ended with status 0 without opening its window; it printed on standard output (18 bytes): "\x01ÿ gar bage \x1B[31m"'
  ExpectExercise "$tsv" exo6 failed 'exo6 ended with status 0 without opening its window; it printed nothing'
  # A program that ends by itself in the middle of a test: said so, in every test it broke.
  rows=$(Rows "$tsv" 1 '^exo8$' | awk -F'\t' '$5 == "failed"')
  [ -n "$rows" ] || Fail "exo8: no test failed"
  others=$(grep -v -F 'exo8 ended by itself with status 2 while the test was still using it' <<<"$rows" || true)
  [ -z "$others" ] || Fail "exo8: failures that do not say it ended by itself: $(head -n 3 <<<"$others")"
  ExpectExercise "$tsv" exo9 missing
  ExpectSkipsExplained "$tsv"
  # A program that never shows a frame fails the test of its start alone, and the others are
  # not run, saying why; the page says it once.
  for exo in exo3 exo4 exo5 exo6; do
    [ "$(Rows "$tsv" 1 "^$exo\$" | awk -F'\t' '$5 == "failed"' | cut -f3 | sort -u)" = "runs and closes" ] ||
      Fail "$exo: failures other than its start: $(Rows "$tsv" 1 "^$exo\$" | awk -F'\t' '$5 == "failed"' | head -n 3)"
    rows=$(Rows "$tsv" 1 "^$exo\$")
    grep -q -P "\tskipped\tdid not start: $exo " <<<"$rows" || Fail "$exo: no test says it did not start"
  done
  # The test of a start that hangs stops the program once, not again for each of its checks:
  # each time would be the start-up time.
  runs=$work/report/records/AllPrograms-RunTest.LongRunAndCloseEndCleanlyWithNothingOnStandardError-exo4/runs.tsv
  [ "$(wc -l <"$runs")" -eq 1 ] || Fail "the test of exo4's start ran it more than once: $(cut -f1-3 "$runs" | tr '\n' '|')"
  grep -q "exo3 never showed a frame, so its other [0-9]* tests were not run" "$work/report/index.html" ||
    Fail "index.html does not say once that exo3 never showed a frame"
  # The orange face: that one frame check fails, with its probes, and nothing else of exo2.
  cube='ImmediateAndLists/CubeTest.ThreeFacesShowAndAxesReachTheirLength/exo2'
  row=$(Rows "$tsv" 4 "^${cube}\$")
  [ "$(cut -f5 <<<"$row")" = failed ] || Fail "$cube: '$row'"
  grep -q "Cube's +X face at (1, 0.5, -0.5): at pixel (230, 218) of frame 3, the lab asks for (255, 0, 0); the program shows (255, 153, 0)." <<<"$row" ||
    Fail "$cube: message '$row'"
  others=$(Rows "$tsv" 1 '^exo2$' | awk -F'\t' '$5 != "passed"' | grep -v -F "$cube" || true)
  [ -z "$others" ] || Fail "exo2: other tests than the cube's failed: $others"
  # The program that draws nothing: its frame checks say so.
  picture='Programs/TextureKeyTest.TSwitchesTexturingAndCapitalTDoesNothing/exo7'
  grep -F "$picture" "$tsv" >"$work/row"
  grep -q 'exo7 drew nothing: every pixel of frame [0-9]* of the session is (0, 0, 0)' "$work/row" ||
    Fail "$picture: $(grep -F "$picture" "$tsv")"
  # The report shows the frame of the failed probe with its points, by a relative path.
  html=$work/report/index.html
  record=records/ImmediateAndLists-CubeTest.ThreeFacesShowAndAxesReachTheirLength-exo2
  grep -q "<image href=\"$record/1-frame-3.png\"" "$html" || Fail "index.html does not show the frame"
  [ -f "$work/report/$record/1-frame-3.png" ] || Fail "the frame is not in the report folder"
  [ "$(grep -o 'stroke="#ff2d2d"' "$html" | wc -l)" -ge 2 ] || Fail "index.html circles no failed point"
  grep -q '<details><summary class="ok">' "$html" || Fail "index.html lists no passed test, collapsed"
  if grep -q -E '(src|href)="(https?:)?//' "$html"; then Fail "index.html refers to the network"; fi
  # The terminal: the table, then the failures, one line each, then the report.
  awk '$1 == "exo3" && $3 ~ /^[0-9]+$/ && $3 > 0 { found = 1 } END { exit !found }' "$work/out" ||
    Fail "the terminal table shows no failure of exo3: $(head -n 12 "$work/out")"
  grep -q "^Report: $html\$" "$work/out" || Fail "no report path at the end"
  ;;

own)
  Check --report "$work/report"
  [ "$status" -eq 0 ] || Fail "status $status, not 0: $(tail -n 20 "$work/out")"
  tsv=$work/report/results.tsv
  ExpectHeader "$tsv"
  for exo in "${exercises[@]}"; do
    ExpectExercise "$tsv" "$exo" passed
  done
  unclassified=$(Rows "$tsv" 2 '^[?]$')
  [ -z "$unclassified" ] || Fail "tests that do not say what they check: $(cut -f4 <<<"$unclassified" | head)"
  skipped=$(Rows "$tsv" 5 '^skipped$')
  [ -z "$skipped" ] || Fail "skipped in the project's own build: $(head -n 3 <<<"$skipped")"
  ;;

own-folder)
  # The programs' shader cache lies in TMPDIR while the check runs, and not after it.
  mkdir "$work/tmp"
  TMPDIR=$work/tmp Check --report "$work/report" "$build"
  left=$(ls -A "$work/tmp")
  [ -z "$left" ] || Fail "the check left $left in its TMPDIR"
  [ "$status" -eq 0 ] || Fail "status $status, not 0: $(tail -n 20 "$work/out")"
  tsv=$work/report/results.tsv
  for exo in "${exercises[@]}"; do
    ExpectExercise "$tsv" "$exo" passed
  done
  ExpectSkipsExplained "$tsv"
  ran=$(Rows "$tsv" 4 '_sanitized$' | awk -F'\t' '$5 != "skipped"')
  [ -z "$ran" ] || Fail "a test of a sanitized build ran against the folder: $(head -n 3 <<<"$ran")"
  ran=$(Rows "$tsv" 4 '^AsSigned[.]' | awk -F'\t' '$5 != "skipped"')
  [ -z "$ran" ] || Fail "a test of the project's routines ran against the folder: $ran"
  ;;

screenshot)
  command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
    { echo "chromium is not installed (scripts/setup --report): skipped"; exit 77; }
  status=0
  GX42_BUILD=$build bash "$src/scripts/report-screenshot" --out "$work/report.png" >"$work/out" 2>&1 ||
    status=$?
  [ "$status" -eq 0 ] || Fail "scripts/report-screenshot: status $status: $(tail -n 20 "$work/out")"
  # The planted fault draws exo2's red face orange. Counted in the screenshot: that orange
  # (beyond the two small swatches of the observed colour, some 400 pixels), the yellow face
  # beside it, and the red of the circles round the failed points.
  read -r w h lit orange yellow circles < \
    <("$pngstat" "$work/report.png" 255,153,0 255,255,0 255,45,45) || Fail "no readable screenshot"
  [ "${w:-0}x${h:-0}" = 1200x1600 ] || Fail "screenshot of ${w:-?} x ${h:-?}"
  [ "${lit:-0}" -gt 100000 ] || Fail "the screenshot is nearly black"
  [ "${orange:-0}" -gt 4000 ] && [ "${yellow:-0}" -gt 20000 ] ||
    Fail "the program's frame is not shown: ${orange:-?} orange and ${yellow:-?} yellow pixels"
  [ "${circles:-0}" -gt 100 ] || Fail "the failed points are not circled: ${circles:-?} pixels"
  ;;

kinds)
  command -v chromium >/dev/null || command -v chromium-browser >/dev/null ||
    { echo "chromium is not installed (scripts/setup --report): skipped"; exit 77; }
  browser=$(command -v chromium || command -v chromium-browser)
  mkdir -p "$work/programs"
  for fault in exo4-cube-a-rate exo5-help-with-light exo8-picture-upside-down; do
    cp "$build/tests/mutants/$fault/programs/${fault%%-*}" "$work/programs/"
  done
  # exo5 also walks backwards (z and s swapped); exo7 calls glRotatef for glRotated; exo8
  # also ends when d is pressed, which stops the tests that drive it on an exception.
  bash "$src/tests/checker/plant.sh" "$work/programs" "$build" exo6=nowindow exo9=exitzero exo5=walkback exo7=rotatef exo8=quits
  Check --only exo4,exo5,exo6,exo7,exo8,exo9 --lang en --report "$work/report" "$work/programs"
  [ "$status" -eq 1 ] || Fail "status $status, not 1: $(tail -n 5 "$work/err")"
  grep -q '^  [0-9]* of [0-9]* tests | exo4: [0-9]*' "$work/out" || Fail "no progress by exercise: $(head -n 5 "$work/out")"
  # The terminal says at least the first cause of every exercise that failed, each once.
  for exo in exo4 exo5 exo6 exo7 exo8 exo9; do
    grep -q "^  $exo[ :]" "$work/out" || Fail "the terminal says no cause of $exo: $(sed -n '/tests failed/,$p' "$work/out")"
  done
  [ "$(grep -c "^  exo5: .*line 15" "$work/out")" -eq 1 ] || Fail "exo5's help line is not said once: $(grep 'line 15' "$work/out")"
  # A wrong exit status after a bad picture is said as such, not as a window never shown.
  if grep -q 'exo9 never showed its window' "$work/out"; then Fail "exo9's exit status said as a missing window"; fi
  sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
  # One page load per language: the DOM as Chromium built it, then its text outside the
  # folded details for developers.
  Page() {
    timeout 120 "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
      --disable-component-update --disable-sync --user-data-dir="$work/profile-$1" "${sandbox[@]}" \
      --dump-dom "file://$work/report/index.html" >"$work/dom-$1.html" 2>"$work/chromium-$1.log" ||
      Fail "chromium could not open the report ($1): $(tail -n 3 "$work/chromium-$1.log")"
    perl -0pe 's/<details class="dev">.*?<\/details>//gs' "$work/dom-$1.html" >"$work/seen-$1.html"
  }
  Seen() {
    grep -q -F -- "$2" "$work/seen-$1.html" || Fail "the $1 page does not say: $2"
  }
  Page en
  Seen en 'Cube A turns 0.05° a frame about Y; the program turns it 0.5° a frame: at frame 1 it has turned 0.5° instead of 0.05°.'
  Seen en "The help text of exo5 differs from the lab's at line 15"
  Seen en "<th>the lab's text</th>"
  Seen en "<th>the program's text</th>"
  Seen en '<mark>VRAC</mark>'
  Seen en 'Lumières : l'
  Seen en 'The picture texture.jpg of exo8 is upside down.'
  Seen en 'glMatrixMode GL_MODELVIEW'
  Seen en "With no face4.jpg, exo9 should print \"Erreur : impossible d'ouvrir le fichier face4.jpg\" and end with status 1; it ended with status 0"
  # A program that never opens its window: said once, its tests not one by one.
  Seen en 'exo6 never showed a frame, so its other '
  Seen en 'After one press of the `z` key, the eye should be at (0, 0, 4.7); the program put it at (0, 0, 5.3).'
  # A call of another name than the lab's: said once for the exercise, naming both.
  [ "$(grep -o 'exo7 calls glRotatef where the lab asks for glRotated: ' "$work/seen-en.html" | wc -l)" -eq 1 ] ||
    Fail "exo7's glRotatef is not said once"
  [ "$(grep -o 'exo6 ended with status 0 without opening its window' "$work/seen-en.html" | wc -l)" -eq 1 ] ||
    Fail "exo6's missing window is not said once"
  # The picture asked for and what the faces show, side by side, both in the folder.
  for kind in expected observed; do
    img=$(grep -o "<img src=\"records/[^\"]*PictureTest[^\"]*exo8/face-0-$kind.png\"" "$work/seen-en.html" | head -n 1)
    [ -n "$img" ] || Fail "no $kind picture of exo8's faces on the page"
    file=${img#<img src=\"}
    [ -f "$work/report/${file%\"}" ] || Fail "the $kind picture is not in the report folder"
  done
  for raw in 'Expected equality of these values' 'Which is:' '_test.cpp' 'Google Test trace' 'unknown file' 'C++ exception'; do
    if grep -q -F -- "$raw" "$work/seen-en.html"; then Fail "GoogleTest's output shows unfolded: $raw"; fi
  done
  grep -q -F 'Expected equality of these values' "$work/dom-en.html" || Fail "GoogleTest's output is not kept, folded"
  if grep -q -E '(src|href)="(https?:)?//' "$work/dom-en.html"; then Fail "the page refers to the network"; fi
  # The same report in French, from the same records.
  "$build/tools/checkreport/checkreport" --report "$work/report" --programs "$work/programs" \
    --selected exo4,exo5,exo6,exo7,exo8,exo9 --lang fr >"$work/out-fr" || true
  grep -q -F 'Le cube A tourne de 0,05° par image autour de Y' "$work/out-fr" ||
    Fail "the French summary: $(tail -n 4 "$work/out-fr")"
  # French: a count of one in the singular, a space before the colon after an exercise's name.
  grep -q '^  exo4 : ' "$work/out-fr" || Fail "no space before the colon in French: $(grep '^  exo4' "$work/out-fr")"
  Page fr
  Seen fr '1 échoué'
  if grep -q -E '(^|[^0-9])1 (échoués|non lancés|tests propres)' "$work/seen-fr.html"; then
    Fail "a plural after 1 in French: $(grep -o -E '(^|[^0-9])1 (échoués|non lancés|tests propres)' "$work/seen-fr.html" | head -n 3)"
  fi
  for raw in 'unknown file' 'C++ exception' "d'exo"; do
    if grep -q -F -- "$raw" "$work/seen-fr.html"; then Fail "the French page shows: $raw"; fi
  done
  Seen fr 'Le cube A tourne de 0,05° par image autour de Y ; le programme le tourne de 0,5° par image'
  Seen fr "L'image texture.jpg de exo8 est à l'envers"
  Seen fr '<th>texte du TP</th>'
  Seen fr 'lang="fr"'
  Seen fr "Après un appui sur la touche \`z\`, l'oeil doit être en (0, 0, 4.7) ; le programme l'a mis en (0, 0, 5.3)."
  [ "$(grep -o 'exo7 appelle glRotatef là où le TP demande glRotated : ' "$work/seen-fr.html" | wc -l)" -eq 1 ] ||
    Fail "exo7's glRotatef is not said once in French"
  # No English word among what the French page shows, outside the quotes of what a program
  # printed and the lab's texts (the list of tests/harness/english.h).
  english=$(perl -0777 -ne '
    s/<style.*?<\/style>//gs; s/<[^>]*>/ /g; s/&quot;/"/g; s/&[a-z#0-9]+;/ /g; s/"[^"\n]*"//g;
    my %w = map { $_ => 1 } qw(the of and must should is are with at to not no its it from after before where asks
      shows program frame frames key light called calls call only each every one two than more which this that turns
      turned left right up down stays black white red green blue yellow by or as be has have was were did does nothing
      none any window picture file printed ended status check failed passed skipped missing needs);
    for my $l (split /\n/) { for my $t ($l =~ /[A-Za-z0-9_.]+/g) { (my $x = lc $t) =~ s/\.+$//;
      if ($w{$x}) { print "$x: $l\n"; last } } }' "$work/seen-fr.html")
  [ -z "$english" ] || Fail "the French page shows English words: $(head -n 5 <<<"$english")"
  ;;

escaping)
  # The folder's name reaches the page's title and heading, the test's name its list of
  # tests; pugixml passes the bytes of the result file through as they are.
  mkdir -p "$work/report"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="x" tests="1"><testcase name="Evil/T.A&lt;b&gt;&amp;\377\001/0" classname="c" time="0.1" status="run"/></testsuite>\n' \
    >"$work/report/junit.xml"
  "$build/tools/checkreport/checkreport" --report "$work/report" --lang en \
    --programs "$(printf 'dir <b>&"\047/\377\001')" >"$work/out" 2>&1 || Fail "checkreport: $(tail -n 3 "$work/out")"
  html=$work/report/index.html
  iconv -f UTF-8 -t UTF-8 "$html" >/dev/null 2>&1 || Fail "index.html is not valid UTF-8"
  if LC_ALL=C grep -q -P '[\x00-\x08\x0B-\x1F\x7F]' "$html"; then Fail "index.html holds a control byte"; fi
  # Escaped once by the page's own routine: not twice, nor as another escape would
  # (&#39; for the quote, &#x2F; for the slash), nor raw.
  title='dir &lt;b&gt;&amp;&quot;'"'"'/\xFF\x01'
  [ "$(grep -c -F "<title>Check of the exercises in $title</title>" "$html")" -eq 1 ] ||
    Fail "the title is not the folder's name escaped: $(grep -a '<title>' "$html")"
  [ "$(grep -c -F "<h1>Check of the exercises in $title</h1>" "$html")" -eq 1 ] ||
    Fail "the heading is not the folder's name escaped: $(grep -a '<h1>' "$html")"
  grep -q -F '<li>Evil/T.A&lt;b&gt;&amp;\xFF\x01/0</li>' "$html" ||
    Fail "the test's name is not escaped: $(grep -a 'Evil' "$html")"
  if grep -q -F '<b>' "$html"; then Fail "markup of a name reached the page as markup"; fi
  # The class's pages: a submission of that name, handing in a file of such a name.
  class=$work/class
  mkdir -p "$class/submissions/s1"
  printf 'x <b>&"\047\377\001\n' >"$class/submissions/s1/submission"
  printf 'file\tf <i>&"\377\001.cpp\n' >"$class/submissions/s1/found.tsv"
  echo sources >"$class/submissions/s1/kind"
  "$build/tools/classreport/classreport" --report "$class" --marks "$src/tools/classreport/marks.txt" --lang en \
    >"$work/out" 2>&1 || Fail "classreport: $(tail -n 3 "$work/out")"
  name='x &lt;b&gt;&amp;&quot;'"'"'\xFF\x01'
  for page in index.html submissions/s1/build.html submissions/s1/feedback.html; do
    html=$class/$page
    iconv -f UTF-8 -t UTF-8 "$html" >/dev/null 2>&1 || Fail "$page is not valid UTF-8"
    if LC_ALL=C grep -q -P '[\x00-\x08\x0B-\x1F\x7F]' "$html"; then Fail "$page holds a control byte"; fi
    grep -q -F "$name" "$html" || Fail "$page does not name the submission escaped: $(grep -a -m 1 'x ' "$html")"
    if grep -q -F -e '<b>&' -e '<i>&' "$html"; then Fail "markup of a name reached $page as markup"; fi
  done
  grep -q -F '<li><code>f &lt;i&gt;&amp;&quot;\xFF\x01.cpp</code></li>' "$class/submissions/s1/build.html" ||
    Fail "the build page does not list the file escaped: $(grep -a 'f ' "$class/submissions/s1/build.html")"
  ;;

current)
  expected=$src/docs/images/check-report.sources
  [ -f "$src/docs/images/check-report.png" ] || Fail "no docs/images/check-report.png"
  if ! bash "$src/scripts/report-screenshot" --sources | diff "$expected" - >"$work/diff"; then
    Fail "docs/images/check-report.png is older than its sources: run scripts/report-screenshot"
    cat "$work/diff" >&2
  fi
  ;;

*)
  echo "check_test.sh: no case '$case'" >&2
  exit 2 ;;
esac

[ "$failures" -eq 0 ] || exit 1
echo "checker: $case: all checks passed"
