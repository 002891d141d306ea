#!/usr/bin/env bash
# The Debian package as a seller's machine gets it: built from this build folder, checked by the
# desktop's and Debian's validators, installed with dpkg, started by two ordinary users at once
# against the dev service until each has their own main window (one of them accepting to start
# with the desktop), then removed leaving nothing under /opt/kavren.
# Usage: check-package.sh <build folder>. Installing needs root (CI runs as root); without it
# the script stops after the validators and says so.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
user=kavren-pkg-test
user2=kavren-pkg-test2
users=()
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for name in "${users[@]}"; do pkill -u "$name" 2>/dev/null || true; done
  if dpkg-query -W kavren-toolbox >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
    dpkg -r kavren-toolbox >/dev/null 2>&1 || true
  fi
  for name in "${users[@]}"; do userdel -r "$name" >/dev/null 2>&1 || true; done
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

echo "== installed, and started by two ordinary users at once"
dpkg -i "$deb" >/dev/null
touch "$work/installed"
test -x /opt/kavren/kavrenup
test -f /usr/share/applications/com.kavren.toolbox.desktop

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

# Starts the installed kavrenup as a new ordinary user ($1), remembered as demo account $2 with
# password $3 and logged in automatically. With $4 = ask the shell offers to start with the
# desktop; otherwise the user has declined that before.
start_as() {
  local name=$1 home data
  userdel -r "$name" >/dev/null 2>&1 || true # left by an interrupted run
  useradd --create-home "$name"
  users+=("$name")
  home=$(getent passwd "$name" | cut -d: -f6)
  data="$home/.local/share/kavren"
  runuser -u "$name" -- mkdir -p "$data"
  printf '{"userinfolist":[{"LoginTime":"20261201090000","UserImgUrl":"","account":"%s","isAutoLogin":"1","isKeepPwd":"1","password":"%s"}]}\n' "$2" "$3" \
    | runuser -u "$name" -- tee "$data/UserInfo.json" >/dev/null
  if [ "$4" != ask ]; then
    printf '[SystemSet]\nCancelRemind=1\n' | runuser -u "$name" -- tee "$data/UserInfo.ini" >/dev/null
  fi
  # Chromium's own sandbox needs user namespaces, which containers (CI) may not give an ordinary
  # user: it is turned off for these runs only.
  runuser -u "$name" -- env -i HOME="$home" USER="$name" PATH=/usr/bin:/bin DISPLAY="$display" LANG=C.UTF-8 \
    KAVREN_TRACE_FILE="$home/trace.txt" KAVREN_BASE_URL="http://127.0.0.1:$http/" KAVREN_SESSION_PORT="$session" \
    QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu QTWEBENGINE_DISABLE_SANDBOX=1 /opt/kavren/kavrenup >"$work/$name.log" 2>&1 &
  pids+=($!)
}
start_as "$user" 13800000001 kavren123 ask
start_as "$user2" 13800000002 kavren456 declined
for name in "$user" "$user2"; do
  home=$(getent passwd "$name" | cut -d: -f6)
  if ! wait_for_text "$home/trace.txt" 90 "kavrenbox .* initialised"; then
    echo "the installed toolbox did not reach its main window as $name" >&2
    cat "$home/trace.txt" "$work/$name.log" >&2 || true
    exit 1
  fi
  echo "main window reached as $name"
done
# Each user runs a shell of their own, logged in as their own account.
for name in "$user" "$user2"; do
  if [ "$(pgrep -u "$name" -f '^/opt/kavren/kavrenbox' | wc -l)" != 1 ]; then
    echo "$name does not run exactly one shell:" >&2
    pgrep -af kavrenbox >&2
    exit 1
  fi
done
grep -q "logged-in 13800000001" "$(getent passwd "$user" | cut -d: -f6)/trace.txt"
grep -q "logged-in 13800000002" "$(getent passwd "$user2" | cut -d: -f6)/trace.txt"

# The first user accepts to start with the desktop: the entry starts the installed kavrenup.
question=""
for _ in $(seq 1 30); do
  question=$(DISPLAY="$display" xdotool search --onlyvisible --name "温馨提醒" 2>/dev/null | head -n 1 || true)
  [ -n "$question" ] && break
  sleep 1
done
[ -n "$question" ] || { echo "no autostart question for $user" >&2; exit 1; }
DISPLAY="$display" xdotool mousemove --window "$question" 100 155 click 1 # 确定
entry="$(getent passwd "$user" | cut -d: -f6)/.config/autostart/kavrenbox.desktop"
for _ in $(seq 1 50); do [ -f "$entry" ] && break; sleep 0.2; done
if ! grep -qx 'Exec="/opt/kavren/kavrenup" /start' "$entry"; then
  echo "the autostart entry does not start the installed kavrenup:" >&2
  cat "$entry" >&2 || true
  exit 1
fi
test "$(stat -c %U "$entry")" = "$user"

# Everything they wrote is their own, in their own data folders; the install folder is untouched.
if [ -n "$(find /opt/kavren -newer "$work/installed" -print -quit)" ]; then
  echo "the toolbox wrote into /opt/kavren:" >&2
  find /opt/kavren -newer "$work/installed" >&2
  exit 1
fi
for name in "$user" "$user2"; do
  data="$(getent passwd "$name" | cut -d: -f6)/.local/share/kavren"
  test -f "$data/UserInfo.json"
  if [ -n "$(find "$data" ! -user "$name" -print -quit)" ]; then
    echo "files of another owner in $name's data folder:" >&2
    find "$data" ! -user "$name" >&2
    exit 1
  fi
done
pkill -u "$user" || true
pkill -u "$user2" || true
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
