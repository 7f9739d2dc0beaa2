#!/usr/bin/env bash
# Tests of the sandbox of scripts/check (tools/sandbox), on small commands:
#   sandbox_test.sh SANDBOX SOURCE_DIR
# What the command sees and may do, how it ends, and each limit named when broken. Costs about
# 6 s: a score of runs, the longest the 1 s processor limit and the 2 s time limit. Run as root
# the command is another user of the machine; run by anyone else (tests/checker/as_user.sh runs
# it so from a root suite), a user of a namespace of its own: the same checks hold for both.
set -euo pipefail
sandbox=$1
src=$2

work=$(mktemp -d)
chmod 755 "$work"
sleepers=()
outside=
cleanup() {
  [ ${#sleepers[@]} -eq 0 ] || kill "${sleepers[@]}" 2>/dev/null || true
  [ -z "$outside" ] || rm -rf "$outside"
  rm -rf "$work"
}
trap cleanup EXIT
# As root, the command's user is the one asked for; otherwise it is the caller, seen from
# inside as the user asked for.
if [ "$(id -u)" -eq 0 ]; then owner=65534; else owner=$(id -u); fi
mkdir -m 777 "$work/rw"
mkdir "$work/ro"
echo visible >"$work/ro/file"
failures=0
Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Runs the sandbox with the arguments given; its status in `status`, what the command printed
# in out and err, the verdict in `verdict`.
Run() {
  rm -f "$work/verdict"
  # In a subshell whose own messages ("Killed") are dropped.
  status=$( (GX42_SANDBOX_HIDE=$src "$sandbox" --rw "$work/rw" --ro "$work/ro" --verdict "$work/verdict" "$@" \
    >"$work/out" 2>"$work/err"; echo $?) 2>/dev/null)
  verdict=$(cat "$work/verdict" 2>/dev/null || true)
}

# The view: an unprivileged user, its two folders and nothing else of the caller's, the
# hidden tree empty, no network.
Run -- bash -c 'id -u; cat '"$work/ro/file"'; echo x >'"$work/rw/new"'; echo x >'"$work/ro/new"' 2>/dev/null || echo ro;
  ls -A '"$work"' | tr "\n" " "; ls -A '"$src"' | wc -l; ls -A /root | wc -l;
  (echo >/dev/tcp/127.0.0.1/1) 2>/dev/null || echo offline'
[ "$status" -eq 0 ] || Fail "view: status $status: $(cat "$work/err")"
[ "$(tr '\n' ' ' <"$work/out")" = "65534 visible ro ro rw 0 0 offline " ] || Fail "view: $(tr '\n' ' ' <"$work/out")"
[ -f "$work/rw/new" ] && [ ! -e "$work/ro/new" ] || Fail "view: the folders are not as given"
[ "$(stat -c %u "$work/rw/new")" = "$owner" ] || Fail "view: the file written is $(stat -c %u "$work/rw/new")'s, not $owner's"
Run --uid 0 -- true
[ "$status" -ne 0 ] || Fail "--uid 0 was taken"
# Only the system's own folders show: a readable file in a data folder of the machine's does
# not (as root one is planted under /srv; /opt, /var, /mnt and /media are looked at as they are).
if [ "$(id -u)" -eq 0 ] && [ -d /srv ]; then
  outside=$(mktemp -d /srv/gx42-sandbox-test.XXXXXX)
  chmod 755 "$outside"
  echo "last year's marks" >"$outside/gradebook"
  chmod 644 "$outside/gradebook"
fi
Run -- sh -c 'for d in /srv /opt /var /mnt /media /home /root /boot; do find "$d" -type f 2>/dev/null; done | head -n 3'
[ "$status" -eq 0 ] && [ ! -s "$work/out" ] || Fail "files outside the system's folders show: $(cat "$work/out")"
# The environment names nothing of the caller's nor of the checker's; --setenv adds a
# variable, and the renderer's and grabber's settings pass.
GX42_SECRET=1 CALLER_PATH=$work Run --setenv ANSWER 42 -- env
for v in GX42_SECRET CALLER_PATH GX42_SANDBOX_HIDE PWD OLDPWD; do
  if grep -q "^$v=" "$work/out"; then Fail "the command's environment holds $v"; fi
done
grep -q -x "HOME=/tmp" "$work/out" && grep -q -x "ANSWER=42" "$work/out" ||
  Fail "the command's environment: $(tr '\n' ' ' <"$work/out")"
if grep -F -q "$work" "$work/out"; then Fail "the command's environment names a folder of the caller's"; fi
GRAB_DIR=/x LP_NUM_THREADS=2 Run -- env
grep -q -x "GRAB_DIR=/x" "$work/out" && grep -q -x "LP_NUM_THREADS=2" "$work/out" ||
  Fail "the grabber's and renderer's settings do not pass: $(tr '\n' ' ' <"$work/out")"
# --test says nothing where the sandbox works, and why where bwrap is missing.
tested=$("$sandbox" --test) && [ -z "$tested" ] || Fail "--test: '$tested'"
mkdir -p "$work/nobwrap"
for t in true sh; do ln -sf "$(command -v $t)" "$work/nobwrap/$t"; done
status=0
tested=$(PATH=$work/nobwrap "$sandbox" --test) || status=$?
[ "$status" -eq 1 ] && [[ "$tested" == "bubblewrap (bwrap) is not installed: "* ]] ||
  Fail "--test without bwrap: status $status, '$tested'"

# How it ends: the command's exit status or signal, passed on; signals passed in.
Run -- sh -c 'exit 7'
[ "$status" -eq 7 ] && [ -z "$verdict" ] || Fail "exit 7: status $status, verdict '$verdict'"
Run -- sh -c 'kill -SEGV $$'
[ "$status" -eq 139 ] && [ -z "$verdict" ] || Fail "SIGSEGV: status $status, verdict '$verdict'"
# What the command writes to the descriptors it was given does not forge its ending.
Run -- bash -c 'for fd in $(seq 3 30); do { echo "exit 0"; echo "limit forged"; } >&$fd; done 2>/dev/null; exit 5'
[ "$status" -eq 5 ] && [ -z "$verdict" ] || Fail "forged ending: status $status, verdict '$verdict'"
"$sandbox" -- sh -c 'trap "echo got USR1; exit 3" USR1; while :; do sleep 0.05; done' >"$work/out" 2>&1 &
pid=$!
sleep 0.5
kill -USR1 "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 3 ] && grep -q "got USR1" "$work/out" || Fail "SIGUSR1: status $status, $(cat "$work/out")"

# Each limit, broken, named; the command ended by SIGKILL.
Expect() {
  local what=$1
  shift
  Run "$@"
  [ "$verdict" = "$what" ] || Fail "'$what': verdict '$verdict', status $status, $(head -c 300 "$work/err")"
  [ "$status" -eq 137 ] || Fail "'$what': status $status, not 137"
}
Expect "used more than 1 s of processor time" --cpu 1 -- sh -c 'while :; do :; done'
Expect "ran for more than 2 s" --time 2 -- sleep 30
Expect "used more than 64 MB of memory" --memory 64 -- sh -c 'head -c 300000000 /dev/zero | tail -c 300000000 >/dev/null'
# The process limit counts the command's processes alone: forty of the caller's own, started
# first, neither take part of it nor are touched by it.
for _ in $(seq 40); do sleep 60 & sleepers+=($!); done
Expect "started more than 31 processes and threads" --procs 32 --uid 64999 -- perl -e 'fork while 1'
for p in "${sleepers[@]}"; do kill -0 "$p" 2>/dev/null || { Fail "a process of the caller's ended with the fork bomb"; break; }; done
kill "${sleepers[@]}" 2>/dev/null || true
sleepers=()
Expect "wrote a file larger than 4 MB" --file-size 4 -- sh -c "head -c 10000000 /dev/zero >$work/rw/big"
Expect "wrote more than 8 MB of files" --disk 8 -- sh -c "for i in 1 2 3 4 5 6; do head -c 2000000 /dev/zero >$work/rw/f\$i; done; sleep 2"
Expect "wrote more than 1 MB to standard error" --output 1 -- sh -c 'yes >&2'
[ "$(wc -c <"$work/err")" -eq 1048576 ] || Fail "standard error holds $(wc -c <"$work/err") bytes, not 1 MB"
# A file that was there before is not counted as written.
head -c 10000000 /dev/zero >"$work/rw/before"
Run --file-size 4 -- cat "$work/rw/before"
[ "$status" -eq 0 ] && [ -z "$verdict" ] || Fail "a file of the caller's: status $status, verdict '$verdict'"
# A verdict file that is a link is not written through: the private file it names is unchanged.
echo "private" >"$work/private"
chmod 600 "$work/private"
ln -sf "$work/private" "$work/verdict-link"
status=$( ("$sandbox" --output 1 --verdict "$work/verdict-link" -- sh -c 'yes' >/dev/null 2>"$work/err"; echo $?) 2>/dev/null)
[ "$(cat "$work/private")" = private ] && [ -L "$work/verdict-link" ] || Fail "the verdict was written through a link"
[ "$status" -eq 137 ] && grep -q "wrote more than 1 MB to standard output (not written to" "$work/err" ||
  Fail "a verdict link: status $status, $(cat "$work/err")"
# A command that kills its supervisor (it can, where both are the caller's user) ends as stopped,
# never as passed.
Run -- sh -c 'kill -9 $PPID 2>/dev/null; sleep 1; exit 0'
if [ "$(id -u)" -eq 0 ]; then
  [ "$status" -eq 0 ] && [ -z "$verdict" ] || Fail "the supervisor, root's, was stopped: status $status"
else
  [ "$status" -eq 137 ] && [ "$verdict" = "stopped the sandbox's watch of its processes" ] ||
    Fail "the supervisor stopped: status $status, verdict '$verdict'"
fi

[ "$failures" -eq 0 ] || exit 1
echo "sandbox: all checks passed"
