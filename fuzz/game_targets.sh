#!/usr/bin/env bash
# Runs the fuzz targets over game code (login answer, the other answers the
# stores apply, settings file,
# property lists and the resume save, archive and manifest checks) side by
# side for a bounded time, each over its seed corpus and a kept corpus.
#   game_targets.sh <fuzz build folder> <seconds per target>
set -uo pipefail
BUILD=$1
SECONDS_LIMIT=$2
TARGETS="login_answer_fuzz answer_fuzz settings_fuzz plist_fuzz content_checks_fuzz"
SEEDS="$BUILD/game-seeds"
mkdir -p "$SEEDS"
"$BUILD/game_fuzz_seeds" "$SEEDS" || exit 1
declare -A PIDS
for t in $TARGETS; do
  mkdir -p "$BUILD/corpus-$t" "$BUILD/artifacts-$t"
  echo "fuzz: $t for ${SECONDS_LIMIT}s"
  "$BUILD/$t" -max_total_time="$SECONDS_LIMIT" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts-$t/" "$BUILD/corpus-$t" "$SEEDS/$t" >"$BUILD/$t.log" 2>&1 &
  PIDS[$t]=$!
done
status=0
for t in $TARGETS; do
  if wait "${PIDS[$t]}"; then
    runs=$(grep -E '^stat::number_of_executed_units' "$BUILD/$t.log" | awk '{print $2}')
    echo "fuzz: $t passed (${runs:-?} runs)"
  else
    tail -n 60 "$BUILD/$t.log"
    echo "fuzz: $t FAILED (log: $BUILD/$t.log, input in $BUILD/artifacts-$t/)"
    status=1
  fi
done
exit $status
