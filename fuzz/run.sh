#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-16 in build-fuzz/ and runs each, failing on the first
# crash; a crashing input is left in build-fuzz/artifacts/. The corpora in fuzz/corpus/ are only
# read.
#
#   fuzz/run.sh                    each target over its corpus, then a fixed number of mutations
#                                  from a fixed seed: CI's run, whose outcome depends on the code
#                                  alone. The counts are in fuzz/CMakeLists.txt.
#   fuzz/run.sh --random SECONDS   each target for SECONDS from a random seed, exploring: what it
#                                  finds stays in build-fuzz/corpus/<name> for the next such run.
#                                  An input that found a fault goes to fuzz/corpus/<name> once
#                                  mended, so that every run tries it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=
case "${1:-}" in
  "") ;;
  --random)
    seconds=${2:-}
    [[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz/run.sh: --random takes a number of seconds" >&2; exit 2; }
    ;;
  -h | --help) sed -n '6,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "fuzz/run.sh: unknown argument: '$1'" >&2; exit 2 ;;
esac

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
  -DVX_FUZZ=ON -DVX_BUILD_TESTS=OFF >/dev/null
# The targets are named once, in fuzz/CMakeLists.txt, which writes them out when configured: a name
# and its number of mutations a line.
names=() runs=()
while read -r name count; do names+=("$name") runs+=("$count"); done <build-fuzz/fuzz/targets.txt
cmake --build build-fuzz -j"$(nproc)" --target "${names[@]/%/_fuzz}"

mkdir -p build-fuzz/artifacts
# CI's run tries the same inputs every time, as far as the code under test allows: the corpus
# folders are read once, not again each second as the run goes, and the addresses are not laid out
# at random (where the system allows it: some container sandboxes refuse), since the compare
# instrumentation sees pointer values too and they would steer the mutations. What the code itself
# reads from the clock or the process id (file times, temporary names) still steers them a little.
fixed=(setarch "$(uname -m)" -R)
"${fixed[@]}" true 2>/dev/null || fixed=()
# The first folder named takes what a run finds: a scratch one, fresh each time for CI's run.
scratch=$(mktemp -d build-fuzz/scratch.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
for i in "${!names[@]}"; do
  name=${names[i]}
  if [ -n "$seconds" ]; then
    mkdir -p "build-fuzz/corpus/$name"
    echo "fuzz: $name for ${seconds}s from a random seed"
    limits=(-max_total_time="$seconds") found="build-fuzz/corpus/$name" start=()
  else
    echo "fuzz: $name, its corpus and ${runs[i]} runs from seed 1"
    limits=(-seed=1 -runs="${runs[i]}" -reload=0) found="$scratch/$name" start=("${fixed[@]}")
    mkdir -p "$found"
  fi
  "${start[@]}" "build-fuzz/fuzz/${name}_fuzz" "${limits[@]}" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$name-" "$found" "fuzz/corpus/$name"
done
