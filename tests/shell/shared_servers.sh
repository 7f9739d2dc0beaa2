#!/usr/bin/env bash
# X servers shared by the test processes of a run: on a pool of one server (tools/xservers),
# test processes in turn take the same display, and one finds it fresh after another left a
# running program's window, a key and a button held and the pointer moved; one that changed the
# keyboard mapping spoils the server (one the harness bound to type a key does not), and the
# next starts its own and passes, as after the server's death; another account cannot take a slot of the pool; the tool stops its servers by PID when COMMAND ends and when
# it is killed itself, removes its folder and ends with COMMAND's status:
#   shared_servers.sh BUILD_DIR XSERVERS PROBE
# Tests of one process are each given the server so, or one of their own. Costs thirteen short
# test processes and twelve X servers: about 4 s on one core.
set -euo pipefail
build=$1
xservers=$2
probe=$3
work=$(mktemp -d /tmp/gx42-shared.XXXXXX)
chmod 755 "$work"
tool=
trap '[ -z "$tool" ] || kill "$tool" 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0
Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# The display and server PID a probe's output names ("DISPLAY PID"), "" when none.
Shown() { sed -n -E 's/^display :([0-9]+) server ([0-9]+)$/\1 \2/p' "$1" | head -n 1; }
# Whether a PID is an Xvfb still (a PID may be reused by another program, never by an Xvfb
# within the test).
IsXvfb() { [ "$(cat "/proc/$1/comm" 2>/dev/null)" = Xvfb ]; }

# The probes run in turn inside a pool of one; the slot's display and PID go to slot.
cat >"$work/turns.sh" <<'SH'
probe=$1 work=$2
shift 2
cat "$GX42_XSERVERS/slot-0" >"$work/slot" 2>/dev/null || : >"$work/slot"
for t in "$@"; do
  "$probe" --gtest_filter="SharedServer.$t" >"$work/$t.out" 2>&1
  echo $? >"$work/$t.status"
done
SH

# A mess left, then a fresh state on the same display.
"$xservers" 1 -- bash "$work/turns.sh" "$probe" "$work" LeavesAMess IsFresh >"$work/pool.out" 2>&1 ||
  Fail "xservers 1 with a messy test: status $?: $(cat "$work/pool.out")"
read -r number pid <"$work/slot" || Fail "no slot was written"
[ "$(Shown "$work/LeavesAMess.out")" = "${number:-} ${pid:-}" ] ||
  Fail "the messy test did not take the pool's server ${pid:-}: $(cat "$work/LeavesAMess.out")"
[ "$(Shown "$work/IsFresh.out")" = "${number:-} ${pid:-}" ] ||
  Fail "the next test did not take the pool's server ${pid:-} after it: $(head -n 4 "$work/IsFresh.out")"
[ "$(cat "$work/IsFresh.status")" = 0 ] ||
  Fail "the next test did not find a fresh server: $(grep -A3 -E 'Failure|FAILED' "$work/IsFresh.out" | head -n 20)"
[ -z "${pid:-}" ] || ! IsXvfb "$pid" || Fail "the pool's server $pid runs on after xservers ended"

# Tests of one process (scripts/check runs several to a process): the next finds the server
# fresh after a mess; after a changed keyboard mapping it has a server of its own.
cat >"$work/together.sh" <<'SH'
cat "$GX42_XSERVERS/slot-0" >"$2/slot" 2>/dev/null || : >"$2/slot"
"$1" --gtest_filter="$3" >"$2/together.out" 2>&1
SH
"$xservers" 1 -- bash "$work/together.sh" "$probe" "$work" SharedServer.LeavesAMessToTheNextTest:SharedServer.IsFresh \
  >"$work/pool.out" 2>&1 ||
  Fail "two tests of one process after a mess: $(grep -A3 -E 'Failure|FAILED' "$work/together.out" | head -n 20)"
read -r number pid <"$work/slot" || Fail "no slot was written"
[ "$(sed -n -E 's/^display :([0-9]+) server ([0-9]+)$/\1 \2/p' "$work/together.out" | sort -u)" = "${number:-} ${pid:-}" ] ||
  Fail "the two tests of one process did not both have the pool's server: $(grep '^display' "$work/together.out")"
"$xservers" 1 -- bash "$work/together.sh" "$probe" "$work" SharedServer.ChangesTheKeyboardMapping:SharedServer.IsFresh \
  >"$work/pool.out" 2>&1 ||
  Fail "two tests of one process after a changed mapping: $(grep -A3 -E 'Failure|FAILED' "$work/together.out" | head -n 20)"
read -r number pid <"$work/slot" || Fail "no slot was written"
second=$(sed -n -E 's/^display :([0-9]+) server ([0-9]+)$/\1 \2/p' "$work/together.out" | sed -n 2p)
[ -n "$second" ] && [ "${second#* }" != "${pid:-}" ] ||
  Fail "after a changed keyboard mapping the next test of the process had the pool's server ${second:-(none)} again"

# The spare keycode the harness binds to type a key the keyboard lacks is unbound at the end:
# the next test takes the server again.
"$xservers" 1 -- bash "$work/turns.sh" "$probe" "$work" TypesAKeyTheKeyboardLacks IsFresh >"$work/pool.out" 2>&1 ||
  Fail "xservers 1 with a key bound: status $?: $(cat "$work/pool.out")"
read -r number pid <"$work/slot" || Fail "no slot was written"
[ "$(cat "$work/TypesAKeyTheKeyboardLacks.status")" = 0 ] ||
  Fail "typing a key the keyboard lacks failed: $(grep -A3 -E 'Failure|FAILED' "$work/TypesAKeyTheKeyboardLacks.out" | head -n 20)"
[ "$(Shown "$work/IsFresh.out")" = "${number:-} ${pid:-}" ] ||
  Fail "after a key bound by the harness the next test did not take the pool's server ${pid:-}: $(head -n 4 "$work/IsFresh.out")"

# A changed keyboard mapping spoils the slot: the next test starts its own server and passes.
"$xservers" 1 -- bash "$work/turns.sh" "$probe" "$work" ChangesTheKeyboardMapping IsFresh >"$work/pool.out" 2>&1 ||
  Fail "xservers 1 with a spoiling test: status $?: $(cat "$work/pool.out")"
read -r number pid <"$work/slot" || Fail "no slot was written"
[ "$(Shown "$work/ChangesTheKeyboardMapping.out")" = "${number:-} ${pid:-}" ] ||
  Fail "the spoiling test did not take the pool's server ${pid:-}"
shown=$(Shown "$work/IsFresh.out")
[ -n "$shown" ] && [ "${shown#* }" != "${pid:-}" ] ||
  Fail "after a changed keyboard mapping the next test took the pool's server ${shown:-(none)} again"
[ "$(cat "$work/IsFresh.status")" = 0 ] ||
  Fail "the test after a spoiled slot failed: $(grep -A3 -E 'Failure|FAILED' "$work/IsFresh.out" | head -n 20)"

# A slot whose server has died is let go, even when another server has taken its display: the
# test starts its own server and passes.
cat >"$work/dead.sh" <<'SH'
read -r number pid <"$GX42_XSERVERS/slot-0"
echo "$number $pid" >"$2/slot"
kill -TERM "$pid"
# Dead, it stays a zombie until the tool reaps it at its end; its display is free.
while [ "$(cut -d' ' -f3 "/proc/$pid/stat")" != Z ]; do sleep 0.01; done
Xvfb ":$number" -screen 0 1600x1200x24 -nolisten tcp >/dev/null 2>&1 &
other=$!
echo "$other" >"$2/other"
for _ in $(seq 500); do [ -S "/tmp/.X11-unix/X$number" ] && break; sleep 0.01; done
"$1" --gtest_filter=SharedServer.IsFresh >"$2/dead.out" 2>&1
status=$?
kill "$other"
wait "$other"
exit "$status"
SH
"$xservers" 1 -- bash "$work/dead.sh" "$probe" "$work" >"$work/pool.out" 2>&1 ||
  Fail "a test on a dead slot's server: status $?: $(grep -A3 -E 'Failure|FAILED' "$work/dead.out" | head -n 20)"
read -r number pid <"$work/slot" || Fail "no slot was written"
shown=$(Shown "$work/dead.out")
[ -n "$shown" ] && [ "${shown#* }" != "${pid:-}" ] && [ "${shown#* }" != "$(cat "$work/other")" ] ||
  Fail "a test had no server, the dead one's or the one at its display: ${shown:-(none)}"

# With no slot at all, each test starts its own server.
"$xservers" 0 -- "$probe" --gtest_filter=SharedServer.IsFresh >"$work/none.out" 2>&1 ||
  Fail "xservers 0: status $?: $(tail -n 5 "$work/none.out")"
[ -n "$(Shown "$work/none.out")" ] || Fail "xservers 0: the test had no display"

# Another account finds root's pool private (mode 0700): it starts its own server.
user=61999
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: no second account to try the pool from"
elif ! setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$probe" -a -r "$build/CTestTestfile.cmake"; then
  echo "$build is out of an ordinary user's reach: no second account to try the pool from"
else
  cat >"$work/other.sh" <<'SH'
cat "$GX42_XSERVERS/slot-0" >"$2/slot"
setpriv --reuid="$3" --regid="$3" --clear-groups env -i HOME=/tmp PATH=/usr/bin:/bin GX42_XSERVERS="$GX42_XSERVERS" \
  "$1" --gtest_filter=SharedServer.IsFresh >"$2/other.out" 2>&1
SH
  "$xservers" 1 -- bash "$work/other.sh" "$probe" "$work" "$user" >"$work/pool.out" 2>&1 ||
    Fail "another account on root's pool: status $?: $(tail -n 20 "$work/other.out")"
  read -r number pid <"$work/slot" || Fail "no slot was written"
  shown=$(Shown "$work/other.out")
  [ -n "$shown" ] && [ "${shown#* }" != "${pid:-}" ] ||
    Fail "another account took root's server ${shown:-(none)} from its pool"
fi

# The tool's end: COMMAND's status, its servers stopped, its folder removed...
status=0
"$xservers" 2 -- bash -c 'echo "$GX42_XSERVERS" >"$1/folder"; cat "$GX42_XSERVERS"/slot-? >"$1/slots"; exit 3' _ "$work" \
  >"$work/pool.out" 2>&1 || status=$?
[ "$status" -eq 3 ] || Fail "xservers 2 -- (exit 3) ended with status $status, not 3: $(cat "$work/pool.out")"
[ "$(wc -l <"$work/slots")" -eq 2 ] || Fail "xservers 2 wrote $(wc -l <"$work/slots") slots, not 2"
while read -r number pid; do
  ! IsXvfb "$pid" || Fail "the server $pid of display :$number runs on after COMMAND ended"
done <"$work/slots"
[ ! -e "$(cat "$work/folder")" ] || Fail "xservers left its folder $(cat "$work/folder")"

# ...and when the tool itself is killed with SIGTERM, passed on to COMMAND.
rm -f "$work/slots" "$work/folder"
"$xservers" 2 -- bash -c 'echo "$GX42_XSERVERS" >"$1/folder"; cat "$GX42_XSERVERS"/slot-? >"$1/slots.new";
  mv "$1/slots.new" "$1/slots"; exec sleep 60' _ "$work" >"$work/pool.out" 2>&1 &
tool=$!
for _ in $(seq 300); do
  [ -e "$work/slots" ] && break
  sleep 0.05
done
[ -e "$work/slots" ] || Fail "xservers 2 never ran its command"
kill -TERM "$tool"
status=0
wait "$tool" || status=$?
tool=
[ "$status" -eq 143 ] || Fail "xservers killed with SIGTERM ended with status $status, not 143"
while read -r number pid; do
  ! IsXvfb "$pid" || Fail "the server $pid of display :$number runs on after xservers was killed"
done <"$work/slots"
[ ! -e "$(cat "$work/folder")" ] || Fail "xservers, killed, left its folder $(cat "$work/folder")"

[ "$failures" -eq 0 ] || exit 1
echo "shared servers: all checks passed"
