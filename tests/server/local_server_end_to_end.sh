#!/usr/bin/env bash
# The real studio against the local server on a virtual display: a new author signs up through the
# server's calls (with the code the server prints), the studio signs in by typing into its window and
# reaches its home page, no call of the studio's start made the server fail, and nothing that needs a
# signed-in author was asked for before the sign-in. The screenshot and, on failure, the logs go to the
# artifacts folder ($QV_ARTIFACT_DIR, else <build>/artifacts).
# Arguments: <studio> <local server> <screen grab> <build dir>
set -euo pipefail
studio=$1 server=$2 grab=$3 build=$4
artifacts=${QV_ARTIFACT_DIR:-$build/artifacts}
limit=${QV_E2E_LIMIT:-60}
mkdir -p "$artifacts"
if [ -z "${QV_E2E_INNER:-}" ]; then
  export QV_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1440x900x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
work=$(mktemp -d)
trap 'status=$?; if [ $status -ne 0 ]; then cp "$work"/*.log "$artifacts/" 2>/dev/null || true; fi; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

wait_for() {
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "FAILED: $what within ${limit}s"
      exit 1
    fi
    sleep 0.1
  done
}
logged() { grep -q "^$1\$" "$work/studio.log" 2>/dev/null; }

"$server" --data "$work/server.sqlite" --port 0 --log-calls >"$work/server.log" 2>&1 &
wait_for "the local server did not start" grep -q '^Serving ' "$work/server.log"
api=$(awk '/^Serving /{print $2}' "$work/server.log")
printf '{"apiUrl": "%s"}\n' "$api" >"$work/config.json"

# Sign up as the studio's sign-up screens do: start, the printed code, finish.
email="mara@example.test" password="QuietHarbour#7"
python3 - "$api" "$email" "$password" "$work/server.log" <<'EOF'
import json, re, sys, time, urllib.request
api, email, password, log = sys.argv[1:]
def call(method, **args):
    args["method"] = method
    req = urllib.request.Request(api + "emailIdp", json.dumps(args).encode(), {"Content-Type": "application/json"})
    return json.load(urllib.request.urlopen(req))
request = call("startRegistration", email=email)
code = None
for _ in range(100):
    found = re.search(r"Verification code for " + re.escape(email) + r": (\d+)", open(log).read())
    if found:
        code = found.group(1)
        break
    time.sleep(0.1)
token = call("verifyRegistrationCode", accountRequestId=request, verificationCode=code)
call("finishRegistration", registrationToken=token, password=password)
EOF

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
unset DBUS_SESSION_BUS_ADDRESS
"$studio" --config "$work/config.json" >"$work/studio.log" 2>&1 &

window_id() { wid=$(xdotool search --name '^Quorvanta Studio$' 2>/dev/null | head -1) && [ -n "$wid" ]; }
wait_for "the studio window did not appear" window_id
wait_for "the sign-in form was not ready" logged "Sign-in form ready"
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true
xdotool type --delay 20 "$email"
xdotool key Tab
xdotool type --delay 20 "$password"
xdotool key Return
wait_for "the home page was not reached after signing in" logged "Home page shown"
"$grab" "$artifacts/local_server_home.png"

# Let the home page's first loads finish (no new call for twenty polls in a row), then look at what the
# server answered.
seen=-1 still=0
settled() {
  local now
  now=$(grep -c '^call ' "$work/server.log")
  if [ "$now" = "$seen" ]; then still=$((still + 1)); else seen=$now still=0; fi
  [ "$still" -ge 20 ]
}
wait_for "the home page's calls did not settle" settled
if grep -E '^call .* 5[0-9][0-9]$' "$work/server.log"; then
  echo "FAILED: the server failed calls of the studio"
  exit 1
fi
# Nothing that needs an author (a call or a stream) goes out before the sign-in, and every one after it
# carries the author's token.
if grep -E '^call .* 401$' "$work/server.log"; then
  echo "FAILED: the studio made calls or opened streams that need a signed-in author without one"
  exit 1
fi
echo "home page reached against the local server; calls answered:"
grep '^call ' "$work/server.log" | sort | uniq -c
