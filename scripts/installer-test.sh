#!/usr/bin/env bash
# Checks the Windows Installer package under Wine, in a fresh prefix of its
# own: a per-user install with every file in place, the entry under the
# installed apps with its version and uninstaller, the Start-menu shortcut
# starting the program, a later version upgrading it in place, the uninstall
# removing it and leaving the data folder byte for byte as it was, and the
# portable mode keeping its data beside the program.
#   scripts/installer-test.sh [BUILD_DIR]   (default build/win; the package
#                                            is made first if needed)
# TAPWISE_INSTALLER_SHOTS=DIR also saves screenshots there. Ends with
# "installer: N checks passed" or "installer FAILED: ..." and exits non-zero
# on a failure.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
build=${1:-build/win}

fail() {
  echo "installer FAILED: $*"
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
  wineserver -k >/dev/null 2>&1
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  exit 1
}
checks=0
ok() {
  checks=$((checks + 1))
  echo "[installer] ok: $*"
}

cmake --build "$build" --target installer >/dev/null || fail "the package could not be made"
msi=$(ls "$build"/Tapwise-*-win64.msi 2>/dev/null | head -1)
[ -f "$msi" ] || fail "no package in $build"
version=$(sed -E 's/.*Tapwise-([0-9.]+)-win64\.msi/\1/' <<<"$msi")
next=$(awk -F. '{print $1 "." $2 "." $3 + 1}' <<<"$version")

work=$TAPWISE_CACHE/installer-test
rm -rf "$work"
mkdir -p "$work"
# A later version of the same program, made the way the build makes its own.
mapfile -t args <"$build/packaging/installer-args.txt"
next_msi=$work/Tapwise-$next-win64.msi
env LC_ALL=C.UTF-8 cmake -DVERSION="$next" -DOUT="$next_msi" -DWORK="$work/next" "${args[@]}" \
  >"$work/next.log" 2>&1 || fail "the package of version $next could not be made ($work/next.log)"

export WINEPREFIX=$work/prefix
env -u DISPLAY wineboot --init >/dev/null 2>&1
wineserver -w
user_dir=$(ls -d "$WINEPREFIX"/drive_c/users/*/AppData 2>/dev/null | grep -v /Public/ | head -1)
[ -d "$user_dir" ] || fail "the new prefix has no user folder"
install_dir=$user_dir/Local/Programs/Tapwise
data_dir=$user_dir/Roaming/Mirelane
shortcut="$user_dir/Roaming/Microsoft/Windows/Start Menu/Programs/Tapwise.lnk"

source scripts/wine-session.sh
xvfb_start || fail "no X display could be started"
xvfb_pid=$TAPWISE_XVFB_PID

shot() {  # name
  [ -n "${TAPWISE_INSTALLER_SHOTS:-}" ] || return 0
  mkdir -p "$TAPWISE_INSTALLER_SHOTS"
  import -window root "$TAPWISE_INSTALLER_SHOTS/$1.png"
}

msiexec() {  # arguments...
  wine msiexec "$@" </dev/null >/dev/null 2>&1
  local rc=$?
  wineserver -w
  return $rc
}

# The products the installed-apps list shows, as "{code}|||name" lines.
products() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep '|||Tapwise$'; }

uninstall_value() {  # product code, value name
  local key="Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" hive
  for hive in HKCU HKLM; do
    wine reg query "$hive\\$key" /v "$2" 2>/dev/null | tr -d '\r' |
      sed -nE "s/^ *$2 +REG_[A-Z_]+ +(.*)$/\1/p" | grep . && return 0
  done
  return 1
}

# Starts a program (a shortcut through the shell, or an executable), waits
# for its main window and closes it the way the learner does.
run_until_window() {  # what to start, description
  wine start /unix "$1" </dev/null >/dev/null 2>&1 &
  program_pid=$!
  timeout 60 xdotool search --sync --onlyvisible --name '^Tapwise' >/dev/null 2>&1 ||
    fail "no Tapwise window appeared after starting $2"
}
close_program() {
  wine taskkill /im Tapwise.exe >/dev/null 2>&1
  timeout 60 wineserver -w || fail "Tapwise did not end when closed"
  wait "$program_pid" 2>/dev/null
  program_pid=
}

# The data folder: every file with its checksum, and every folder.
manifest() { (cd "$1" && find . -type d | sort && find . -type f -print0 | sort -z | xargs -0r sha256sum); }

# ---- Install ----
msiexec /i "$(winepath -w "$msi")" /qn || fail "msiexec /i returned $?"
cmp -s "$install_dir/Tapwise.exe" "$build/app/Tapwise.exe" || fail "Tapwise.exe is not installed as built"
cmp -s "$install_dir/NOTICE.txt" resources/NOTICE.txt || fail "NOTICE.txt is not installed beside the program"
diff -r problems "$install_dir/problems" >"$work/problems.diff" ||
  fail "the installed exercises differ from the built-in ones ($work/problems.diff)"
ok "msiexec /i installed Tapwise.exe, NOTICE.txt and $(find problems -type f | wc -l) exercise files, names and bytes as built, in the user's own programs folder"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Tapwise" ] || fail "something was installed for all users"
[ "$(products | wc -l)" = 1 ] || fail "the installed apps list $(products | wc -l) Tapwise entries"
code=$(products | cut -d'|' -f1)
[ "$(uninstall_value "$code" DisplayVersion)" = "$version" ] || fail "the installed apps entry does not show version $version"
uninstall_value "$code" UninstallString | grep -qi "msiexec.exe /X$code" || fail "the entry has no uninstaller"
ok "the installed apps list Tapwise $version with its uninstaller"

# ---- The shortcut starts the program ----
[ -f "$shortcut" ] || fail "there is no Start-menu shortcut"
run_until_window "$shortcut" "the Start-menu shortcut"
shot started-from-shortcut
[ -f "$data_dir/history.sqlite3" ] || fail "the program started from the shortcut made no history in $data_dir"
close_program
ok "the Start-menu shortcut starts the installed program, which keeps its data in $data_dir"

# The learner's own files join the data folder.
mkdir -p "$data_dir/problems" "$data_dir/backups"
printf '\xef\xbb\xbfmy own exercise\n' >"$data_dir/problems/自分の問題.txt"
cp "$data_dir/history.sqlite3" "$data_dir/backups/history-2027-01-04.sqlite3"
manifest "$data_dir" >"$work/data-before.txt"

# ---- Upgrade ----
msiexec /i "$(winepath -w "$next_msi")" /qn || fail "msiexec /i of version $next returned $?"
[ "$(products | wc -l)" = 1 ] || fail "after the upgrade the installed apps list $(products | wc -l) Tapwise entries"
next_code=$(products | cut -d'|' -f1)
[ "$next_code" != "$code" ] || fail "the upgrade kept the old product"
[ "$(uninstall_value "$next_code" DisplayVersion)" = "$next" ] || fail "the upgraded entry does not show version $next"
cmp -s "$install_dir/Tapwise.exe" "$build/app/Tapwise.exe" && diff -r -q problems "$install_dir/problems" >/dev/null ||
  fail "the upgrade did not leave the program in place"
ok "version $next replaced version $version in place (one entry, the same folder)"
if [ -n "${TAPWISE_INSTALLER_SHOTS:-}" ]; then
  wine uninstaller </dev/null >/dev/null 2>&1 &
  uninstaller_pid=$!
  if timeout 30 xdotool search --sync --onlyvisible --name . >/dev/null 2>&1; then
    sleep 2
    shot installed-apps
  fi
  kill "$uninstaller_pid" 2>/dev/null
  wine taskkill /im uninstaller.exe >/dev/null 2>&1
  wineserver -k
  wait "$uninstaller_pid" 2>/dev/null
fi

# ---- Uninstall ----
msiexec /x "$(winepath -w "$next_msi")" /qn || fail "msiexec /x returned $?"
[ ! -e "$install_dir" ] || fail "the uninstall left $install_dir"
[ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu shortcut"
[ "$(products | wc -l)" = 0 ] || fail "the installed apps still list Tapwise"
manifest "$data_dir" >"$work/data-after.txt"
cmp -s "$work/data-before.txt" "$work/data-after.txt" || fail "the uninstall changed the data folder"
ok "msiexec /x removed the program, its shortcut and its entry; the data folder is byte for byte as it was ($(grep -c '  ./' "$work/data-after.txt") files)"

# ---- Portable mode ----
usb=$work/usb/Tapwise
mkdir -p "$usb"
cp "$build/app/Tapwise.exe" "$usb/"
cp -r problems "$usb/"
: >"$usb/portable.txt"
run_until_window "$usb/Tapwise.exe" "the portable program"
shot portable
[ -f "$usb/data/history.sqlite3" ] || fail "the portable program keeps no history beside it"
close_program
manifest "$data_dir" >"$work/data-portable.txt"
cmp -s "$work/data-before.txt" "$work/data-portable.txt" || fail "the portable program wrote into the user's data folder"
ok "with portable.txt beside Tapwise.exe the data folder is $usb/data, and the user's is untouched"

wineserver -k >/dev/null 2>&1
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
rm -rf "$work"
echo "installer: $checks checks passed"
