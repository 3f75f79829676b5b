#!/usr/bin/env bash
# Starts the local server and the real studio on a virtual display, signs up a new author through the
# server's calls, signs in by typing into the window, waits until the studio reports its home page on screen, and saves a
# screenshot of it. The run fails when the home page is not reached within the time limit. The picture
# is kept for people to look at, never compared: it goes to the artifacts folder ($QV_ARTIFACT_DIR,
# else <build>/artifacts) that CI keeps, together with the studio's log when the run fails.
# Arguments: <studio> <local server> <screen grab> <build dir>
# QV_E2E_API_URL points the studio at another server (to see the run fail against a wrong one);
# QV_E2E_LIMIT is the time limit in seconds for each wait (CTest sets 60).
set -euo pipefail
studio=$1 local_server=$2 grab=$3 build=$4 name=studio_end_to_end
. "$(dirname "$0")/e2e_common.sh"

start_local_server "$work/server.sqlite"
email="ilse.warren@example.test" password="LanternField#42"
sign_up "$api" "$email" "$password"

start_studio "${QV_E2E_API_URL:-$api}"
sign_in "$email" "$password"
"$grab" "$artifacts/startup_home.png"
[ -s "$artifacts/startup_home.png" ] || fail "no screenshot was written"
echo "home page reached; screenshot: $artifacts/startup_home.png"
if [ -n "${QV_E2E_KEEP_LOG:-}" ]; then cp "$work/studio.log" "$QV_E2E_KEEP_LOG"; fi
