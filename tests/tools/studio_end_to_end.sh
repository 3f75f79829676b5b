#!/usr/bin/env bash
# Starts the server double and the real studio on a virtual display, signs in with the demo account
# by typing into the window, waits until the studio reports its home page on screen, and saves a
# screenshot of it. The run fails when the home page is not reached within the time limit. The picture
# is kept for people to look at, never compared: it goes to the artifacts folder ($QV_ARTIFACT_DIR,
# else <build>/artifacts) that CI keeps, together with the studio's log when the run fails.
# Arguments: <studio> <server double> <screen grab> <build dir>
# QV_E2E_API_URL points the studio at another server (to see the run fail against a wrong one);
# QV_E2E_LIMIT is the time limit in seconds for each wait (default 60).
set -euo pipefail
studio=$1 double=$2 grab=$3 build=$4
artifacts=${QV_ARTIFACT_DIR:-$build/artifacts}
limit=${QV_E2E_LIMIT:-60}
mkdir -p "$artifacts"
if [ -z "${QV_E2E_INNER:-}" ]; then
  export QV_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
trap 'status=$?; [ $status -ne 0 ] && [ -f "$work/studio.log" ] && cp "$work/studio.log" "$artifacts/studio_end_to_end.log"; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# wait_for <what> <command...>: runs the command until it succeeds, failing the run with <what>
# once the time limit has passed.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "FAILED: $what within ${limit}s"
      [ -f "$work/studio.log" ] && { echo "--- studio log ---"; cat "$work/studio.log"; }
      exit 1
    fi
    sleep 0.1
  done
}
logged() { grep -q "^$1\$" "$work/studio.log" 2>/dev/null; }

"$double" >"$work/double.out" &
wait_for "the server double did not start" grep -q '^demo ' "$work/double.out"
api=${QV_E2E_API_URL:-$(awk '/^apiUrl /{print $2}' "$work/double.out")}
read -r _ email password < <(grep '^demo ' "$work/double.out")
printf '{"apiUrl": "%s"}\n' "$api" >"$work/config.json"

# A fresh home for the studio's cache and preferences; no keyring runs here, so the sign-in stays in
# memory for this run.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
unset DBUS_SESSION_BUS_ADDRESS
${QV_E2E_WRAP:-} "$studio" --config "$work/config.json" >"$work/studio.log" 2>&1 &

window_id() { wid=$(xdotool search --name '^Quorvanta Studio$' 2>/dev/null | head -1) && [ -n "$wid" ]; }
wait_for "the studio window did not appear" window_id
wait_for "the sign-in form was not ready" logged "Sign-in form ready"
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true

# The e-mail field has the focus; Tab moves to the password; Enter signs in.
xdotool type --delay 20 "$email"
xdotool key Tab
xdotool type --delay 20 "$password"
xdotool key Return

wait_for "the home page was not reached after signing in" logged "Home page shown"
"$grab" "$artifacts/startup_home.png"
[ -s "$artifacts/startup_home.png" ] || { echo "FAILED: no screenshot was written"; exit 1; }
echo "home page reached; screenshot: $artifacts/startup_home.png"
if [ -n "${QV_E2E_KEEP_LOG:-}" ]; then cp "$work/studio.log" "$QV_E2E_KEEP_LOG"; fi
