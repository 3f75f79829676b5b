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
. "$(dirname "$0")/writing_steps.sh"

start_local_server "$work/server.sqlite"
port=${api##*:}
port=${port%/}
email="ines@example.test" password="SaltWindow#42"
open_new_chapter "$email" "$password"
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
