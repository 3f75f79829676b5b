# Shared steps of the end-to-end runs that drive the real studio on a virtual display; sourced by them,
# never run on its own. The sourcing script sets `studio`, `grab`, `build` and `name` (which names its
# log and pictures in the artifacts folder) before it sources this file; the file then re-runs the
# script under xvfb-run, makes the work folder `work` (removed at the end, its logs copied to the
# artifacts on a failure) and gives the helpers below.
# QV_ARTIFACT_DIR moves the artifacts (default <build>/artifacts); QV_E2E_LIMIT is the time limit in
# seconds for each wait (default 120: a wait ends as soon as what it waits for happens). CTest sets it to
# 60, well under the whole run's timeout, so a step that never happens fails with its own message, log
# and picture instead of the run being killed without a word.

artifacts=${QV_ARTIFACT_DIR:-$build/artifacts}
limit=${QV_E2E_LIMIT:-120}
mkdir -p "$artifacts"
if [ -z "${QV_E2E_INNER:-}" ]; then
  export QV_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
e2e_cleanup() {
  local status=$?
  if [ $status -ne 0 ]; then
    for log in "$work"/*.log; do [ -f "$log" ] && cp "$log" "$artifacts/${name}_$(basename "$log")"; done
  fi
  kill $(jobs -p) 2>/dev/null || true
  rm -rf "$work"
}
trap e2e_cleanup EXIT

# fail <why>: ends the run, keeping what the screen showed beside the logs.
fail() {
  echo "FAILED: $*"
  "$grab" "$artifacts/${name}_failure.png" >/dev/null 2>&1 || true
  [ -f "$work/studio.log" ] && { echo "--- studio log ---"; tail -60 "$work/studio.log"; }
  # A studio that is still running but never got there: where each of its threads waits.
  if [ -n "${studio_pid:-}" ] && kill -0 "$studio_pid" 2>/dev/null; then
    echo "--- the studio is still running ($(awk '/^State:/{print $2, $3}' "/proc/$studio_pid/status" 2>/dev/null)) ---"
    if command -v gdb >/dev/null; then
      timeout 60 gdb -p "$studio_pid" -batch -ex "thread apply all bt 12" >"$artifacts/${name}_studio_threads.txt" 2>&1 || true
      grep -E '^(Thread|#)' "$artifacts/${name}_studio_threads.txt" | head -80
    fi
  fi
  exit 1
}

# wait_for <what> <command...>: runs the command until it succeeds, failing the run with <what> once
# the time limit has passed.
wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what within ${limit}s"
    sleep 0.1
  done
}
# logged <line>: the studio printed the line since it was last started (after the message's type, when
# QT_MESSAGE_PATTERN puts one in front).
log_start=0
logged() { tail -n +$((log_start + 1)) "$work/studio.log" 2>/dev/null | grep -qE "^([a-z]+: )?$1\$"; }
# log_count <line>: how often the studio printed the line since it was last started; logged_more <line>
# <count>: more often than that.
log_count() { tail -n +$((log_start + 1)) "$work/studio.log" 2>/dev/null | grep -cE "^([a-z]+: )?$1\$" || true; }
logged_more() { [ "$(log_count "$1")" -gt "$2" ]; }

# A fresh home for the studio's cache and preferences (kept across restarts within one run); no keyring
# runs here, so the sign-in stays in memory for each start. The session bus is an address where none
# listens: without any, the first window's accessibility bridge has the bus library start a bus of its own
# from the display, which on a busy machine now and then left the studio waiting on it before its window
# showed. Nothing the runs check uses the bus.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/no-session-bus"

# start_studio <api url>: writes the configuration and starts the studio in the background, its output
# appended to studio.log; `studio_pid` is its process.
start_studio() {
  printf '{"apiUrl": "%s"}\n' "$1" >"$work/config.json"
  log_start=0
  [ -f "$work/studio.log" ] && log_start=$(wc -l <"$work/studio.log")
  ${QV_E2E_WRAP:-} "$studio" --config "$work/config.json" >>"$work/studio.log" 2>&1 &
  studio_pid=$!
}

window_id() { wid=$(xdotool search --onlyvisible --name '^Quorvanta Studio$' 2>/dev/null | head -1) && [ -n "$wid" ]; }

# sign_in <email> <password>: waits for the sign-in form, types into it and waits for the home page.
sign_in() {
  wait_for "the studio window did not appear" window_id
  wait_for "the sign-in form was not ready" logged "Sign-in form ready"
  xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true
  # The e-mail field has the focus; Tab moves to the password; Enter signs in.
  xdotool type --delay 20 "$1"
  xdotool key Tab
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_for "the home page was not reached after signing in" logged "Home page shown"
}

# start_local_server <data file>: starts the local server on a free port, appending to server.log;
# `api` is its address and `server_pid` its process.
start_local_server() {
  local before
  before=$(grep -c '^Serving ' "$work/server.log" 2>/dev/null || true)
  "$local_server" --data "$1" --port "${2:-0}" --log-calls >>"$work/server.log" 2>&1 &
  server_pid=$!
  served() { [ "$(grep -c '^Serving ' "$work/server.log" 2>/dev/null || true)" -gt "${before:-0}" ]; }
  wait_for "the local server did not start" served
  api=$(awk '/^Serving /{a=$2} END{print a}' "$work/server.log")
}

# sign_up <api> <email> <password>: registers a new author through the server's calls, as the studio's
# sign-up screens do, with the code the server prints. The author is then recorded as past the setup
# wizard (as after its last step), so the run meets the home page; the wizard has journeys of its own.
sign_up() {
  python3 - "$1" "$2" "$3" "$work/server.log" <<'EOF'
import json, re, sys, time, urllib.request
api, email, password, log = sys.argv[1:]
def call(endpoint, method, token=None, **args):
    args["method"] = method
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    req = urllib.request.Request(api + endpoint, json.dumps(args).encode(), headers)
    return json.load(urllib.request.urlopen(req))
request = call("emailIdp", "startRegistration", email=email)
code = None
for _ in range(100):
    found = re.search(r"Verification code for " + re.escape(email) + r": (\d+)", open(log).read())
    if found:
        code = found.group(1)
        break
    time.sleep(0.1)
token = call("emailIdp", "verifyRegistrationCode", accountRequestId=request, verificationCode=code)
session = call("emailIdp", "finishRegistration", registrationToken=token, password=password)
profile = call("author", "getAuthorProfile", session["token"], authUserId=session["authUserId"])
call("author", "setSetupStep", session["token"], authorId=profile["id"], step=4)
EOF
}
