#!/usr/bin/env bash
# Compiles the C++ sources a change touches as the optimised builds do (Release, as
# scripts/run.sh builds, and RelWithDebInfo, CMake's default here; tests and benchmarks
# included) with warnings as errors, and links nothing. GCC reports some faults, such as a
# value that may be read before it is set, only when it optimises, and each level finds its
# own (the inlining differs); CI's own build is not optimised, and a second full optimised
# build would double CI's time, so this compiles only what the change reaches:
#   - the sources changed since BASE (and those not yet tracked by git), and the source of
#     the same name beside each changed header;
#   - the sources that include a changed header directly, as long as the total stays within
#     ORV_WARNINGS_LIMIT (default 40): a header that half the tree includes is left to the
#     next full optimised build (scripts/bench.sh or scripts/run.sh).
# BASE is the first argument, else where HEAD left origin/main (or main), else, on main itself,
# the commit before HEAD (a merged branch as a whole). Without git history nothing is checked.
# JOBS sets the parallelism.
case "${1:-}" in -h|--help) sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;; esac
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${ORV_WARNINGS_BUILD:-build/warnings}
CONFIGS=(Release RelWithDebInfo)
JOBS=${JOBS:-$(nproc)}
LIMIT=${ORV_WARNINGS_LIMIT:-40}

base=${1:-}
if [ -z "$base" ] && git rev-parse -q --verify HEAD >/dev/null 2>&1; then
  for ref in origin/main main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      base=$(git merge-base HEAD "$ref" || true)
      break
    fi
  done
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base=$(git rev-parse -q --verify 'HEAD~1^{commit}' || true)
  fi
fi
if [ -z "$base" ]; then
  echo "optimised-warnings: no earlier commit to compare with; nothing checked"
  exit 0
fi

mapfile -t changed < <({ git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h'
                         git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } | sort -u)
if [ ${#changed[@]} -eq 0 ]; then
  echo "optimised-warnings: no C++ file changed since $(git rev-parse --short "$base")"
  exit 0
fi

bash scripts/setup.sh
for config in "${CONFIGS[@]}"; do
  cmake -S . -B "$BUILD/$config" -G Ninja -DCMAKE_BUILD_TYPE="$config" -DORV_TESTS=ON -DORV_BENCH=ON \
        -DORV_WERROR=ON >/dev/null
done
# Each source with its object, from the compile commands ("... -o OBJECT -c SOURCE ...").
root=$(pwd -P)
declare -A object
while read -r source obj; do
  object[${source#"$root"/}]=$obj
done < <(sed -nE 's/^ *"command": ".* -o ([^ ]+) -c ([^ "]+).*/\2 \1/p' "$BUILD/${CONFIGS[0]}/compile_commands.json")

declare -A picked
targets=()
pick() {
  local source=$1
  [ -n "${object[$source]:-}" ] && [ -z "${picked[$source]:-}" ] || return 0
  picked[$source]=1
  targets+=("${object[$source]}")
}
headers=()
for f in "${changed[@]}"; do
  case $f in
    *.cpp) pick "$f" ;;
    *.h) pick "${f%.h}.cpp"; headers+=("$f") ;;
  esac
done
left_out=()
for h in "${headers[@]}"; do
  # Spelled from the folder the build puts on the include path: src/, tests/ or bench/.
  spelled=${h#*/}
  mapfile -t includers < <(grep -rlF --include='*.cpp' "#include \"$spelled\"" src tests bench tools || true)
  fresh=()
  for s in "${includers[@]}"; do
    if [ -n "${object[$s]:-}" ] && [ -z "${picked[$s]:-}" ]; then fresh+=("$s"); fi
  done
  if [ $(( ${#targets[@]} + ${#fresh[@]} )) -gt "$LIMIT" ]; then
    left_out+=("$h (${#fresh[@]} files)")
    continue
  fi
  for s in "${fresh[@]}"; do pick "$s"; done
done

echo "optimised-warnings: ${#targets[@]} sources changed since $(git rev-parse --short "$base") or including a changed header"
for h in "${left_out[@]}"; do echo "optimised-warnings: not followed past the limit of $LIMIT: includers of $h"; done
if [ ${#targets[@]} -eq 0 ]; then exit 0; fi
for config in "${CONFIGS[@]}"; do
  echo "optimised-warnings: $config"
  cmake --build "$BUILD/$config" -j "$JOBS" -- "${targets[@]}"
done
