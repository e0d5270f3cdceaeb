#!/usr/bin/env bash
# Plays a packed demo. On a machine without a display the player renders its first seconds headless
# into numbered PNG frames and this script says where they are.
set -euo pipefail
package=${1:?usage: play-demo.sh PACKAGE [player options...]}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
player="$root/build/release/src/app/demoplayer"
# The showcase lasts 30 s; PLAY_DEMO_SECONDS renders less (or more) of a demo when there is no display.
seconds=${PLAY_DEMO_SECONDS:-30}

[ -x "$player" ] || { echo "play-demo: $player is not built (make release)" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  frames="$root/build/showcase/frames"
  rm -rf "$frames"
  "$player" "$package" --headless --render "$frames" --fps 30 --to "$seconds" "$@"
  echo "play-demo: no display; rendered the first $seconds s headless to $frames ($(ls "$frames" | wc -l) frames)"
else
  exec "$player" "$package" "$@"
fi
