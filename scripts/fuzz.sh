#!/usr/bin/env bash
# Runs each libFuzzer program of a fuzz build for a bounded time.
#   scripts/fuzz.sh BUILD_DIR SECONDS [NAME...]   (default: every target)
# Each target grows its working corpus in BUILD_DIR/fuzz/corpus/NAME, starting
# from its seeds (BUILD_DIR/fuzz/seeds.txt). An input that crashes, leaks
# memory beyond the limit or hangs longer than FUZZ_TIMEOUT seconds (default
# 25) is written to tests/fuzz/corpus/NAME/, which the normal test run
# replays, and the script fails (inputs that are only slow are not kept). A target with a dictionary
# (tests/fuzz/dicts/NAME.dict: the keywords of its format) is given it.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:?build folder}
seconds=${2:?seconds per target}
shift 2
timeout=${FUZZ_TIMEOUT:-25}
seeds_file="$build/fuzz/seeds.txt"
if [ $# -eq 0 ]; then
  set -- $(cut -d' ' -f1 "$seeds_file")
fi

failed=()
for name in "$@"; do
  program="$build/fuzz/fuzz_$name"
  corpus="$build/fuzz/corpus/$name"
  found="tests/fuzz/corpus/$name"
  mkdir -p "$corpus" "$found"
  read -r -a seeds <<<"$(grep "^$name " "$seeds_file" | cut -d' ' -f2-)"
  dict=()
  if [ -f "tests/fuzz/dicts/$name.dict" ]; then
    dict=(-dict="tests/fuzz/dicts/$name.dict")
  fi
  echo "== fuzz_$name for ${seconds}s"
  QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
    "$program" -max_total_time="$seconds" -timeout="$timeout" -report_slow_units="$timeout" -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$found/" "${dict[@]}" "$corpus" "$found" "${seeds[@]}" \
    2>"$build/fuzz/$name.log"
  status=$?
  grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)" \
    "$build/fuzz/$name.log" || tail -n 5 "$build/fuzz/$name.log"
  if [ $status -ne 0 ]; then
    echo "fuzz_$name FAILED (exit $status); see $build/fuzz/$name.log and $found/"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing found nothing."
