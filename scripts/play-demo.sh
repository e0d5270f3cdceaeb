#!/usr/bin/env bash
# Plays a packed demo. On a machine without a display the player renders it
# headless to a file and says where the result is.
set -euo pipefail
package=${1:?usage: play-demo.sh PACKAGE [player options...]}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
player="$root/build/release/src/app/demoplayer"
demopack="$root/build/release/tools/demopack/demopack"

if [ ! -x "$player" ]; then
  # No player in this build yet: show what the package holds.
  echo "play-demo: no player built; contents of $package:"
  exec "$demopack" list "$package"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  out="$root/build/showcase"
  mkdir -p "$out"
  "$player" --data "$package" --render "$out/frames" "$@"
  echo "play-demo: no display; rendered headless to $out/frames"
else
  exec "$player" --data "$package" "$@"
fi
