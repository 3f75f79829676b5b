# Steps of the end-to-end runs in which an author writes in a new chapter against the local server;
# sourced after tools/e2e_common.sh by those runs, never run on its own.

calls() { grep -c "^call $1 200\$" "$work/server.log" 2>/dev/null || true; }
# call_made <method> <count>: the server has answered the method at least <count> times.
call_made() { [ "$(calls "$1")" -ge "$2" ]; }
# The stored text of the project's scenes, all in one line.
stored_text() {
  python3 - "$work/server.sqlite" <<'PY'
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute("SELECT content FROM scene_texts").fetchall()
print(" ".join(r[0] for r in rows))
PY
}
server_holds() { stored_text | grep -qF "$1"; }
# main_window: the place and size of the studio's shown window as X, Y, WIDTH and HEIGHT.
main_window() {
  local shown
  shown=$(xdotool search --onlyvisible --name '^Quorvanta Studio$' | head -1)
  eval "$(xdotool getwindowgeometry --shell "$shown")"
}
# palette <text>: runs the command palette's first entry for <text>, once the palette has answered the
# search for it. On a busy machine the keys may come before the palette's field has the focus, or the
# palette may close when the page behind it is rebuilt: then the palette is opened again (at most
# three times).
palette() {
  local shown answered attempt until_when
  for attempt in 1 2 3; do
    shown=$(log_count "Command palette shown")
    answered=$(log_count "Command palette search answered")
    xdotool key ctrl+space
    wait_for "the command palette did not open" logged_more "Command palette shown" "$shown"
    xdotool type --delay 20 "$1"
    until_when=$((SECONDS + limit / 3))
    until logged_more "Command palette search answered" "$answered" || ((SECONDS >= until_when)); do sleep 0.2; done
    if logged_more "Command palette search answered" "$answered"; then
      xdotool key Return
      return 0
    fi
    xdotool key Escape
  done
  fail "the command palette did not answer \"$1\" after three tries"
}

# create_by_palette <entry> <title> <method> <submit…>: runs the palette's entry, waits for the form it
# opens, types the title into it and submits it with the given xdotool command, until the server has
# answered the method; a form that did not send is closed and the whole step taken again (at most three
# times).
create_by_palette() {
  local entry=$1 title=$2 method=$3 before attempt until_when
  shift 3
  before=$(calls "$method")
  local dialogs closed
  for attempt in 1 2 3; do
    dialogs=$(log_count "Dialog shown")
    palette "$entry"
    wait_for "the form of \"$entry\" did not open" logged_more "Dialog shown" "$dialogs"
    xdotool type --delay 20 "$title"
    closed=$(log_count "Dialog closed")
    xdotool "$@"
    until_when=$((SECONDS + 15))
    until call_made "$method" $((before + 1)) || ((SECONDS >= until_when)); do sleep 0.2; done
    if call_made "$method" $((before + 1)); then
      # The form closes once its item is made; the next step starts on the page again.
      wait_for "the form of \"$entry\" did not close" logged_more "Dialog closed" "$closed"
      return 0
    fi
    xdotool key Escape
    wait_for "the form of \"$entry\" did not close" logged_more "Dialog closed" "$closed"
  done
  fail "$method was not answered after three tries of \"$entry\""
}

# open_new_chapter <email> <password>: with the local server running (`api`), a new author signs up
# and signs in, creates a project, a book and a chapter through the command palette, opens the
# chapter and clicks into its first scene; the scene has the keys when the function returns, its
# text still empty.
open_new_chapter() {
  sign_up "$api" "$1" "$2"
  start_studio "$api"
  sign_in "$1" "$2"

  create_by_palette "New Project" "Harbour Tales" projects.createProject key Return
  # Enter moves on to the next field in this form: the Create button takes the click.
  create_by_palette "New Book" "The Lantern Keeper" projects.createBook mousemove 873 593 click 1
  create_by_palette "New Chapter" "The Tide Bell" projects.createChapter key Return

  # The palette's search finds the chapter and opens it in the workspace.
  local shown answered
  shown=$(log_count "Command palette shown")
  answered=$(log_count "Command palette search answered")
  xdotool key ctrl+space
  wait_for "the command palette did not open" logged_more "Command palette shown" "$shown"
  xdotool type --delay 20 "Tide Bell"
  wait_for "the palette's search did not answer" logged_more "Command palette search answered" "$answered"
  xdotool key Return
  wait_for "the chapter did not load" call_made projects.getSceneContent 1
  # The first scene's page lies below the chapter heading. On a busy machine the page may take the
  # click only after its first keys went elsewhere: a probe letter that reaches the server shows the
  # editor has the keys, and is taken back before the author's words.
  local took_keys=no attempt probe_until
  for attempt in 1 2 3 4 5; do
    xdotool mousemove 796 365 click 1
    xdotool type --delay 30 "Z"
    probe_until=$((SECONDS + 15))
    until server_holds "Z" || ((SECONDS >= probe_until)); do sleep 0.2; done
    if server_holds "Z"; then took_keys=yes; break; fi
  done
  [ "$took_keys" = yes ] || fail "the scene did not take the keys"
  xdotool key BackSpace
}
