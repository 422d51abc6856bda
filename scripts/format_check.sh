#!/usr/bin/env bash
# Lists the C++ files under src/, tests/ and bench/ that differ from .clang-format.
# Exit status 1 when there are any. Fix a file with: clang-format -i <file>
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
unformatted=()
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
  fi
done
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "clang-format: all ${#files[@]} files are formatted."
  exit 0
fi
echo "clang-format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format:"
printf '  %s\n' "${unformatted[@]}"
exit 1
