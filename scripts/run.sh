#!/usr/bin/env bash
# Starts the program; without a display it starts it under Xvfb instead and says so.
set -euo pipefail
binary=${1:?usage: run.sh PROGRAM}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$binary"
fi
echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset): starting Lockwren under Xvfb."
echo "The window is drawn on a virtual screen; end the program with Ctrl+C."
exec xvfb-run --auto-servernum --server-args='-screen 0 1280x900x24' "$binary"
