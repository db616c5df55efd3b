#!/usr/bin/env bash
# Runs every test: each script of scripts/test.d. Idempotent.
. "$(dirname "$0")/lib.sh"
run_start=$(date +%s)
"$ROOT/scripts/build.sh"
note "build finished in $(( $(date +%s) - run_start )) s"

# Suites on one line run side by side: each leaves a core mostly idle
# (single-threaded lint and type checks, a database serving one session at a
# time) and none shares a port or folder with its neighbour. The browser and
# desktop suites run alone: their waits are timed. A script not listed here
# runs alone after the rest.
waves=(
  "10-host-unit 21-i18n-check 22-client-lint"
  "20-client-unit"
  "30-backend-sql 40-backend-conformance"
  "50-e2e-browser"
  "55-e2e-sections"
  "60-e2e-desktop"
)
listed=" ${waves[*]} "
for t in "$ROOT"/scripts/test.d/*.sh; do
  name="$(basename "$t" .sh)"
  [[ "$listed" == *" $name "* ]] || waves+=("$name")
done

# Each suite's output is also kept, so a failure can be repeated at the end
# where a short tail of the run still shows it.
logs="$ROOT/.local/test-logs"
mkdir -p "$logs"
rm -f "$logs"/*.end
failed=()
passed=()
times=()

finish() {  # name, status, seconds taken
  local took=$3
  if [ "$2" -eq 0 ]; then
    note "$1 passed in $took s"
    passed+=("$1")
    times+=("$(printf '%-28s %5d s  passed' "$1" "$took")")
  else
    note "$1 FAILED after $took s"
    failed+=("$1")
    times+=("$(printf '%-28s %5d s  FAILED' "$1" "$took")")
  fi
}

for wave in "${waves[@]}"; do
  read -r -a names <<<"$wave"
  for name in "${names[@]}"; do
    [ -f "$ROOT/scripts/test.d/$name.sh" ] || die "scripts/test.d/$name.sh is missing"
  done
  start=$(date +%s)
  if [ ${#names[@]} -eq 1 ]; then
    name="${names[0]}"
    step "Test suite: $name"
    # No standard input: a suite must never wait for an answer.
    status=0
    bash "$ROOT/scripts/test.d/$name.sh" </dev/null 2>&1 | tee "$logs/$name.log" || status=$?
    finish "$name" "$status" $(( $(date +%s) - start ))
    continue
  fi
  step "Test suites side by side: ${names[*]} (each one's output follows when it ends)"
  pids=()
  for name in "${names[@]}"; do
    (
      status=0
      bash "$ROOT/scripts/test.d/$name.sh" </dev/null >"$logs/$name.log" 2>&1 || status=$?
      date +%s >"$logs/$name.end"
      exit "$status"
    ) &
    pids+=("$!")
  done
  for i in "${!names[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    name="${names[$i]}"
    step "Output of $name"
    cat "$logs/$name.log"
    finish "$name" "$status" $(( $(cat "$logs/$name.end" 2>/dev/null || date +%s) - start ))
  done
done

step "Summary (wall time $(( $(date +%s) - run_start )) s in all)"
printf '    %s\n' "${times[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    step "End of the output of $name (all of it in .local/test-logs/$name.log)"
    # Colour codes make a plain tail hard to read.
    sed 's/\x1b\[[0-9;]*m//g' "$logs/$name.log" | grep -v ' ✓ ' | tail -n 80
  done
  printf '\nFailed suites: %s\n' "${failed[*]}"
else
  printf '\nAll test suites passed.\n'
fi
printf 'Suites: %d passed, %d failed\n' "${#passed[@]}" "${#failed[@]}"
[ ${#failed[@]} -eq 0 ]
