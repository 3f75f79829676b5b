#!/usr/bin/env bash
# Drives the real studio's frame on a virtual display as a new author meets it: signs in with the
# demo account, clicks the profile card once on its lower edge (the menu must open, no entry may be
# chosen by that click: no dialog, still signed in), closes the menu with Escape, opens and closes
# the command palette, then narrows the window to 680 and 560 px and keeps screenshots of both for
# people to look at. The studio's log
# must hold no warning of any kind (Qt's or the studio's own) over the whole run.
# Arguments: <studio> <server double> <screen grab> <build dir>
set -euo pipefail
studio=$1 double=$2 grab=$3 build=$4
artifacts=${QV_ARTIFACT_DIR:-$build/artifacts}
mkdir -p "$artifacts"
if [ -z "${QV_E2E_INNER:-}" ]; then
  export QV_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
# Every line of the log says what kind of message it is, so warnings can be told from debug output.
export QT_MESSAGE_PATTERN='%{type}: %{message}'
work=$(mktemp -d)
trap 'status=$?; [ $status -ne 0 ] && [ -f "$work/studio.log" ] && cp "$work/studio.log" "$artifacts/frame_end_to_end.log"; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# A failure keeps what the screen showed at that moment beside the log.
fail() {
  echo "FAIL: $*"
  "$grab" "$artifacts/frame_failure.png" >/dev/null 2>&1 || true
  [ -f "$work/studio.log" ] && tail -40 "$work/studio.log"
  exit 1
}

"$double" >"$work/double.out" &
for _ in $(seq 50); do grep -q '^demo ' "$work/double.out" 2>/dev/null && break; sleep 0.1; done
api=$(awk '/^apiUrl /{print $2}' "$work/double.out")
read -r _ email password < <(grep '^demo ' "$work/double.out")
[ -n "$api" ] || fail "the server double did not start"
printf '{"apiUrl": "%s"}\n' "$api" >"$work/config.json"

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
"$studio" --config "$work/config.json" >"$work/studio.log" 2>&1 &
studio_pid=$!

wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --onlyvisible --name '^Quorvanta Studio$' 2>/dev/null | head -1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || fail "the studio window did not appear"
# The studio logs these lines when the form, and later the home page, are first on screen.
wait_for_log() {
  for _ in $(seq 300); do grep -q "$1" "$work/studio.log" 2>/dev/null && return 0; sleep 0.1; done
  fail "the studio never logged \"$1\""
}
wait_for_log "Sign-in form ready"
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" 2>/dev/null || true

xdotool type --delay 20 "$email"
xdotool key Tab
xdotool type --delay 20 "$password"
xdotool key Return
for _ in $(seq 150); do
  [ "$(grep -c '^served author.getAuthorProfile' "$work/double.out")" -ge 2 ] && break
  sleep 0.1
done
[ "$(grep -c '^served author.getAuthorProfile' "$work/double.out")" -ge 2 ] || fail "the sign-in did not finish"
wait_for_log "Home page shown"

# The window's place on the screen, and what the bottom-right corner of the content shows: the home
# page's light ground while signed in, dimmed under a dialog's scrim, the sign-in form's dark panel
# after a log-out.
eval "$(xdotool getwindowgeometry --shell "$wid")"
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
probe() { "$grab" "$work/probe.png" "$((win_x + win_w - 24))" "$((win_y + win_h - 24))" 2>/dev/null | awk '{print $3}'; }
visible_windows() { xdotool search --onlyvisible --pid "$studio_pid" 2>/dev/null | wc -l; }
home=$(probe)
brightness() { local c=${1#\#}; echo $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})); }
[ "$(brightness "$home")" -gt 600 ] || fail "the home page did not show after signing in (corner $home)"
before=$(visible_windows)

# One click on the profile card's lower edge: the card sits at the foot of the rail, 12 px in from
# the left, its lower edge about 40 px up from the window's bottom (the version line is under it).
xdotool mousemove "$((win_x + 60))" "$((win_y + win_h - 42))" click 1
menu_open=0
for _ in $(seq 30); do
  [ "$(visible_windows)" -gt "$before" ] && { menu_open=1; break; }
  sleep 0.1
done
# A menu that opened on the press and took the release as a choice is gone again at once: the corner
# then tells what the click did instead.
[ "$menu_open" = 1 ] || fail "one click on the profile card left no menu open (corner now $(probe), was $home)"
sleep 0.5
[ "$(probe)" = "$home" ] || fail "the click on the profile card chose a menu entry (corner now $(probe), was $home)"
xdotool key Escape
for _ in $(seq 30); do [ "$(visible_windows)" -le "$before" ] && break; sleep 0.1; done
[ "$(visible_windows)" -le "$before" ] || fail "Escape did not close the profile menu"
sleep 0.5
[ "$(probe)" = "$home" ] || fail "the author is no longer on the home page after closing the menu (corner $(probe))"

# The command palette over the home page (its rows are drawn, and a query long enough reaches the
# server's search); Escape takes it away again.
xdotool key ctrl+space
palette_open=0
for _ in $(seq 30); do [ "$(probe)" != "$home" ] && { palette_open=1; break; }; sleep 0.1; done
[ "$palette_open" = 1 ] || fail "Ctrl+Space did not open the command palette"
xdotool type --delay 30 "lamp room"
sleep 1
xdotool key Escape
for _ in $(seq 30); do [ "$(probe)" = "$home" ] && break; sleep 0.1; done
[ "$(probe)" = "$home" ] || fail "Escape did not close the command palette"

# A narrow window: the title bar gives way without cutting anything; then the narrow layout.
for width in 680 560; do
  xdotool windowsize "$wid" "$width" "$win_h"
  sleep 1.5
  "$grab" "$artifacts/frame_${width}.png" >/dev/null
  [ -s "$artifacts/frame_${width}.png" ] || fail "no screenshot at $width px"
  echo "screenshot: $artifacts/frame_${width}.png"
done

kill "$studio_pid" 2>/dev/null || true
wait "$studio_pid" 2>/dev/null || true
if grep -E '^(warning|critical|fatal): ' "$work/studio.log" >"$work/warnings"; then
  echo "FAIL: the studio logged warnings:"
  sort "$work/warnings" | uniq -c | sort -rn | head -20
  exit 1
fi
echo "frame end-to-end: ok"
