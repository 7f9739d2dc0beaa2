#!/usr/bin/env bash
# scripts/setup as each kind of account meets it, with a fake dpkg-query that says which
# packages are missing and fake apt-get and sudo that only note how they were called: an
# ordinary account that cannot install is told the one apt-get line to ask an administrator
# for and gets status 1; one whose sudo works installs through it; root installs itself.
# Run as root, the ordinary cases run as uid 65534 (setpriv); otherwise as the caller, and the
# root case is left out. Nothing is built or installed: well under a second.
# usage: setup_accounts.sh SOURCE_DIR
set -euo pipefail
src=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$src/scripts/setup" "$work/setup"
# Only what the script needs is on PATH: no real sudo, apt-get or dpkg-query.
mkdir "$work/bin" "$work/sudo-works" "$work/sudo-password"
for c in bash env grep id; do ln -s "$(command -v "$c")" "$work/bin/$c"; done
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/bash
# dpkg-query -W -f='${Package} ${Status}\n' PACKAGE...: a missing package is one removed,
# whose settings are left, as dpkg says of it.
for p in "${@:3}"; do
  if grep -q -x -F -- "$p" "$FAKE/missing"; then
    printf '%s deinstall ok config-files\n' "$p"
  else
    printf '%s install ok installed\n' "$p"
  fi
done
SH
cat >"$work/bin/apt-get" <<'SH'
#!/bin/bash
echo "apt-get $*" >>"$FAKE/log"
SH
# A sudo that needs no password, and one that wants one (so fails with -n, and without a
# terminal too).
cat >"$work/sudo-works/sudo" <<'SH'
#!/bin/bash
[ "$*" = "-n true" ] && exit 0
echo "sudo $*" >>"$FAKE/log"
SH
cat >"$work/sudo-password/sudo" <<'SH'
#!/bin/bash
[ "$1" = -n ] && { echo "sudo: a password is required" >&2; exit 1; }
echo "sudo $*" >>"$FAKE/log"
[ -t 0 ] || { echo "sudo: a terminal is required to read the password" >&2; exit 1; }
SH
chmod 755 "$work"/bin/* "$work"/sudo-*/sudo
mkdir "$work/fake"
chmod 777 "$work/fake"

if [ "$(id -u)" -eq 0 ]; then
  ordinary=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  ordinary=()
fi
failures=0
Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# Cases: who | sudo on PATH (none, works, password) | standard input a terminal | groups |
# the packages missing | status | the calls of apt-get and sudo, ; between them | the last
# line of standard error.
cases=(
  "user|none|no|--share|parallel rsync|1||apt-get install --no-install-recommends parallel rsync"
  "user|none|no||freeglut3-dev|1||apt-get install --no-install-recommends freeglut3-dev"
  "user|password|no|--share --test|rsync openssh-client bubblewrap|1||apt-get install --no-install-recommends rsync openssh-client bubblewrap"
  "user|none|no|--share||0||"
  "user|works|no|--share|rsync|0|sudo apt-get update;sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends rsync|"
  "user|password|yes|--share|rsync|0|sudo apt-get update;sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends rsync|"
  "root|none|no|--share|parallel rsync|0|apt-get update;apt-get install -y --no-install-recommends parallel rsync|"
)
ran=0
for c in "${cases[@]}"; do
  IFS='|' read -r who sudo tty groups missing want calls line <<<"$c"
  as=("${ordinary[@]}")
  if [ "$who" = root ]; then
    [ "$(id -u)" -eq 0 ] || continue
    as=()
  fi
  if [ "$tty" = yes ]; then
    command -v script >/dev/null || continue
  fi
  path=$work/bin
  [ "$sudo" = none ] || path=$path:$work/sudo-$sudo
  rm -f "$work/fake/log" "$work/fake/out" "$work/fake/err"
  printf '%s\n' $missing >"$work/fake/missing"
  run=(env -i HOME="$work/fake" PATH="$path" FAKE="$work/fake" bash "$work/setup" $groups)
  status=0
  if [ "$tty" = yes ]; then
    # script(1) gives the command a terminal as its standard input.
    printf -v quoted '%q ' "${run[@]}"
    "${as[@]}" script -q -e -c "$quoted 2>$work/fake/err" /dev/null >"$work/fake/out" </dev/null || status=$?
  else
    "${as[@]}" "${run[@]}" >"$work/fake/out" 2>"$work/fake/err" </dev/null || status=$?
  fi
  ran=$((ran + 1))
  label="$who, sudo $sudo, terminal $tty, setup $groups, missing '$missing'"
  [ "$status" = "$want" ] || Fail "$label: status $status, not $want ($(tail -n 2 "$work/fake/err"))"
  got=
  [ ! -f "$work/fake/log" ] || got=$(tr '\n' ';' <"$work/fake/log" | sed 's/;$//')
  [ "$got" = "$calls" ] || Fail "$label: called '$got', not '$calls'"
  last=$(tail -n 1 "$work/fake/err")
  [ "$last" = "$line" ] || Fail "$label: last line '$last', not '$line'"
  if [ "$want" = 1 ]; then
    [ ! -s "$work/fake/out" ] || Fail "$label: wrote to standard output: $(head -c 300 "$work/fake/out")"
    grep -q "administrator" "$work/fake/err" || Fail "$label: does not say to ask an administrator"
  fi
  [ -n "$missing" ] || [ ! -s "$work/fake/out" ] || Fail "$label: said something with nothing missing"
done

[ "$failures" -eq 0 ] || exit 1
echo "scripts/setup: $ran kinds of account behave"
