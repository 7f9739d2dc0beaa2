#!/usr/bin/env bash
# The README's class over several machines, run as written by ordinary accounts:
#   machines_test.sh SOURCE_DIR
# Three accounts stand for the machines m1, m2 and m3, each with its own copy of this tree in
# ~/tp2 and the same class of three submissions in ~/tp2/handed-in, reached over ssh through a
# private sshd on 127.0.0.1; a fourth, the teacher's, with its own copy, runs the README's
# commands (taken from README.md, with --only exo1 added) from its home: GNU parallel sends
# one share to each machine, --return brings the reports back and --merge makes the summary.
# The merged marks.csv and class.tsv must be those of one machine's check of the whole class,
# and the marks those the submissions deserve (one right, one drawn wrong, one that does not
# build). Needs root (accounts, sshd): skipped (77) otherwise, and where sshd, GNU parallel or
# rsync is missing. The accounts, the sshd and every file go at the end, even on failure.
# Costs about 4 minutes on 3 cores (250 s), nearly all of it the three machines each building the
# suite at once (as each would the first time); the checks themselves take seconds.
set -euo pipefail
src=$(CDPATH='' cd -- "$1" && pwd)

[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root, to make accounts and start an sshd"; exit 77; }
for c in /usr/sbin/sshd parallel rsync ssh ssh-keygen useradd userdel setpriv; do
  command -v "$c" >/dev/null || { echo "SKIP: no $c (scripts/setup --share, openssh-server)"; exit 77; }
done

work=$(mktemp -d)
accounts=()
sshd=
madeRunSshd=
cleanup() {
  local u p
  [ -z "$sshd" ] || { kill "$sshd" 2>/dev/null || true; wait "$sshd" 2>/dev/null || true; }
  for u in ${accounts[@]+"${accounts[@]}"}; do
    # What is left of the account's sessions, by their ids, then the account and its home.
    for p in $(ps -o pid= -u "$u" 2>/dev/null); do kill -9 "$p" 2>/dev/null || true; done
    userdel -r "$u" >/dev/null 2>&1 || echo "machines_test: could not remove account $u" >&2
  done
  [ -z "$madeRunSshd" ] || rmdir /run/sshd 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
failures=0
Fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
Die() {
  echo "FAILED: $*" >&2
  exit 1
}

# ---- The accounts, each with its own copy of the tree (uncommitted changes included) ----
tag=gx42-$$
machines=(m1 m2 m3)
declare -A user
for m in "${machines[@]}" teacher; do
  u=$tag-$m
  useradd -m -s /bin/bash "$u" || Die "useradd $u"
  accounts+=("$u")
  # Without PAM, sshd refuses an account whose password field says locked ('!').
  usermod -p '*' "$u"
  user[$m]=$u
done
Home() { getent passwd "$1" | cut -d: -f6; }
# Runs a command as account $1, in its home, with a login's environment.
As() {
  local u=$1 h
  shift
  h=$(Home "$u")
  (cd "$h" && setpriv --reuid="$u" --regid="$u" --init-groups \
     env -i HOME="$h" USER="$u" LOGNAME="$u" SHELL=/bin/bash PATH=/usr/local/bin:/usr/bin:/bin \
     LANG=C.UTF-8 "$@")
}

# The tree as it is in SOURCE_DIR, without its builds.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z -c -o --exclude-standard) >"$work/files"
else
  (cd "$src" && find . -path ./build -prune -o -path './build-*' -prune -o -type f -print0) >"$work/files"
fi
for m in "${machines[@]}" teacher; do
  h=$(Home "${user[$m]}")
  rsync -a --from0 --files-from="$work/files" --ignore-missing-args "$src/" "$h/tp2/"
done
[ -x "$(Home "${user[m1]}")/tp2/scripts/check" ] || Die "the copy of the tree has no scripts/check"

# The class: alice right, bob's exo1 drawn with one corner orange, carol's exo1 not compiling.
class=$work/class
for s in alice bob carol; do
  mkdir -p "$class/$s"
  cp "$src"/common/*.cpp "$src"/common/*.h "$class/$s/"
  cp "$src/exo1/main.cpp" "$class/$s/exo1.cpp"
done
sed -i '0,/glColor3d(1, 0, 0);/s//glColor3d(1, 0.6, 0);/' "$class/bob/exo1.cpp"
grep -q 'glColor3d(1, 0.6, 0);' "$class/bob/exo1.cpp" || Die "bob's fault was not planted"
sed -i 's/^void Draw()/void Draw() nonsense/' "$class/carol/exo1.cpp"
grep -q 'Draw() nonsense' "$class/carol/exo1.cpp" || Die "carol's fault was not planted"
for m in "${machines[@]}"; do
  h=$(Home "${user[$m]}")
  cp -r "$class" "$h/tp2/handed-in"
done
for m in "${machines[@]}" teacher; do
  u=${user[$m]}
  chown -R "$u:$u" "$(Home "$u")/tp2"
done

# ---- A private sshd on 127.0.0.1, and the teacher's key and ssh aliases ----------------
ssh=$work/ssh
mkdir -m 700 "$ssh"
ssh-keygen -q -t ed25519 -N '' -C host -f "$ssh/host_key"
teacherHome=$(Home "${user[teacher]}")
As "${user[teacher]}" mkdir -m 700 .ssh
As "${user[teacher]}" ssh-keygen -q -t ed25519 -N '' -C teacher -f .ssh/id_ed25519
for m in "${machines[@]}"; do
  u=${user[$m]}
  As "$u" mkdir -m 700 .ssh
  install -m 600 -o "$u" -g "$u" "$teacherHome/.ssh/id_ed25519.pub" "$(Home "$u")/.ssh/authorized_keys"
done
cat >"$ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1
HostKey $ssh/host_key
PidFile none
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
AuthorizedKeysFile .ssh/authorized_keys
PermitRootLogin no
AllowUsers ${user[m1]} ${user[m2]} ${user[m3]}
X11Forwarding no
PrintMotd no
EOF
# sshd's place for its unprivileged child, made by the openssh-server service when it runs.
if [ ! -d /run/sshd ]; then mkdir -m 755 /run/sshd; madeRunSshd=1; fi
/usr/sbin/sshd -t -f "$ssh/sshd_config" || Die "sshd refuses its configuration"
# A free port: sshd ends at once when the one tried is taken.
port=
for try in 1 2 3 4 5 6 7 8 9 10; do
  p=$((20000 + RANDOM % 40000))
  /usr/sbin/sshd -D -e -f "$ssh/sshd_config" -p "$p" 2>>"$ssh/sshd.log" &
  sshd=$!
  for wait in $(seq 100); do
    kill -0 "$sshd" 2>/dev/null || break
    if (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then port=$p; break; fi
    sleep 0.1
  done
  [ -z "$port" ] || break
  kill "$sshd" 2>/dev/null || true
  wait "$sshd" 2>/dev/null || true
  sshd=
done
[ -n "$port" ] || Die "sshd did not start: $(tail -n 5 "$ssh/sshd.log")"
{
  for m in "${machines[@]}"; do
    printf 'Host %s\n  User %s\n' "$m" "${user[$m]}"
  done
  printf 'Host m1 m2 m3\n  HostName 127.0.0.1\n  Port %s\n  HostKeyAlias gx42-machines\n' "$port"
  printf '  IdentityFile ~/.ssh/id_ed25519\n  IdentitiesOnly yes\n  BatchMode yes\n  StrictHostKeyChecking yes\n'
} >"$teacherHome/.ssh/config"
echo "gx42-machines $(cut -d' ' -f1,2 "$ssh/host_key.pub")" >"$teacherHome/.ssh/known_hosts"
# GNU parallel's notice asking for a citation, said once and for all.
mkdir -p "$teacherHome/.parallel"
touch "$teacherHome/.parallel/will-cite"
chown -R "${user[teacher]}:${user[teacher]}" "$teacherHome/.ssh" "$teacherHome/.parallel"
chmod 600 "$teacherHome/.ssh/config"
for m in "${machines[@]}"; do
  got=$(As "${user[teacher]}" ssh "$m" id -un 2>&1) || true
  [ "$got" = "${user[$m]}" ] || Die "ssh $m: '$got' ($(tail -n 3 "$ssh/sshd.log"))"
done

# ---- The README's commands, from the teacher's home -----------------------------------
readme=$teacherHome/tp2/README.md
block=$(awk '/^### A class larger than one machine/ { s = 1 } s && /^```sh/ { c = 1; next }
             c && /^```/ { exit } c { print }' "$readme")
grep -q '^parallel ' <<<"$block" || Die "no parallel command in the README's section: '$block'"
commands=${block//--class handed-in /--class handed-in --only exo1 }
[ "$commands" != "$block" ] || Die "the README's command has no '--class handed-in ' to add --only to"
echo "The README's commands, run by ${user[teacher]} with m1 m2 m3 its ssh aliases:"
echo "$commands"
status=0
As "${user[teacher]}" timeout 900 bash -c "$commands" >"$work/parallel.log" 2>&1 || status=$?
sed 's/^/  | /' "$work/parallel.log" | tail -n 40

# Each machine checked one share, and only it.
declare -A shareOf=([1]=alice [2]=bob [3]=carol)
for k in 1 2 3; do
  r=$teacherHome/tp2/reports/$k
  [ -f "$r/.gx42-class" ] || { Fail "share $k was not returned: no $r/.gx42-class"; continue; }
  got=$(cd "$r/submissions" 2>/dev/null && { ls -d */ 2>/dev/null || true; } | tr -d / | tr '\n' ' ')
  [ "$got" = "${shareOf[$k]} " ] || Fail "share $k holds '$got', not '${shareOf[$k]}'"
done
for m in "${machines[@]}"; do
  got=$(cd "$(Home "${user[$m]}")/tp2" && { ls reports 2>/dev/null || true; } | tr '\n' ' ')
  [ "$(wc -w <<<"$got")" -eq 1 ] || Fail "$m checked the shares '$got', not one"
done

# One machine's check of the whole class, for the reference.
whole=0
As "${user[teacher]}" ssh m1 'cd tp2 && scripts/check --class handed-in --only exo1 --report whole' \
  >"$work/whole.log" 2>&1 || whole=$?
wholeReport=$(Home "${user[m1]}")/tp2/whole
merged=$teacherHome/tp2/marks
[ "$status" -eq "$whole" ] || Fail "the merge ended with status $status, the whole class's check with $whole"
if [ -f "$merged/marks.csv" ] && [ -f "$wholeReport/marks.csv" ]; then
  cmp -s "$merged/marks.csv" "$wholeReport/marks.csv" ||
    Fail "merged marks.csv differs from the whole class's: $(diff "$merged/marks.csv" "$wholeReport/marks.csv" | head -n 10)"
  # The results, without the first failure's text (its paths name the machine).
  cut -f 1-7 "$merged/class.tsv" >"$work/merged.tsv"
  cut -f 1-7 "$wholeReport/class.tsv" >"$work/whole.tsv"
  cmp -s "$work/merged.tsv" "$work/whole.tsv" ||
    Fail "merged class.tsv differs from the whole class's: $(diff "$work/merged.tsv" "$work/whole.tsv" | head -n 10)"
else
  Fail "no marks.csv: merged $(ls "$merged" 2>&1 | tr '\n' ' '), whole: $(tail -n 5 "$work/whole.log")"
fi
# The marks the submissions deserve: alice all, bob less (a corner drawn wrong), carol none.
Total() { awk -F, -v s="$1" '$1 == s { print $2 }' "$merged/marks.csv" 2>/dev/null || true; }
[ "$(Total alice)" = 20.00 ] || Fail "alice's total '$(Total alice)', not 20.00"
bob=$(Total bob)
awk -v t="$bob" 'BEGIN { exit !(t != "" && t > 0 && t < 20) }' || Fail "bob's total '$bob', not between 0 and 20"
[ "$(Total carol)" = 0.00 ] || Fail "carol's total '$(Total carol)', not 0.00"
[ "$(awk -F'\t' '$1 == "carol" && $2 == "exo1" && $3 == "seen" { print $4 }' "$merged/class.tsv" 2>/dev/null || true)" = "does not build" ] ||
  Fail "carol's exo1 is not 'does not build' in the merged class.tsv"

if [ "$failures" -ne 0 ]; then
  echo "--- the whole class's check on m1:" >&2
  tail -n 20 "$work/whole.log" >&2
  exit 1
fi
echo "The class over three machines: marks merged from three shares equal one machine's, status $status"
