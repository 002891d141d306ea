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
rm -rf "$run/screenshots"
mkdir -p "$run/screenshots"
cmake --install build --prefix "$run/app" >/dev/null

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  pkill -f "$run/app/" 2>/dev/null || true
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

headless=0
if [ -z "${DISPLAY:-}" ]; then
  headless=1
  # Xvfb picks a free display number and writes it once it accepts clients.
  : >"$run/display"
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$run/display" >/dev/null 2>&1 &
  pids+=($!)
  wait_for_text "$run/display" 10 '[0-9]' || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$run/display")"
fi
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"

rm -f "$run/devservice.log"
# The demo is offered an optional update at its first check, and its news is pushed a few
# seconds after the login.
"$run/app/kavren-devservice" --log "$run/devservice.log" --offer-update-once --demo-news 8 >/dev/null &
pids+=($!)
wait_for_text "$run/devservice.log" 10 "kavren-devservice ready" || { echo "the dev service did not start" >&2; exit 1; }

"$run/app/kavrenup" &


shot() { import -display "$DISPLAY" -window root "$run/screenshots/$1.png" 2>/dev/null || true; }
# Prints the first visible window whose title matches $1, waiting up to a minute for it.
wait_window() {
  local found=""
  for _ in $(seq 1 60); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && break
    sleep 1
  done
  echo "$found"
}

if [ "$headless" = 1 ]; then
  # The update dialog: shown once, and the demo goes on with 稍后再说, then OK.
  update=$(wait_window "Kavren工具箱升级")
  if [ -n "$update" ]; then
    sleep 1
    shot 00-update-dialog
    xdotool mousemove --window "$update" 339 368 click 1
    warn=$(wait_window "Warn!")
    if [ -n "$warn" ]; then
      sleep 1
      shot 00-update-later
      # OK, the left of the box's two buttons.
      xdotool mousemove --window "$warn" 99 69 click 1
    fi
  fi
  # Without a display nobody can type: log in as the first demo user the way a user would.
  window=$(wait_window "Kavren工具箱登录页面")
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
  main=$(wait_window '^Kavren工具箱$')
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
    # The pushed news at the bottom-right corner, and the user panel in the top band.
    wait_for_text "$run/devservice.log" 20 "demo news to" && sleep 2
    shot 04-news-and-user-panel
    n=5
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
