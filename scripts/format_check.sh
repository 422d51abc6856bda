#!/usr/bin/env bash
# Lists the C++ files under src/, tests/ and bench/ that differ from .clang-format, and the page's
# files under frontend/ that differ from its Prettier settings (frontend/.prettierrc.json).
# Exit status 1 when there are any. Fix a file with: clang-format -i <file>, or for the page
# (from frontend/): npx prettier --write <file>
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

mapfile -t files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
unformatted=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "clang-format: all ${#files[@]} files are formatted."
else
  echo "clang-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format:"
  printf '  %s\n' "${unformatted[@]}"
  status=1
fi

# The page's own copy, pinned in its lock file, so every machine formats alike.
prettier=frontend/node_modules/.bin/prettier
if [ ! -x "$prettier" ]; then
  echo "prettier: not installed; run scripts/setup.sh (or npm ci in frontend/)."
  exit 1
fi
# --list-different exits 1 when a file differs and 2 when Prettier itself fails (a file it
# cannot parse): the first is a finding, the second a broken check.
page_status=0
listing=$(cd frontend && ./node_modules/.bin/prettier --list-different .) || page_status=$?
if [ "$page_status" -gt 1 ]; then
  echo "prettier: could not check the page (exit status $page_status)."
  exit 1
fi
mapfile -t page_unformatted < <(printf '%s' "$listing" | sed '/^$/d')
if [ ${#page_unformatted[@]} -eq 0 ]; then
  echo "prettier: all page files are formatted."
else
  echo "prettier: ${#page_unformatted[@]} page files differ from frontend/.prettierrc.json:"
  printf '  frontend/%s\n' "${page_unformatted[@]}"
  status=1
fi
exit "$status"
