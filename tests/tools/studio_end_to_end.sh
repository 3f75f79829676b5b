#!/usr/bin/env bash
# Starts the server double and the real studio on a virtual display, signs in with the demo account
# by typing into the window, and saves a screenshot of the home page. The picture is kept for people
# to look at, never compared: it goes to the artifacts folder ($QV_ARTIFACT_DIR, else <build>/artifacts)
# that CI keeps, together with the studio's log when the run fails.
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
work=$(mktemp -d)
trap 'status=$?; [ $status -ne 0 ] && [ -f "$work/studio.log" ] && cp "$work/studio.log" "$artifacts/studio_end_to_end.log"; kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

"$double" >"$work/double.out" &
for _ in $(seq 50); do grep -q '^demo ' "$work/double.out" 2>/dev/null && break; sleep 0.1; done
api=$(awk '/^apiUrl /{print $2}' "$work/double.out")
read -r _ email password < <(grep '^demo ' "$work/double.out")
[ -n "$api" ] || { echo "the server double did not start"; exit 1; }
printf '{"apiUrl": "%s"}\n' "$api" >"$work/config.json"

# A fresh home for the studio's cache and preferences; no keyring runs here, so the sign-in stays in
# memory for this run.
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
unset DBUS_SESSION_BUS_ADDRESS
${QV_E2E_WRAP:-} "$studio" --config "$work/config.json" >"$work/studio.log" 2>&1 &

wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --name '^Quorvanta Studio$' 2>/dev/null | head -1 || true)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "the studio window did not appear"; cat "$work/studio.log"; exit 1; }
sleep 1.5
xdotool windowactivate --sync "$wid" 2>/dev/null || xdotool windowfocus --sync "$wid" || true

# The e-mail field takes the focus first; Tab moves to the password; Enter signs in.
xdotool type --delay 20 "$email"
xdotool key Tab
xdotool type --delay 20 "$password"
xdotool key Return

# Signed in once the profile was asked for twice: the password check, then the home page's load.
for _ in $(seq 150); do
  [ "$(grep -c '^served author.getAuthorProfile' "$work/double.out")" -ge 2 ] && break
  sleep 0.1
done
grep -q '^served emailIdp.login' "$work/double.out" || { echo "the studio never tried to sign in"; cat "$work/studio.log"; exit 1; }
sleep 2
"$grab" "$artifacts/startup_home.png"
echo "screenshot: $artifacts/startup_home.png"
if [ -n "${QV_E2E_KEEP_LOG:-}" ]; then cp "$work/studio.log" "$QV_E2E_KEEP_LOG"; fi
kill %2 2>/dev/null || true
[ -s "$artifacts/startup_home.png" ]
