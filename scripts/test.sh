#!/usr/bin/env bash
# Runs every test: each script of scripts/test.d in order. Idempotent.
. "$(dirname "$0")/lib.sh"
"$ROOT/scripts/build.sh"

failed=()
for t in "$ROOT"/scripts/test.d/*.sh; do
  name="$(basename "$t" .sh)"
  step "Test suite: $name"
  start=$(date +%s)
  if bash "$t"; then
    note "$name passed in $(( $(date +%s) - start )) s"
  else
    note "$name FAILED"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  printf '\nFailed suites: %s\n' "${failed[*]}"
  exit 1
fi
printf '\nAll test suites passed.\n'
