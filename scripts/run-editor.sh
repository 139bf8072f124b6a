#!/usr/bin/env bash
# Opens the editor in stand-alone mode on a copy of the bundled sample photo (OK saves over the
# copy, never over resources/rocket.jpg). Without a display the editor runs under a virtual X
# server: its window is photographed, the editor is closed and the screenshot's path printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${HV_BUILD_DIR:-$top/build}
"$top/scripts/build.sh" --target hvglinteffects_x64 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/hvglint.XXXXXX")
cp "$top/resources/rocket.jpg" "$work/rocket.jpg"
editor="$build/bin/hvglinteffects_x64"

if [ -n "${DISPLAY:-}" ]; then
  echo "Editing $work/rocket.jpg"
  exec "$editor" "$work/rocket.jpg"
fi

shot=${HV_SCREENSHOT:-$build/editor-screenshot.png}
export editor work shot
# Errors are answered automatically here: nobody could click a box on the virtual screen.
HV_DIALOGS=auto xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$editor" "$work/rocket.jpg" & pid=$!
  for _ in $(seq 1 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q "Halvane Glint Effects"; then break; fi
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; echo "The editor ended early (exit code $?)." >&2; exit 1; fi
    sleep 0.3
  done
  sleep 2
  import -window root "$shot"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
'
echo "Screenshot of the editor: $shot"
