#!/usr/bin/env bash
# Runs a test of the checker as an ordinary user runs the checker, with no right of root's:
#   as_user.sh BUILD_DIR COMMAND [ARGUMENT]...
# Run by root, COMMAND runs as a user id of no account (setpriv, no groups), with a home of its
# own, a clean environment and a copy of BUILD_DIR in that home, owned by it: that user reads
# the tree but cannot write root's build, as a student reads a teacher's. Every argument equal
# to BUILD_DIR names the copy instead; GX42_CHECK_BUILT tells the scripts it is built. Run by
# anyone else there is nothing to add (the test runs as that user already): status 77, skipped;
# so too where the tree lies out of an ordinary user's reach.
# Costs the copy of the build, about 150 MB and a third of a second.
set -euo pipefail
build=$1
shift
[ "$(id -u)" -eq 0 ] || { echo "as_user.sh: not root: the test itself runs as this user"; exit 77; }
user=61999
# The test's scripts and the build's programs are read where they are: a tree below a private
# folder (a home of mode 700, say) is out of that user's reach, as it would be of a student's.
if ! setpriv --reuid="$user" --regid="$user" --clear-groups test -x "$build/tools/sandbox/sandbox" -a -r "$build/CTestTestfile.cmake"; then
  echo "as_user.sh: $build is out of an ordinary user's reach (a folder on its path is private): not run"
  exit 77
fi
home=$(mktemp -d /tmp/gx42-user.XXXXXX)
trap 'rm -rf "$home"' EXIT
mkdir "$home/build" "$home/state"
# Not what the suite writes while it runs: the start checks' answers (the copy has its own,
# GX42_STATE_DIR below), ctest's logs and the reports. cp fails on a file renamed away while it
# reads the folder, as those are.
shopt -s dotglob
for entry in "$build"/*; do
  case "${entry##*/}" in test-state|Testing|check-report|class-report) continue ;; esac
  cp -a "$entry" "$home/build/"
done
shopt -u dotglob
chown -R "$user:$user" "$home"
chmod 700 "$home"
args=()
for a in "$@"; do
  if [ "$a" = "$build" ]; then args+=("$home/build"); else args+=("$a"); fi
done
cd "$home"
status=0
setpriv --reuid="$user" --regid="$user" --clear-groups \
  env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 USER=student \
  GX42_BUILD="$home/build" GX42_CHECK_BUILT=1 GX42_STATE_DIR="$home/state" \
  ${GX42_JOBS:+GX42_JOBS="$GX42_JOBS"} "${args[@]}" || status=$?
exit "$status"
