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
studio=$1 double=$2 grab=$3 build=$4 name=studio_end_to_end
. "$(dirname "$0")/e2e_common.sh"

"$double" >"$work/double.out" &
wait_for "the server double did not start" grep -q '^demo ' "$work/double.out"
api=${QV_E2E_API_URL:-$(awk '/^apiUrl /{print $2}' "$work/double.out")}
read -r _ email password < <(grep '^demo ' "$work/double.out")

start_studio "$api"
sign_in "$email" "$password"
"$grab" "$artifacts/startup_home.png"
[ -s "$artifacts/startup_home.png" ] || fail "no screenshot was written"
echo "home page reached; screenshot: $artifacts/startup_home.png"
if [ -n "${QV_E2E_KEEP_LOG:-}" ]; then cp "$work/studio.log" "$QV_E2E_KEEP_LOG"; fi
