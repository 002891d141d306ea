#!/usr/bin/env bash
# The Debian package as a seller's machine gets it: built from this build folder, checked by the
# desktop's and Debian's validators, installed with dpkg, started by an ordinary user against
# the dev service until the main window is up, then removed leaving nothing under /opt/kavren.
# Usage: check-package.sh <build folder>. Installing needs root (CI runs as root); without it
# the script stops after the validators and says so.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
user=kavren-pkg-test
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pkill -u "$user" 2>/dev/null || true
  if dpkg-query -W kavren-toolbox >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
    dpkg -r kavren-toolbox >/dev/null 2>&1 || true
  fi
  id "$user" >/dev/null 2>&1 && userdel -r "$user" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $2 seconds until the file $1 holds the text $3.
wait_for_text() {
  for _ in $(seq 1 $(($2 * 10))); do
    grep -q "$3" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

echo "== building the package"
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >/dev/null)
deb=$(ls "$work"/kavren-toolbox_*.deb)
echo "$(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
dpkg-deb --info "$deb" | sed -n 's/^ \(Depends\|Recommends\|Installed-Size\):/  \1:/p'
if dpkg-deb --contents "$deb" | grep -q devservice; then
  echo "the dev service is in the package" >&2
  exit 1
fi

echo "== validators"
desktop-file-validate "$source_dir/packaging/com.kavren.toolbox.desktop"
appstreamcli validate --no-net --pedantic "$build/packaging/com.kavren.toolbox.metainfo.xml"
lintian --fail-on error --display-level ">=warning" "$deb"

if [ "$(id -u)" != 0 ]; then
  echo "not root: the install and start as an ordinary user were not tried"
  exit 0
fi

echo "== installed, and started by an ordinary user"
dpkg -i "$deb" >/dev/null
touch "$work/installed"
test -x /opt/kavren/kavrenup
test -f /usr/share/applications/com.kavren.toolbox.desktop
useradd --create-home "$user"
home=$(getent passwd "$user" | cut -d: -f6)

# The dev service from the build's own staged folder, on free ports; the shell it knows is the
# installed one (the package's programs are stripped, so their digest is their own).
"$build/stage/kavren-devservice" --http-port 0 --session-port 0 --shell /opt/kavren/kavrenbox \
  --log "$work/devservice.log" >/dev/null &
pids+=($!)
wait_for_text "$work/devservice.log" 10 "kavren-devservice ready" || { echo "the dev service did not start" >&2; exit 1; }
http=$(sed -n 's/.*ready http=\([0-9]*\).*/\1/p' "$work/devservice.log" | head -n 1)
session=$(sed -n 's/.*ready http=[0-9]* session=\([0-9]*\).*/\1/p' "$work/devservice.log" | head -n 1)

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
wait_for_text "$work/display" 10 '[0-9]' || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$work/display")"

# The first demo user, remembered and logged in automatically; the autostart question declined.
data="$home/.local/share/kavren"
runuser -u "$user" -- mkdir -p "$data"
printf '%s\n' '{"userinfolist":[{"LoginTime":"20261201090000","UserImgUrl":"","account":"13800000001","isAutoLogin":"1","isKeepPwd":"1","password":"kavren123"}]}' \
  | runuser -u "$user" -- tee "$data/UserInfo.json" >/dev/null
printf '[SystemSet]\nCancelRemind=1\n' | runuser -u "$user" -- tee "$data/UserInfo.ini" >/dev/null
trace="$home/trace.txt"
# Chromium's own sandbox needs user namespaces, which containers (CI) may not give an ordinary
# user: it is turned off for this run only.
runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/bin:/bin DISPLAY="$display" LANG=C.UTF-8 \
  KAVREN_TRACE_FILE="$trace" KAVREN_BASE_URL="http://127.0.0.1:$http/" KAVREN_SESSION_PORT="$session" \
  QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1 /opt/kavren/kavrenup >"$work/kavrenup.log" 2>&1 &
pids+=($!)
if ! wait_for_text "$trace" 90 "kavrenbox .* initialised"; then
  echo "the installed toolbox did not reach its main window" >&2
  cat "$trace" "$work/kavrenup.log" >&2 || true
  exit 1
fi
echo "main window reached as $user"
# Everything it wrote is the user's, in the user's data folder; the install folder is untouched.
if [ -n "$(find /opt/kavren -newer "$work/installed" -print -quit)" ]; then
  echo "the toolbox wrote into /opt/kavren:" >&2
  find /opt/kavren -newer "$work/installed" >&2
  exit 1
fi
test -f "$data/UserInfo.json"
pkill -u "$user" || true
sleep 1

echo "== removed"
dpkg -r kavren-toolbox >/dev/null
if [ -e /opt/kavren ]; then
  echo "left under /opt/kavren:" >&2
  find /opt/kavren >&2
  exit 1
fi
test ! -e /usr/share/applications/com.kavren.toolbox.desktop
echo "package check passed"
