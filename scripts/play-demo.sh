#!/usr/bin/env bash
# Plays a packed demo. On a machine without a display the player renders its first seconds headless
# into numbered PNG frames and this script says where they are.
set -euo pipefail
package=${1:?usage: play-demo.sh PACKAGE [player options...]}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
player="$root/build/release/src/app/demoplayer"
demopack="$root/build/release/tools/demopack/demopack"
seconds=${PLAY_DEMO_SECONDS:-5}

if [ ! -x "$player" ]; then
  # No player in this build yet: show what the package holds.
  echo "play-demo: no player built; contents of $package:"
  exec "$demopack" list "$package"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  frames="$root/build/showcase/frames"
  rm -rf "$frames"
  "$player" "$package" --headless --render "$frames" --fps 30 --to "$seconds" "$@"
  echo "play-demo: no display; rendered the first $seconds s headless to $frames ($(ls "$frames" | wc -l) frames)"
else
  exec "$player" "$package" "$@"
fi
