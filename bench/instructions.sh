#!/usr/bin/env bash
# Prints the instructions the program runs (valgrind's callgrind, under env -i LANG=C.UTF-8,
# standard output and error to /dev/null) on the workloads of bench/commun.sh, each line as it
# is measured: per W1 listing and per W2 round, (count at N = 6000 - count at N = 2000) / 4000,
# and W0 whole. Counts do not move with the machine's load: they are the figures to compare
# between two builds. About 3 s.
# Usage: bench/instructions.sh PANIER [OUTPUTS]; with OUTPUTS, a directory, the standard output
# and error of every run are also kept there (w1-2000.out, ..., w0.err) for a byte comparison,
# and callgrind's profiles (w1-2000.callgrind, ...) for callgrind_annotate.
set -euo pipefail
cd "$(dirname "$0")/.."
panier="$(realpath "$1")"
sorties="${2:+$(mkdir -p "$2" && realpath "$2")}"
command -v valgrind >/dev/null || { echo "instructions: needs valgrind" >&2; exit 1; }
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
source bench/commun.sh

boutique "$travail/boutique"
echo "W1 instructions per listing: $(par_operation w1 "$travail/boutique" "$sorties")"
echo "W2 instructions per round: $(par_operation w2 "$travail/boutique" "$sorties")"
exemple "$travail/exemple"
echo "W0 instructions (a session that ends at once): $(instructions "$travail/exemple" /dev/null \
    "${sorties:+$sorties/w0.out}" "${sorties:+$sorties/w0.err}" \
    "${sorties:+$sorties/w0.callgrind}")"
