#!/usr/bin/env bash
# Tests of the sandbox of scripts/check (tools/sandbox), on small commands:
#   sandbox_test.sh SANDBOX SOURCE_DIR
# What the command sees and may do, how it ends, and each limit named when broken. Costs about
# 5 s: a dozen runs, the longest the 1 s processor limit and the 2 s time limit.
set -euo pipefail
sandbox=$1
src=$2

work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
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
[ "$(stat -c %u "$work/rw/new")" = 65534 ] || Fail "view: the file written is not the user's"
Run --uid 0 -- true
[ "$status" -ne 0 ] || Fail "--uid 0 was taken"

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
# A user of its own: the process limit counts every process of the user on the machine.
Expect "started more than 31 processes and threads" --procs 32 --uid 64999 -- perl -e 'fork while 1'
Expect "wrote a file larger than 4 MB" --file-size 4 -- sh -c "head -c 10000000 /dev/zero >$work/rw/big"
Expect "wrote more than 8 MB of files" --disk 8 -- sh -c "for i in 1 2 3 4 5 6; do head -c 2000000 /dev/zero >$work/rw/f\$i; done; sleep 2"
Expect "wrote more than 1 MB to standard error" --output 1 -- sh -c 'yes >&2'
[ "$(wc -c <"$work/err")" -eq 1048576 ] || Fail "standard error holds $(wc -c <"$work/err") bytes, not 1 MB"
# A file that was there before is not counted as written.
head -c 10000000 /dev/zero >"$work/rw/before"
Run --file-size 4 -- cat "$work/rw/before"
[ "$status" -eq 0 ] && [ -z "$verdict" ] || Fail "a file of the caller's: status $status, verdict '$verdict'"

[ "$failures" -eq 0 ] || exit 1
echo "sandbox: all checks passed"
