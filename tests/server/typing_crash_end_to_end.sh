#!/usr/bin/env bash
# A studio killed while the author types on loses at most the last second of typing. Against the
# local server on a virtual display, a new author opens a new chapter and types without a pause, one
# key every <delay> milliseconds; after <words> words the studio is killed with SIGKILL in the middle
# of the next word. The studio starts again, the author signs in, and without the chapter being opened
# again the server ends up holding the text: every word finished more than a second before the kill,
# in order, and nothing that was not typed. The copy kept on disk at the kill and the words lost are
# printed. Screenshots and, on a failure, the logs go to the artifacts folder ($QV_ARTIFACT_DIR, else
# <build>/artifacts).
# Arguments: <studio> <local server> <screen grab> <build dir> <delay in ms> <words>
set -euo pipefail
studio=$1 local_server=$2 grab=$3 build=$4 delay=$5 words=$6 name=typing_crash_$5ms
. "$(dirname "$0")/../tools/e2e_common.sh"
. "$(dirname "$0")/writing_steps.sh"

# The words the author types, over and over: invented prose, no letter the editor would change.
passage="the keeper climbed the stair at dusk and counted every lamp along the sea wall while the
boats came home slow and heavy with salt and the children ran to meet them at the end of the long
grey pier where the old bell hung silent in its frame of black iron"
read -r -a pool <<<"$(echo $passage)"

# judge <kept text file> <required words>: compares a scene's text with the words typed (typed.log:
# one "<finished at> <word>" line per word, the last possibly unfinished). Prints how many words it
# holds; fails when it is not the start of what was typed or holds fewer than <required> words.
judge() {
  python3 - "$1" "$work/typed.log" "$2" <<'PY'
import sys
text = open(sys.argv[1], encoding="utf-8").read().rstrip("\n")
typed = " ".join(line.split(" ", 1)[1].rstrip("\n") for line in open(sys.argv[2]) if " " in line)
required = int(sys.argv[3])
if not (typed + " ").startswith(text):
    print("not what was typed: %r" % text[-200:])
    sys.exit(1)
whole = len(text.split(" ")) - 1 if text else 0  # a word counts once the blank after it is in
print(whole)
sys.exit(0 if whole >= required else 1)
PY
}
# scene_text <file>: writes the server's text of the scene (the inserts of its stored Delta) to <file>.
scene_text() {
  python3 - "$work/server.sqlite" "$1" <<'PY'
import json, sqlite3, sys
text = ""
for (content,) in sqlite3.connect(sys.argv[1]).execute("SELECT content FROM scene_texts"):
    try:
        ops = json.loads(content)
    except ValueError:
        continue  # a scene created without text yet
    text += "".join(op["insert"] for op in ops if isinstance(op, dict) and isinstance(op.get("insert"), str))
open(sys.argv[2], "w", encoding="utf-8").write(text)
PY
}
# kept_text <file>: the text of the copy the studio keeps on disk against a crash, or nothing.
kept_text() {
  python3 - "$HOME/data/Quorvanta Studio/quorvanta_cache" "$1" <<'PY'
import glob, json, os, sys
text = ""
for path in glob.glob(os.path.join(sys.argv[1], "unsaved_scene_*")):
    try:
        ops = json.loads(json.load(open(path, encoding="utf-8"))["content"])
        text = "".join(op.get("insert", "") for op in ops if isinstance(op.get("insert"), str))
    except (ValueError, KeyError, TypeError):
        pass
open(sys.argv[2], "w", encoding="utf-8").write(text)
PY
}

start_local_server "$work/server.sqlite"
open_new_chapter "ansel@example.test" "CopperGull#58"

# The author types on without a pause; each word's finishing time is logged as it is sent.
: >"$work/typed.log"
(
  key_sender=
  trap '[ -n "$key_sender" ] && kill "$key_sender" 2>/dev/null; exit 0' TERM
  for ((i = 0; ; i++)); do
    word=${pool[$((i % ${#pool[@]}))]}
    xdotool type --delay "$delay" "$word " &
    key_sender=$!
    wait "$key_sender"
    echo "$(date +%s.%N) $word" >>"$work/typed.log"
  done
) &
typist=$!
typed_enough() { [ "$(wc -l <"$work/typed.log")" -ge "$words" ]; }
wait_for "the typing did not get through $words words" typed_enough
# Half a word on, in the middle of the burst, the studio dies.
sleep "$(python3 -c "print($delay * 3 / 1000)")"
kill -KILL "$studio_pid"
killed_at=$(date +%s.%N)
kill "$typist"
wait "$typist" 2>/dev/null || true
wait "$studio_pid" 2>/dev/null || true
# The word the typist was in the middle of is written down as begun, without a finishing time.
typed=$(wc -l <"$work/typed.log")
echo "unfinished ${pool[$((typed % ${#pool[@]}))]}" >>"$work/typed.log"

required=$(python3 - "$work/typed.log" "$killed_at" <<'PY'
import sys
killed = float(sys.argv[2])
print(sum(1 for line in open(sys.argv[1])
          if not line.startswith("unfinished") and float(line.split(" ")[0]) <= killed - 1.0))
PY
)
kept_text "$work/kept.txt"
kept_words=$(judge "$work/kept.txt" 0) || fail "the copy kept on disk is not what was typed: $kept_words"
echo "typed $typed words at ${delay} ms a key, $required of them finished a second before the kill;" \
  "the copy kept on disk holds $kept_words"

# The studio comes back; the author signs in and the text kept on disk reaches the server.
start_studio "$api"
sign_in "ansel@example.test" "CopperGull#58"
holds_required() { scene_text "$work/stored.txt" && judge "$work/stored.txt" "$required" >/dev/null; }
wait_for "the server did not get the $required words finished a second before the kill" holds_required
"$grab" "$artifacts/${name}_restarted.png"
stored_words=$(judge "$work/stored.txt" "$required")
echo "the server holds $stored_words words after the restart; lost: $((typed - stored_words))"
