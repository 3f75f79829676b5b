#!/usr/bin/env bash
# Drives the real studio's frame on a virtual display as a new author meets it: signs up on the local
# server and signs in, clicks the profile card once on its lower edge (the menu must open, no entry may be
# chosen by that click: no dialog, still signed in), closes the menu with Escape, opens and closes
# the command palette, then narrows the window to 680 and 560 px and keeps screenshots of both for
# people to look at. The studio's log
# must hold no warning of any kind (Qt's or the studio's own) over the whole run.
# Arguments: <studio> <local server> <screen grab> <build dir>
set -euo pipefail
studio=$1 local_server=$2 grab=$3 build=$4 name=frame_end_to_end
# Every line of the log says what kind of message it is, so warnings can be told from debug output.
export QT_MESSAGE_PATTERN='%{type}: %{message}'
. "$(dirname "$0")/e2e_common.sh"

start_local_server "$work/server.sqlite"
email="odile.marsh@example.test" password="CopperKettle#19"
sign_up "$api" "$email" "$password"
start_studio "$api"
sign_in "$email" "$password"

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
# server's search, which finds nothing in a new account); Escape takes it away again.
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
