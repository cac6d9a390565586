#!/usr/bin/env bash
# Starts the player; without a display it runs under Xvfb (or offscreen when Xvfb is not there).
set -euo pipefail
program=$1
shift
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
elif command -v xvfb-run >/dev/null 2>&1; then
  echo "run: no display, starting under Xvfb" >&2
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$program" "$@"
else
  echo "run: no display and no Xvfb, starting offscreen" >&2
  QT_QPA_PLATFORM=offscreen exec "$program" "$@"
fi
