#!/usr/bin/env bash
# Installs what is missing, builds, and runs the toolbox against the local dev service: the
# seller's whole journey (scripts/journey.py). With a display the seller logs in with the demo
# account it names and uses the toolbox until they end it. Without one the journey runs under
# Xvfb, every step driven by the script, and a numbered screenshot of each step is left in
# demo-run/screenshots/. Arguments are passed to the journey (--drive drives it on a display too).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build -j"$(nproc)"

run="$root/demo-run"
rm -rf "$run/app"
cmake --install build --prefix "$run/app" >/dev/null
exec python3 scripts/journey.py --app "$run/app" --shots "$run/screenshots" --work "$run" "$@"
