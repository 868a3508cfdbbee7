#!/usr/bin/env bash
# Times the band filter written in awk (mawk) against SimplifyLines on the same 1,000,000-line
# sweep, after checking that both give the same bytes.
#   bench/awk_compare.sh [BUILD_DIR]   (default: the release preset's tree; bench_filter built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$("$root/scripts/preset-dir" configure release)}
bench=$build/bench/bench_filter
if [[ ! -x $bench ]]; then
    echo "no $bench: cmake --build $build --target bench_filter" >&2
    exit 1
fi
command -v mawk >/dev/null || { echo "mawk is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sweep=$work/sweep.s1p
"$bench" --write "$sweep" 1000000

# The same filter, shared with bench_gui (see the file for how awk reads the sweep).
filter=$root/bench/filter.awk

"$bench" --simplify "$sweep" >"$work/ours.txt"
mawk -f "$filter" "$sweep" >"$work/awk.txt"
if ! cmp -s "$work/ours.txt" "$work/awk.txt"; then
    echo "the awk filter and SimplifyLines disagree on the sweep" >&2
    exit 1
fi

# Median of three mawk runs, in milliseconds.
times=()
for _ in 1 2 3; do
    start=$(date +%s%N)
    mawk -f "$filter" "$sweep" >/dev/null
    stop=$(date +%s%N)
    times+=($(((stop - start) / 1000000)))
done
awk_ms=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)

figures=$("$bench")
echo "$figures"
ours_ms=$(awk '/^1000000 lines/ { big = 1 } big && /SimplifyLines +median/ { print $3; exit }' \
    <<<"$figures")
echo
printf 'mawk (1000000 lines, median of 3): %d ms\n' "$awk_ms"
printf 'SimplifyLines (1000000 lines, warm): %s ms\n' "$ours_ms"
awk -v a="$awk_ms" -v o="$ours_ms" \
    'BEGIN { printf "SimplifyLines is %.0fx faster than mawk (target at least 30x)\n", a / o }'
