#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (preset fuzz, in build/fuzz/) and runs each for
# FUZZ_SECONDS seconds (default 60), starting from the seeds of fuzz/corpus/<target>/.
# Inputs found on the way are kept in build/fuzz/corpus/, the input of a crash in
# build/fuzz/artefacts/, each run's log in build/fuzz/<target>.log.
# On a machine without clang++ and libFuzzer it says so and succeeds without fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."
secondes="${FUZZ_SECONDS:-60}"
racine="$PWD"

essai="$(mktemp -d)"
trap 'rm -rf "$essai"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$essai/essai.cpp"
if ! command -v clang++ >/dev/null 2>&1 ||
    ! clang++ -fsanitize=fuzzer "$essai/essai.cpp" -o "$essai/essai" >/dev/null 2>&1; then
    echo "fuzz: clang++ with libFuzzer is not available here; nothing fuzzed."
    exit 0
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

echec=0
for cible in articles clients promotions mdp lecteurs journal; do
    corpus="$racine/build/fuzz/corpus/$cible"
    journal="$racine/build/fuzz/$cible.log"
    mkdir -p "$corpus" "$racine/build/fuzz/artefacts"
    # -close_fd_mask=3 silences the program's own messages; reports still get through.
    if build/fuzz/fuzz/"fuzz_$cible" -max_total_time="$secondes" -timeout=10 \
        -close_fd_mask=3 -print_final_stats=1 \
        -artifact_prefix="$racine/build/fuzz/artefacts/$cible-" \
        "$corpus" "$racine/fuzz/corpus/$cible" >"$journal" 2>&1; then
        runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$journal")"
        echo "fuzz_$cible: ${runs:-?} inputs in ${secondes} s, no failure"
    else
        echo "fuzz_$cible: FAILED (log: $journal)"
        grep -v -e '^#' -e '^INFO:' "$journal" | tail -n 40
        echec=1
    fi
done
exit "$echec"
