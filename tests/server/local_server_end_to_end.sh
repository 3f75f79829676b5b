#!/usr/bin/env bash
# The real studio against the local server on a virtual display: a new author signs up through the
# server's calls (with the code the server prints), the studio signs in by typing into its window and
# reaches its home page, no call of the studio's start made the server fail, and nothing that needs a
# signed-in author was asked for before the sign-in. The screenshot and, on failure, the logs go to the
# artifacts folder ($QV_ARTIFACT_DIR, else <build>/artifacts).
# Arguments: <studio> <local server> <screen grab> <build dir>
set -euo pipefail
studio=$1 local_server=$2 grab=$3 build=$4 name=local_server_end_to_end
. "$(dirname "$0")/../tools/e2e_common.sh"

start_local_server "$work/server.sqlite"
email="mara@example.test" password="QuietHarbour#7"
sign_up "$api" "$email" "$password"
start_studio "$api"
sign_in "$email" "$password"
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
  fail "the server failed calls of the studio"
fi
# Nothing that needs an author (a call or a stream) goes out before the sign-in, and every one after it
# carries the author's token.
if grep -E '^call .* 401$' "$work/server.log"; then
  echo "FAILED: the studio made calls or opened streams that need a signed-in author without one"
  exit 1
fi
echo "home page reached against the local server; calls answered:"
grep '^call ' "$work/server.log" | sort | uniq -c
