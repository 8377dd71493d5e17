#!/usr/bin/env bash
# Configures, builds and runs the .ssba reader fuzz target for a bounded time
# over a seed corpus written by the .ssba writer, and beside it the story
# script reader and the targets
# over game code (fuzz/game_targets.sh).
#   FUZZ_SECONDS (default 30), FUZZ_BUILD_DIR (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
CXX_FUZZ=${CXX_FUZZ:-clang++-14}
if ! command -v "$CXX_FUZZ" >/dev/null 2>&1; then
  echo "fuzz: $CXX_FUZZ not found, skipped"
  exit 0
fi
BUILD=${FUZZ_BUILD_DIR:-build/fuzz}
SECONDS_LIMIT=${FUZZ_SECONDS:-30}
cmake -S fuzz -B "$BUILD" -G Ninja -DCMAKE_CXX_COMPILER="$CXX_FUZZ" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" >/dev/null
SEEDS="$BUILD/seeds"
CORPUS="$BUILD/corpus"
mkdir -p "$SEEDS" "$CORPUS"
"$BUILD/ssba_tool" seeds "$SEEDS"
# The targets over game code run beside it (fuzz/game_targets.sh).
bash fuzz/game_targets.sh "$BUILD" "$SECONDS_LIMIT" &
GAME_TARGETS=$!
# The story script reader runs beside them too, over two small seeds.
STORY_SEEDS="$BUILD/story-seeds"
mkdir -p "$STORY_SEEDS" "$BUILD/corpus-story" "$BUILD/artifacts-story/"
printf '4\t1\n2\t1\t10\t0\t1\t0\t#3\xe3\x81\x82#7&$x,y\n3\t0\t1\t2\n5\n1\n' >"$STORY_SEEDS/script.txt"
printf '2\t1\t0\t0\t0\t0\t#05#a#83#101\xf0\x9f\x98\x80\xc3\xa9#999\n' >"$STORY_SEEDS/codes.txt"
echo "fuzz: story_script_fuzz for ${SECONDS_LIMIT}s"
"$BUILD/story_script_fuzz" -max_total_time="$SECONDS_LIMIT" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$BUILD/artifacts-story/" "$BUILD/corpus-story" "$STORY_SEEDS" >"$BUILD/story_script_fuzz.log" 2>&1 &
STORY_TARGET=$!
# And the tutorial script reader, over one seed of every kind of line.
TUTORIAL_SEEDS="$BUILD/tutorial-seeds"
mkdir -p "$TUTORIAL_SEEDS" "$BUILD/corpus-tutorial" "$BUILD/artifacts-tutorial/"
printf '<set_speaker 1001>\r\n<red>\xe8\xb5\xa4</red><br><player_name>\n<show_finger ok_button>\n<wait_second 1.5>\n<finish noreplace>\n' >"$TUTORIAL_SEEDS/script.txt"
printf '<show_finger_guard x>\n<wait_for y\n<call_method z>\n<show_eula>\n<hide_finger>\n<change_thumbnail>\n<red>a\xff' >"$TUTORIAL_SEEDS/tags.txt"
echo "fuzz: tutorial_script_fuzz for ${SECONDS_LIMIT}s"
"$BUILD/tutorial_script_fuzz" -max_total_time="$SECONDS_LIMIT" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$BUILD/artifacts-tutorial/" "$BUILD/corpus-tutorial" "$TUTORIAL_SEEDS" >"$BUILD/tutorial_script_fuzz.log" 2>&1 &
TUTORIAL_TARGET=$!
echo "fuzz: ssba_reader_fuzz for ${SECONDS_LIMIT}s"
"$BUILD/ssba_reader_fuzz" -max_total_time="$SECONDS_LIMIT" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$CORPUS" "$SEEDS" 2>"$BUILD/fuzz.log" || {
  tail -n 60 "$BUILD/fuzz.log"
  echo "fuzz: ssba_reader_fuzz FAILED (log: $BUILD/fuzz.log)"
  exit 1
}
grep -E '^stat::number_of_executed_units|^Done' "$BUILD/fuzz.log" || true
echo "fuzz: ssba_reader_fuzz passed"
if wait "$STORY_TARGET"; then
  echo "fuzz: story_script_fuzz passed"
else
  tail -n 60 "$BUILD/story_script_fuzz.log"
  echo "fuzz: story_script_fuzz FAILED (log: $BUILD/story_script_fuzz.log)"
  exit 1
fi
if wait "$TUTORIAL_TARGET"; then
  echo "fuzz: tutorial_script_fuzz passed"
else
  tail -n 60 "$BUILD/tutorial_script_fuzz.log"
  echo "fuzz: tutorial_script_fuzz FAILED (log: $BUILD/tutorial_script_fuzz.log)"
  exit 1
fi
wait "$GAME_TARGETS"
