#!/usr/bin/env bash
# The installed tree: `cmake --install` into a fresh prefix, then the installed programs run
# from there with nothing in the environment pointing at the build or source tree. They take
# the installed resources (whose version this test changes, so that only they can show it),
# pass the program's script run against the installed service, and start the web engine from
# the installed modules. Usage: install_test.sh <build folder> <program test script>
set -euo pipefail
build=$(realpath "$1")
program_test=$(realpath "$2")
work=$(mktemp -d "$build/install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/*.err; do [ -f "$f" ] && { echo "---- $f"; cat "$f"; }; done; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.out" || fail "cmake --install failed"
for part in bin/orvianta bin/orvianta-service lib/orvianta/orvianta-toolkit.so lib/orvianta/orvianta-webengine.so \
            share/orvianta/resources/Info.plist share/orvianta/fonts share/orvianta/service; do
  [ -e "$prefix/$part" ] || fail "the install has no $part"
done
unset ORVIANTA_RESOURCES ORVIANTA_SETTINGS ORVIANTA_WEB_ENGINE_MODULE
export ORVIANTA_HOME=$work/home ORVIANTA_KEYCHAIN=$work/keychain
# Without a session's runtime folder the web engine's sandboxes keep their files in the user's
# cache folder and leave them there: the run's folder stands in for it.
[ -n "${XDG_RUNTIME_DIR:-}" ] || export XDG_RUNTIME_DIR=$work

sed -i '/<key>CFBundleShortVersionString<\/key>/{n;s|<string>[^<]*</string>|<string>7.7.7-installed</string>|}' \
  "$prefix/share/orvianta/resources/Info.plist"
"$prefix/bin/orvianta" --version >"$work/version.out" 2>"$work/version.err" || fail "--version exited with $?"
grep -q ' 7\.7\.7-installed ' "$work/version.out" || fail "the installed program did not read the installed resources"
"$prefix/bin/orvianta" --help >"$work/help.out" 2>&1 || fail "--help exited with $?"
grep -q '^usage: orvianta' "$work/help.out" || fail "--help printed no usage"

bash "$program_test" "$prefix/bin/orvianta" "$prefix/bin/orvianta-service" >"$work/program.out" 2>&1 \
  || fail "the program's script run failed with the installed programs"

# The first web view loads the engine: from the installed modules, which pass the handshake.
mkfifo "$work/url"
"$prefix/bin/orvianta-service" >"$work/url" 2>"$work/service.err" &
service_pid=$!
trap 'kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
exec 3<"$work/url"
read -r -t 240 base <&3 || fail "orvianta-service printed no URL"  # a bound for a hang only
# Commands from a pipe; each answer read up to its result line ("ok" or "error: ...").
coproc APP { exec "$prefix/bin/orvianta" --service "$base" 2>"$work/web.err"; }
app_pid=$APP_PID
trap 'kill "$app_pid" "$service_pid" 2>/dev/null || true; wait "$app_pid" "$service_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
command() {
  echo "$1" >&"${APP[1]}"
  answer=
  while IFS= read -r -t 240 line <&"${APP[0]}"; do  # a bound for a hang only
    answer+="$line"$'\n'
    [[ $line == ok || $line == error:* ]] && return 0
  done
  fail "no answer to $1"
}
command 'web /h5/site.html'
shown=0
for _ in $(seq 480); do  # a bound for a hang only
  command dump
  if [[ $answer == *北京旅行指南* ]]; then shown=1; break; fi
  grep -q '\[WebEngine\] cannot start' "$work/web.err" && break
  command 'wait 0.5'
done
# The text's font and the engine's modules are the installed ones.
maps=$(cat "/proc/$app_pid/maps")
for part in share/orvianta/fonts/ lib/orvianta/orvianta-toolkit.so lib/orvianta/orvianta-webengine.so; do
  [[ $maps == *"$prefix/$part"* ]] || fail "the installed program did not map the installed $part"
done
command quit
wait "$app_pid" || fail "the web run exited with $?"
[ "$shown" = 1 ] || fail "the installed engine showed no page"

# A font file that cannot be read ends the program at its start, in one line and with status 1,
# as its other start-up faults do (no display, a home in use).
: >"$prefix/share/orvianta/fonts/wqy-microhei.ttc"
set +e
printf 'dump\n' | ORVIANTA_HOME=$work/home-font "$prefix/bin/orvianta" --service "$base" \
  >"$work/font.out" 2>"$work/font.err"
rc=$?
set -e
[ "$rc" = 1 ] || fail "an empty font file: status $rc"
[ "$(wc -l <"$work/font.err")" = 1 ] && grep -q '^orvianta: cannot read the font .*/share/orvianta/fonts/wqy-microhei\.ttc$' "$work/font.err" \
  || fail "an empty font file was not said in one line"
echo "installed tree: ok"
