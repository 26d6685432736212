#!/usr/bin/env bash
# Builds the benchmarks, generates the corpus (once) into build/bench-corpus,
# runs them (medians of 9 repetitions, 15 for single large reads,
# interleaved in random order so that the machine's load falls on all of
# them alike) and prints every target row with its ratio and the machine's
# ceiling measured in the same run. --clean deletes the corpus afterwards.
#   bench/run.sh [--clean] [benchmark options...]
# The corpus is packed twice: in tree order (pack/) and with the scattered
# level's files first, as "qar pack --order" lays out a recorded load order
# (ordered/).
set -euo pipefail
cd "$(dirname "$0")/.."
clean=0
if [[ "${1:-}" == "--clean" ]]; then clean=1; shift; fi
corpus=build/bench-corpus

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DWEXLA_BENCH=ON >/dev/null
cmake --build build/bench -j2 --target qar qar_bench qar_bench_corpus

if [[ ! -f "$corpus/pack/corpus_dir.qar" ]]; then
  rm -rf "$corpus"
  build/bench/bench/qar_bench_corpus "$corpus/loose"
  build/bench/tools/qar/qar pack --chunk-size 200M "$corpus/loose" "$corpus/pack/corpus"
fi
if [[ ! -f "$corpus/ordered/corpus_dir.qar" ]]; then
  build/bench/bench/qar_bench --corpus="$corpus" --write-order="$corpus/scattered-order.txt"
  build/bench/tools/qar/qar pack --chunk-size 200M --order "$corpus/scattered-order.txt" \
    "$corpus/loose" "$corpus/ordered/corpus"
fi

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
build/bench/bench/qar_bench --corpus="$corpus" --benchmark_repetitions=9 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true --benchmark_out=build/bench/results.json \
  --benchmark_out_format=json "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 bench/ratios.py build/bench/results.json
if [[ $clean == 1 ]]; then rm -rf "$corpus"; fi
