#!/usr/bin/env bash
# An author's text survives a server that goes away and a studio that ends: against the local server
# on a virtual display, a new author creates a project, a book and a chapter through the command
# palette, opens the chapter and writes; the server stops and the author writes on. Then the studio
# ends one second after the last keystroke: killed with SIGKILL ("kill"), or closed by the author
# with the title bar's close button, who is told the text waits on this computer ("quit"). Both
# start again, the author signs in, and the server ends up holding every word without the chapter
# being opened again: the text kept on disk against a crash, or saved to the offline queue on
# quitting, is sent once the server answers. Screenshots of each stage go to the artifacts folder
# ($QV_ARTIFACT_DIR, else <build>/artifacts), with the logs on a failure.
# Arguments: <studio> <local server> <screen grab> <build dir> [kill|quit]
set -euo pipefail
studio=$1 local_server=$2 grab=$3 build=$4 ending=${5:-kill}
case $ending in
  kill) name=writing_restart ;;
  quit) name=writing_quit ;;
  *) echo "unknown ending: $ending" >&2; exit 2 ;;
esac
. "$(dirname "$0")/../tools/e2e_common.sh"

calls() { grep -c "^call $1 200\$" "$work/server.log" 2>/dev/null || true; }
# call_made <method> <count>: the server has answered the method at least <count> times.
call_made() { [ "$(calls "$1")" -ge "$2" ]; }
# The stored text of the project's scenes, all in one line.
stored_text() {
  python3 - "$work/server.sqlite" <<'EOF'
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute("SELECT content FROM scene_texts").fetchall()
print(" ".join(r[0] for r in rows))
EOF
}
server_holds() { stored_text | grep -qF "$1"; }
# main_window: the place and size of the studio's shown window as X, Y, WIDTH and HEIGHT.
main_window() {
  local shown
  shown=$(xdotool search --onlyvisible --name '^Quorvanta Studio$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$shown")"
}
# palette <text>: runs the command palette's first entry for <text>.
palette() {
  xdotool key ctrl+space
  sleep 0.5
  xdotool type --delay 20 "$1"
  sleep 0.5
  xdotool key Return
}

start_local_server "$work/server.sqlite"
port=${api##*:}
port=${port%/}
email="ines@example.test" password="SaltWindow#42"
sign_up "$api" "$email" "$password"
start_studio "$api"
sign_in "$email" "$password"

palette "New Project"
sleep 1
xdotool type --delay 20 "Harbour Tales"
xdotool key Return
wait_for "the project was not created" call_made projects.createProject 1
palette "New Book"
sleep 1
xdotool type --delay 20 "The Lantern Keeper"
# Enter moves on to the next field in this form: the Create button takes the click.
xdotool mousemove 873 593 click 1
wait_for "the book was not created" call_made projects.createBook 1
palette "New Chapter"
sleep 1
xdotool type --delay 20 "The Tide Bell"
xdotool key Return
wait_for "the chapter was not created" call_made projects.createChapter 1

# The palette's search finds the chapter and opens it in the workspace.
searched=$(calls search.search)
xdotool key ctrl+space
sleep 0.5
xdotool type --delay 20 "Tide Bell"
wait_for "the palette did not search" call_made search.search $((searched + 1))
sleep 1
xdotool key Return
wait_for "the chapter did not load" call_made projects.getSceneContent 1
sleep 1
# The first scene's page lies below the chapter heading. On a busy machine the page may take the click
# only after its first keys went elsewhere: a probe letter that reaches the server shows the editor has
# the keys, and is taken back before the author's words.
took_keys=no
for attempt in 1 2 3 4 5; do
  xdotool mousemove 796 365 click 1
  xdotool type --delay 30 "Z"
  probe_until=$((SECONDS + 15))
  until server_holds "Z" || ((SECONDS >= probe_until)); do sleep 0.2; done
  if server_holds "Z"; then took_keys=yes; break; fi
done
[ "$took_keys" = yes ] || fail "the scene did not take the keys"
xdotool key BackSpace
first="The bell rang twice before dawn."
xdotool type --delay 30 "$first"
wait_for "the first words were not saved" server_holds "$first"
"$grab" "$artifacts/${name}_online.png"

# The server goes away; the author writes on and the studio dies a second after the last keystroke.
kill "$server_pid"
wait "$server_pid" 2>/dev/null || true
second=" Nobody in the harbour admitted to hearing it, and the keeper said nothing."
xdotool type --delay 30 "$second"
sleep 3
"$grab" "$artifacts/${name}_offline.png"
third=" By noon the gulls had gone quiet."
xdotool type --delay 30 "$third"
sleep 1
if [ "$ending" = kill ]; then
  kill -KILL "$studio_pid"
  wait "$studio_pid" 2>/dev/null || true
else
  # The close button is the title bar's last, at its right end.
  main_window
  before_quit="$X,$Y,$WIDTH,$HEIGHT"
  xdotool mousemove $((X + WIDTH - 18)) $((Y + 21)) click 1
  told() { xdotool search --name '^Saved on this computer$' >/dev/null 2>&1; }
  wait_for "the author was not told the text waits on this computer" told
  "$grab" "$artifacts/${name}_told.png"
  xdotool key Return
  ended() { ! kill -0 "$studio_pid" 2>/dev/null; }
  wait_for "the studio did not quit" ended
  wait "$studio_pid" 2>/dev/null || true
  queued() { grep -qF "gulls had gone quiet" "$HOME/data/Quorvanta Studio/quorvanta_cache/op_queue" 2>/dev/null; }
  queued || fail "the last words were not in the offline queue after quitting"
fi
server_holds "$second" && fail "the server could not have taken the offline words"

# Both come back; the author signs in and the words written offline reach the server.
start_local_server "$work/server.sqlite" "$port"
start_studio "$api"
sign_in "$email" "$password"
if [ "$ending" = quit ]; then
  main_window
  [ "$X,$Y,$WIDTH,$HEIGHT" = "$before_quit" ] || fail "the window came back at $X,$Y,$WIDTH,$HEIGHT, not $before_quit"
fi
wait_for "the words written offline did not reach the server" server_holds "$first$second$third"
"$grab" "$artifacts/${name}_restarted.png"
echo "every word of the chapter reached the server after the restart:"
stored_text
