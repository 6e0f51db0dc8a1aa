#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-16 in build-fuzz/ and runs each for [seconds] (default
# 10), failing on the first crash. New inputs go to build-fuzz/corpus/<name>, so the seed corpora
# in fuzz/corpus/ stay as committed; a crashing input is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
  -DVX_FUZZ=ON -DVX_BUILD_TESTS=OFF >/dev/null
# The targets are named once, in fuzz/CMakeLists.txt, which writes them out when configured.
mapfile -t targets <build-fuzz/fuzz/targets.txt
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

mkdir -p build-fuzz/artifacts
for name in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$name"
  echo "fuzz: $name for ${seconds}s"
  "build-fuzz/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/artifacts/$name-" "build-fuzz/corpus/$name" "fuzz/corpus/$name"
done
