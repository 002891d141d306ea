#!/usr/bin/env bash
# The seller's whole journey, exactly as the README's demo runs it, on a private X server: a copy
# of the staged programs in a scratch folder with its own home, no session bus, and every step
# driven with the mouse and the keyboard. The journey script fails at the first step that does
# not happen (the exit included: no program of the folder may still run); its numbered screenshots are kept in <build>/screenshots/journey/.
# Usage: journey-test.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp -a "$build/stage" "$work/app"
mkdir -p "$work/home" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
# Chromium refuses its sandbox as root, and containers may not give a user namespaces.
export QTWEBENGINE_DISABLE_SANDBOX=1

python3 "$source_dir/scripts/journey.py" --drive --app "$work/app" --shots "$build/screenshots/journey" \
  --work "$work/journey"

# The journey's screenshots, one per step, all there.
shots=$(ls "$build/screenshots/journey" | grep -c '^[0-9][0-9]-.*\.png$')
if [ "$shots" -ne 18 ] || ls "$build/screenshots/journey" | grep -q failed; then
  echo "expected the 18 steps' screenshots, found:" >&2
  ls "$build/screenshots/journey" >&2
  exit 1
fi
