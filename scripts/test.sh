#!/usr/bin/env bash
# Runs every test: each script of scripts/test.d in order. Idempotent.
. "$(dirname "$0")/lib.sh"
run_start=$(date +%s)
"$ROOT/scripts/build.sh"
note "build finished in $(( $(date +%s) - run_start )) s"

# Each suite's output is also kept, so a failure can be repeated at the end
# where a short tail of the run still shows it.
logs="$ROOT/.local/test-logs"
mkdir -p "$logs"
failed=()
passed=()
times=()
for t in "$ROOT"/scripts/test.d/*.sh; do
  name="$(basename "$t" .sh)"
  step "Test suite: $name"
  start=$(date +%s)
  # No standard input: a suite must never wait for an answer.
  if bash "$t" </dev/null 2>&1 | tee "$logs/$name.log"; then
    note "$name passed in $(( $(date +%s) - start )) s"
    passed+=("$name")
    times+=("$(printf '%-28s %5d s  passed' "$name" $(( $(date +%s) - start )))")
  else
    note "$name FAILED after $(( $(date +%s) - start )) s"
    failed+=("$name")
    times+=("$(printf '%-28s %5d s  FAILED' "$name" $(( $(date +%s) - start )))")
  fi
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
