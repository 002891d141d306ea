#!/usr/bin/env bash
# Installs what is missing, builds, and runs the toolbox against the local dev service.
# With a display the programs run until the shell ends. Without one they run under Xvfb for
# KAVREN_DEMO_SECONDS (default 60), logged in as the first demo user, and screenshots are left in demo-run/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"

run="$root/demo-run"
rm -rf "$run/app"
mkdir -p "$run/screenshots"
cmake --install build --prefix "$run/app" >/dev/null

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pkill -f "$run/app/" 2>/dev/null || true
}
trap cleanup EXIT

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  export DISPLAY=:97
  Xvfb "$DISPLAY" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"

"$run/app/kavren-devservice" --log "$run/devservice.log" >/dev/null &
pids+=($!)
sleep 1

"$run/app/kavrenup" &


shot() { import -display "$DISPLAY" -window root "$run/screenshots/$1.png" 2>/dev/null || true; }

if [ "$headless" = 1 ]; then
  # Without a display nobody can type: log in as the first demo user the way a user would.
  window=""
  for _ in $(seq 1 60); do
    window=$(xdotool search --onlyvisible --name "Kavren工具箱登录页面" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 1
  done
  sleep 3
  shot 01-login-window
  if [ -n "$window" ]; then
    xdotool mousemove --window "$window" 185 105 click 1 key ctrl+a type --delay 40 13800000001
    xdotool mousemove --window "$window" 185 157 click 1 type --delay 40 kavren123
    shot 02-login-typed
    xdotool mousemove --window "$window" 185 270 click 1
    sleep 5
    shot 03-after-login
  fi
  main=""
  for _ in $(seq 1 60); do
    main=$(xdotool search --onlyvisible --name '^Kavren工具箱$' 2>/dev/null | head -n 1 || true)
    [ -n "$main" ] && break
    sleep 1
  done
  if [ -n "$main" ]; then
    sleep 3
    # The one-time invitation to start with the desktop: shown, then declined for this demo.
    question=$(xdotool search --onlyvisible --name "温馨提醒" 2>/dev/null | head -n 1 || true)
    if [ -n "$question" ]; then
      shot 03-autostart-question
      xdotool mousemove --window "$question" 195 150 click 1
      sleep 1
    fi
    service=http://127.0.0.1:60080
    run_in() { # page, script: runs a script in an open page of the shell through the dev service
      curl -s -X POST -H 'Content-Type: application/json' --data-binary @- "$service/control/pages/run" >/dev/null <<JSON
{"page":"$1","script":"$2","waitMs":10000}
JSON
    }
    click_page() { xdotool mousemove --window "$main" $((30 + ($1 - 1) * 127 + 51)) 55 click 1; sleep 2; }
    n=4
    for p in 1 2 3 4 5; do
      click_page "$p"
      shot "$(printf '%02d' $n)-page-$p"
      n=$((n + 1))
    done
    # The overlay over page 1, then closed with its button.
    click_page 1
    run_in RIRororiva/Index "CB_CustomFunction('Pay/Index?item=vip', 25, 0)"
    sleep 3
    shot "$(printf '%02d' $n)-overlay"; n=$((n + 1))
    xdotool mousemove --window "$main" $((1 + 1284 - 40 + 14)) $((100 + 12 + 13)) click 1
    sleep 1
    # The modal web dialog, 600 x 400 around the window's centre, closed by its page.
    description=$(printf '{"title":"服务咨询","url":"%s/Dialog/Confirm?topic=demo","position":{"x":0,"y":0,"dx":600,"dy":400}}' "$service" | base64 -w0)
    run_in RIRororiva/Index "pm.CheckOnLine('$description')"
    sleep 3
    shot "$(printf '%02d' $n)-web-dialog"; n=$((n + 1))
    run_in Dialog/Confirm "pm.CloseCurrentDlg(5)"
    sleep 1
    # The message centre.
    run_in RIRororiva/Index "CB_CustomFunction(3, 6)"
    sleep 3
    shot "$(printf '%02d' $n)-message-centre"; n=$((n + 1))
    xdotool key --window "$main" Escape >/dev/null 2>&1 || true
    # A page that refuses to be left: the click on another page keeps the user there.
    curl -s -X POST -H 'Content-Type: application/json' -d '{"page":"Course/Index","refuseLeave":true}' \
      "$service/control/pages/flags" >/dev/null
    click_page 2
    click_page 3
    shot "$(printf '%02d' $n)-page-2-refuses-to-be-left"; n=$((n + 1))
    curl -s -X DELETE "$service/control/pages/flags" >/dev/null
  fi
  seconds=${KAVREN_DEMO_SECONDS:-60}
  for ((t = 5; t <= seconds; t += 5)); do
    sleep 5
    shot "screen-$(printf '%03d' "$t")"
  done
  echo "Screenshots are in $run/screenshots/"
else
  # Runs until the shell (started by the updater) has ended.
  sleep 3
  while pgrep -f "$run/app/kavrenbox" >/dev/null; do sleep 1; done
fi
