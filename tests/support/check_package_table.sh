#!/usr/bin/env bash
# docs/testing.md's two package tables name exactly the packages of
# scripts/deps.sh's two lists: the first table the run list, the second the
# test list.   check_package_table.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
source "$source_dir/scripts/deps.sh"

# The package column of each table in the section "## The packages", one
# package per line, prefixed by the table's number.
tables=$(awk '/^## /{on = ($0 == "## The packages")} on' "$source_dir/docs/testing.md" |
  awk -F'|' '/^\| need/ {t++; next} /^\| ---/ {next} /^\|/ && t {
      gsub(/\([^)]*\)/, "", $3); n = split($3, p, ","); for (i = 1; i <= n; i++) { sub(/^ +/, "", p[i]); sub(/ .*/, "", p[i]); print t, p[i] } }')

status=0
compare() {  # table-number name packages...
  local table=$1 name=$2; shift 2
  local doc listed
  doc=$(awk -v t="$table" '$1 == t {print $2}' <<<"$tables" | sort)
  listed=$(printf '%s\n' "$@" | sort)
  if [ "$doc" != "$listed" ]; then
    echo "docs/testing.md's table $table and the $name list of scripts/deps.sh differ:"
    diff <(echo "$doc") <(echo "$listed") | sed -n 's/^</  only in the table:/p; s/^>/  only in deps.sh:/p'
    status=1
  fi
}
compare 1 run "${TARV_RUN_PACKAGES[@]}"
compare 2 test "${TARV_TEST_PACKAGES[@]}"
[ "$status" -eq 0 ] && echo "the package tables match scripts/deps.sh"
exit "$status"
