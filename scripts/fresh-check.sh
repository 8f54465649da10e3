#!/usr/bin/env bash
# Tries the README's commands the way a new machine meets them: makes a
# minimal Debian 12 tree with debootstrap (its packages kept as a tarball in
# .cache/fresh, so later checks download nothing for the base), clones the
# current commit into it and runs scripts/run.sh and scripts/test.sh there in
# a clean environment (no locale; no DISPLAY for test.sh; run.sh gets a
# private Xvfb display as a desktop would give it). Prints each command's
# closing line and time, and one closing line of its own. Needs root, a
# network mirror and a few GB; not part of CI.
#   scripts/fresh-check.sh [--cores N] [--all] [--keep]
#     --cores N  run the commands on N cores only (taskset), as a small machine
#     --all      also run scripts/tidy.sh, scripts/fuzz.sh 5 and scripts/bench.sh
#     --keep     leave the tree in .cache/fresh/root afterwards
# The mirror is the one this machine's apt sources name; the tree gets the
# same sources.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh

cores=
all=0
keep=0
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=${2:?--cores needs a number}; shift 2 ;;
    --all) all=1; shift ;;
    --keep) keep=1; shift ;;
    *) echo "usage: scripts/fresh-check.sh [--cores N] [--all] [--keep]" >&2; exit 2 ;;
  esac
done
say() { printf '[fresh] %s\n' "$*"; }
die() { say "FAILED: $*"; echo "fresh-check: FAILED ($*)"; exit 1; }

[ "$(id -u)" = 0 ] || die "needs root (debootstrap, chroot and mounts)"
[ -z "$(git status --porcelain --untracked-files=no)" ] ||
  say "note: uncommitted changes are not part of the check; it runs commit $(git rev-parse --short HEAD)"
commit=$(git rev-parse HEAD)

# ---- The mirror, from this machine's apt sources (deb822 or one-line form).
mirror=$(python3 - <<'EOF'
import glob, re
uris = []
for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    for stanza in re.split(r"\n\s*\n", open(path).read()):
        fields = dict(re.findall(r"^(\w[\w-]*):\s*(.*)$", stanza, re.M))
        if "deb" in fields.get("Types", "").split() and "bookworm" in fields.get("Suites", "").split():
            uris += fields.get("URIs", "").split()
for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    try:
        for line in open(path):
            m = re.match(r"\s*deb\s+(?:\[[^\]]*\]\s+)?(\S+)\s+bookworm\s", line)
            if m:
                uris.append(m.group(1))
    except OSError:
        pass
print(uris[0] if uris else "")
EOF
)
[ -n "$mirror" ] || die "no Debian 12 (bookworm) mirror in this machine's apt sources"

if ! command -v debootstrap >/dev/null 2>&1; then
  say "installing debootstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null 2>&1 ||
    die "could not install debootstrap"
fi

work=$TAPWISE_CACHE/fresh
root=$work/root
base=$work/bookworm-minbase.tar.gz
mkdir -p "$work"

mounted=()
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -R -l "${mounted[$i]}" 2>/dev/null; done
  mounted=()
  if [ $keep = 0 ] && [ -d "$root" ]; then rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT

# ---- The tree: minbase from the cached tarball.
if grep -qs " $root/" /proc/mounts; then die "$root still has mounts from an earlier check"; fi
rm -rf --one-file-system "$root"
if [ ! -s "$base" ]; then
  say "downloading the Debian 12 minbase packages from $mirror (once; kept in $base)"
  debootstrap --variant=minbase --make-tarball="$base.part" bookworm "$work/tarball-tmp" "$mirror" \
    >"$work/debootstrap-tarball.log" 2>&1 || { tail -5 "$work/debootstrap-tarball.log"; die "debootstrap --make-tarball"; }
  rm -rf "$work/tarball-tmp"
  mv "$base.part" "$base"
fi
say "making a minimal Debian 12 tree in $root"
t0=$(date +%s)
debootstrap --variant=minbase --unpack-tarball="$base" bookworm "$root" "$mirror" \
  >"$work/debootstrap.log" 2>&1 || { tail -5 "$work/debootstrap.log"; die "debootstrap"; }
say "tree made in $(($(date +%s) - t0)) s"
# The same package sources as this machine, and its name service.
rm -f "$root/etc/apt/sources.list"
cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/" 2>/dev/null
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# This machine's own certificate authorities (a network's proxy may need
# them, as it needs the name service); the system's list takes them in when
# the set-up installs ca-certificates.
if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi

# No service a package installs is started inside the tree (they would run
# beside this machine's own), as in any chroot.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

# /dev and /sys with everything under them, as slaves, so that nothing
# mounted or unmounted in the tree reaches this machine's own.
bind() {  # SOURCE TARGET [mount options...]
  local src=$1 dst=$root$2
  shift 2
  mkdir -p "$dst"
  mount "$@" "$src" "$dst" || die "mount $dst"
  mounted+=("$dst")
  case " $* " in *" --rbind "*) mount --make-rslave "$dst" ;; esac
}
bind proc /proc -t proc
bind /sys /sys --rbind
bind /dev /dev --rbind
mkdir -p /tmp/.X11-unix
bind /tmp/.X11-unix /tmp/.X11-unix --bind

# ---- The project, as a new user gets it: a clone of the current commit.
say "cloning commit ${commit:0:12}"
git clone -q --no-hardlinks --no-checkout "$PWD" "$root/root/tapwise" || die "git clone"
git -C "$root/root/tapwise" checkout -q "$commit" || die "git checkout $commit"

# in_tree [env NAME=VALUE...] COMMAND...: runs in the tree with a bare
# environment (no locale, no DISPLAY unless given), on the chosen cores.
in_tree() {
  local pin=()
  [ -n "$cores" ] && pin=(taskset -c "0-$((cores - 1))")
  "${pin[@]}" chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM=dumb "$@"
}

results=()
# ---- scripts/run.sh: until its window is on the display.
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || die "this machine needs Xvfb and xdotool (scripts/setup.sh)"
source scripts/wine-session.sh
xvfb_start 150 || die "no X display could be started"
display=$DISPLAY
unset DISPLAY
xvfb_pid=$TAPWISE_XVFB_PID
say "scripts/run.sh (display $display)"
t0=$(date +%s)
in_tree DISPLAY="$display" bash -c 'cd /root/tapwise && exec scripts/run.sh' >"$work/run.log" 2>&1 &
run_pid=$!
shown=0
while kill -0 $run_pid 2>/dev/null; do
  if DISPLAY=$display xdotool search --onlyvisible --name '^Tapwise' >/dev/null 2>&1; then
    shown=1
    break
  fi
  sleep 1
done
run_s=$(($(date +%s) - t0))
if [ $shown = 1 ]; then
  sleep 2
  DISPLAY=$display import -window root "$work/run.png" 2>/dev/null
  results+=("run.sh: window shown after $run_s s (picture: $work/run.png)")
else
  tail -20 "$work/run.log"
  results+=("run.sh: FAILED, no window (exit $(wait $run_pid; echo $?), log: $work/run.log)")
fi
in_tree bash -c 'cd /root/tapwise && source scripts/lib.sh && wineserver -k' >/dev/null 2>&1
kill $run_pid 2>/dev/null
wait $run_pid 2>/dev/null
kill $xvfb_pid 2>/dev/null
wait $xvfb_pid 2>/dev/null
xvfb_pid=
say "${results[-1]}"

# step NAME COMMAND...: a script of the README in the tree; its last line is
# its closing line.
step() {
  local name=$1
  shift
  say "scripts/$name"
  local t0 rc
  t0=$(date +%s)
  in_tree bash -c "cd /root/tapwise && $*" >"$work/$name.log" 2>&1
  rc=$?
  local line
  line=$(tail -1 "$work/$name.log")
  results+=("$name: \"$line\" (exit $rc, $(($(date +%s) - t0)) s)")
  say "${results[-1]}"
  return $rc
}
ok=1
[ $shown = 1 ] || ok=0
step test.sh scripts/test.sh || ok=0
if [ $all = 1 ]; then
  step tidy.sh scripts/tidy.sh || ok=0
  step fuzz.sh scripts/fuzz.sh 5 || ok=0
  if step bench.sh scripts/bench.sh /root/bench-out; then
    missing=$(grep -c 'no result' "$work/bench.sh.log")
    [ "$missing" = 0 ] || { ok=0; results+=("bench.sh: $missing rows without a result"); say "${results[-1]}"; }
  else
    ok=0
  fi
fi

cores_text=${cores:+ on $cores cores}
echo
for r in "${results[@]}"; do echo "  $r"; done
if [ $ok = 1 ]; then
  summary=$(printf '%s; ' "${results[@]}")
  echo "fresh-check: passed$cores_text, commit ${commit:0:12}: ${summary%; }"
else
  echo "fresh-check: FAILED$cores_text, commit ${commit:0:12} (logs in $work)"
  exit 1
fi
