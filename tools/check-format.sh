#!/usr/bin/env bash
# Fails when a C or C++ source does not match the repository's .clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.c' '*.hpp' | while read -r f; do [[ -f $f ]] && echo "$f"; done)
else
    mapfile -t files < <(find qo src tests bench fuzz -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.hpp')
fi
if ! clang-format --dry-run -Werror "${files[@]}" 2>/tmp/check-format.$$; then
    grep -E '^[^ ].*: (error|warning):' /tmp/check-format.$$ | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' | head -n 50
    rm -f /tmp/check-format.$$
    echo "format check failed: run clang-format -i on the files above"
    exit 1
fi
rm -f /tmp/check-format.$$
echo "format check: passed (${#files[@]} files)"
