#!/usr/bin/env bash
# The viewer as a user starts it: from another folder, on an X display. The
# window "VEXPLO v1.0" appears, a click on the start button explodes the
# teapot, and the program keeps running until it is closed. It leaves no
# file behind, neither in the folder it was started from nor in its own.
set -euo pipefail
built="$1"
program="$(mktemp -d)"
start="$(mktemp -d)"
trap 'rm -rf "$program" "$start"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true' EXIT
cp "$built" "$(dirname "$built")/teapot.glsm" "$(dirname "$built")/rb.glsm" "$program/"
viewer="$program/$(basename "$built")"
listing() { (cd "$1" && find . -mindepth 1 | sort); }
programBefore="$(listing "$program")"
cd "$start"
"$viewer" &
pid=$!
window=""
for _ in $(seq 1 200); do
  window="$(xdotool search --name '^VEXPLO v1.0$' 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && break
  kill -0 "$pid" || { echo "the viewer ended early"; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window named VEXPLO v1.0"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# The start button: 9, 3, 271 x 41 inside the 97 pixels high bottom panel.
xdotool mousemove --window "$window" 140 $((HEIGHT - 97 + 20)) click 1
sleep 1
kill -0 "$pid" || { echo "the viewer ended after the click"; exit 1; }
# Escape closes an FLTK window, as a user closes it.
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window" || true
xdotool key --window "$window" Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "the viewer did not close"; exit 1; fi
wait "$pid" || { echo "the viewer exited with an error"; exit 1; }
pid=""
left="$(listing "$start")"
[ -z "$left" ] || { echo "files left in the start folder: $left"; exit 1; }
[ "$(listing "$program")" = "$programBefore" ] || {
  echo "the program folder changed:"; diff <(echo "$programBefore") <(listing "$program"); exit 1; }
echo "1 passed, 0 failed"
