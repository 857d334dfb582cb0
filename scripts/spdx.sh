#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Gives every tracked source, header, CMake and shell file the licence's SPDX line at its top (after
# a shebang), as a comment in the file's own syntax. Files that carry an SPDX line already are left
# as they are, so running it again changes nothing.
#   scripts/spdx.sh           adds the line where it is missing
#   scripts/spdx.sh --check   changes nothing; lists the files without it and fails if there are any
set -euo pipefail
cd "$(dirname "$0")/.."
identifier="SPDX-License-Identifier: GPL-3.0-or-later"

mode=add
case "${1:-}" in
    "") ;;
    --check) mode=check ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

# The comment that starts a line in this kind of file; nothing for files that take no SPDX line.
comment_of() {
    case "$1" in
        *.cpp | *.h | *.h.in) echo "//" ;;
        CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh) echo "#" ;;
        *) echo "" ;;
    esac
}

# An SPDX line counts in the first two lines only: the top of the file, or just below a shebang.
has_identifier() {
    [[ $(head -n 2 -- "$1") == *SPDX-License-Identifier:* ]]
}

missing=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] || continue
    comment=$(comment_of "$file")
    [ -n "$comment" ] || continue
    has_identifier "$file" && continue
    missing+=("$file")
    [ "$mode" = add ] || continue
    line="$comment $identifier"
    updated=$(mktemp)
    first=""
    IFS= read -r first <"$file" || true
    if [[ $first == '#!'* ]]; then
        { head -n 1 -- "$file"; printf '%s\n' "$line"; tail -n +2 -- "$file"; } >"$updated"
    else
        { printf '%s\n' "$line"; cat -- "$file"; } >"$updated"
    fi
    # Rewritten in place, so the file keeps its mode (scripts stay executable).
    cat "$updated" >"$file"
    rm -f "$updated"
done < <(git ls-files -z)

if [ "$mode" = check ]; then
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Without \"$identifier\" at the top:" >&2
        printf '  %s\n' "${missing[@]}" >&2
        exit 1
    fi
    echo "Every source, header, CMake and shell file carries its SPDX line."
else
    echo "SPDX line added to ${#missing[@]} file(s)."
fi
