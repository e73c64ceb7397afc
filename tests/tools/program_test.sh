#!/usr/bin/env bash
# The orvianta program end to end: orvianta-service with its sample content on a free port,
# orvianta driven by a script against it (standard input not a terminal, so the run ends with
# the script), then commands from a pipe; then orvianta-service started again with the port
# given, as a person restarts it. A guide downloaded from each names that service's address in
# its "官方网站" link. Usage: program_test.sh <orvianta> <orvianta-service>
set -euo pipefail
app=$(realpath "$1")
service=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/orvianta-program-XXXXXX")
service_pid=
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
export ORVIANTA_HOME=$work/home ORVIANTA_KEYCHAIN=$work/keychain
# Without a session's runtime folder the web engine's sandboxes keep their files in the user's
# cache folder and leave them there: the run's folder stands in for it.
[ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR=$work
# Not set here on purpose: `--service` with a service on this machine must turn it on itself.
unset ORVIANTA_LOOPBACK_ONLY

fail() { echo "FAIL: $*"; echo "---- output"; cat "$work/out" 2>/dev/null || true; exit 1; }

# Starts orvianta-service with these arguments, as scripts/run.sh does: its first line is its
# URL, printed once it serves. Sets base; false when it ends without one.
start_service() {
  rm -f "$work/url"
  mkfifo "$work/url"
  "$service" "$@" >"$work/url" 2>"$work/service.log" &
  service_pid=$!
  exec 3<"$work/url"  # held open while the service runs
  read -r -t 240 base <&3 || return 1  # a bound for a hang only
  [[ $base == http://127.0.0.1:* ]] || fail "unexpected service URL: $base"
}
stop_service() {
  exec 3<&-
  kill "$service_pid" 2>/dev/null || true
  wait "$service_pid" 2>/dev/null || true
  service_pid=
}
# The "官方网站" link of the guide of 北京 installed in the home folder $1 names the service
# at $2.
check_website_link() {
  page=$(find "$1" -name '交通?问答.html' -print -quit)
  [ -n "$page" ] || fail "no installed page of the guide of 北京 in $1"
  grep -q "id=\"web\" href=\"$2/\">官方网站<" "$page" \
    || fail "the guide's 官方网站 link does not name $2/: $(grep -o 'id="web" href="[^"]*"' "$page")"
}

start_service || fail "orvianta-service printed no URL"

cat >"$work/session.orv" <<'SCRIPT'
# a session
dump
fly away
url orvianta://mdd?Id=10065&title=北京
dump
screenshot shots/mdd.png
guide 101
quit
dump
SCRIPT
(cd "$work" && "$app" --service "$base" --script "$work/session.orv" </dev/null >"$work/out" 2>"$work/err") \
  || fail "orvianta exited with $?"

grep -q '^network loopback only$' "$work/out" || fail "a service on this machine did not keep the run on it"
grep -q '^> fly away$' "$work/out" || fail "the script lines are not echoed"
grep -A1 '^> fly away$' "$work/out" | grep -q '^error: unknown command "fly"' || fail "no error for an unknown command"
grep -A1 '^> url orvianta://mdd' "$work/out" | grep -q '^ok$' || fail "the application URL was not opened"
grep -q 'UITabBar' "$work/out" || fail "the tab bar is not in the dump"
grep -q '^screen VXRDestinationViewController, tab [0-9] of 4, 2 deep$' "$work/out" || fail "the destination screen does not show"
[ "$(grep -c '^> dump$' "$work/out")" = 2 ] || fail "the session did not end at quit"
if grep -A1 '^> screenshot' "$work/out" | grep -q '^ok$'; then
  head -c 8 "$work/shots/mdd.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "the screenshot is not a PNG"
fi
grep -A1 '^> guide 101$' "$work/out" | grep -q '^guide 101 installed$' || fail "the guide of 北京 was not installed"
check_website_link "$ORVIANTA_HOME" "$base"

# A launch push nested far deeper than any reader accepts is refused, not a crash. (One
# argument holds at most 128 KiB.)
deep=$(printf '{"a":%.0s' $(seq 20000))1$(printf '}%.0s' $(seq 20000))
set +e
"$app" --service "$base" --push "$deep" </dev/null >"$work/out" 2>"$work/err"
rc=$?
set -e
[ "$rc" = 2 ] && grep -q 'needs a JSON object' "$work/err" || fail "a deeply nested --push gave $rc: $(head -c 300 "$work/err")"

# Commands from a pipe, without a script: the run ends with the input.
printf 'help\nidle\n' | "$app" --service "$base" >"$work/out" 2>"$work/err" || fail "piped run exited with $?"
grep -q '^> help$' "$work/out" && grep -q 'screenshot FILE.png' "$work/out" || fail "help was not printed"
[ "$(grep -c '^ok$' "$work/out")" = 2 ] || fail "not one result line per command"
# A command with a terminal's controls and a megabyte in it is echoed, and refused, escaped and
# cut as a log line is: no control reaches the terminal, no line passes the log's bound.
long=$(head -c 1048576 /dev/zero | tr '\0' u)
printf '\033]0;title\007\302\2332J%s\nidle\n' "$long" | "$app" --service "$base" >"$work/out" 2>"$work/err" \
  || fail "piped run with controls exited with $?"
grep -q '^> \\x1b]0;title\\x07\\u009b2Juuu.* more bytes cut\]$' "$work/out" || fail "the command was not echoed escaped and cut"
grep -q '^error: unknown command "\\x1b]0;title\\x07\\u009b2Juuu' "$work/out" || fail "the refusal does not quote the command escaped"
! LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]\|\xc2[\x80-\x9f]' "$work/out" || fail "a control reached standard output"
LC_ALL=C awk 'length > 4200 { found = 1 } END { exit found }' "$work/out" || fail "a line of the output passes the log's bound"
# The service as the README starts it, with its port: the one the first service had (another
# program may take it once it is free; then one more service on a free port lends its own).
port=${base##*:}
stop_service
for _ in 1 2 3 4 5; do
  if start_service --port "$port"; then break; fi
  stop_service
  start_service || fail "orvianta-service printed no URL"
  port=${base##*:}
  stop_service
done
[ -n "$service_pid" ] && [ "$base" = "http://127.0.0.1:$port" ] || fail "orvianta-service --port $port: $(cat "$work/service.log")"
printf 'guide 101\n' | ORVIANTA_HOME=$work/home-port ORVIANTA_KEYCHAIN=$work/keychain-port \
  "$app" --service "$base" >"$work/out" 2>"$work/err" || fail "the run against --port exited with $?"
grep -q '^guide 101 installed$' "$work/out" || fail "the guide of 北京 was not installed from --port $port"
check_website_link "$work/home-port" "$base"
echo "orvianta program: ok"
