#!/usr/bin/env bash
# Dictionaries: same keys in ru, en and es, Russian translated, and every key
# the client code asks for present.
. "$(dirname "$0")/../lib.sh"
step "Checking the dictionaries"
cd "$ROOT" && node scripts/check-i18n.mjs
