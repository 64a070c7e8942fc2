#!/usr/bin/env bash
# Counts the instructions the program runs (valgrind's callgrind), under env -i LANG=C.UTF-8
# with standard output and standard error to /dev/null, on three workloads over a shop of 20
# articles and 20 clients:
#   W1  manager: log in, N times choice 7 (the catalogue listing), then 14
#   W2  client: set-up, N times (add 2 of article 5, summary, remove article 5), then checkout
#   W0  a session that ends at once: empty standard input on a copy of exemple/donnee/
# Prints one line per figure as it is measured: W1 and W2 per listing or round, (count at
# N = 6000 - count at N = 2000) / 4000, and W0 whole. Counts do not move with the machine's
# load, so they are the figures to compare between two builds.
# Usage: bench/instructions.sh PANIER [OUTPUTS]; with OUTPUTS, a directory, each run's standard
# output and error are also kept there (W1-2000.out, W1-2000.err, ...) for a byte comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
panier="$(realpath "$1")"
sorties="${2:-}"
command -v valgrind >/dev/null || { echo "instructions: needs valgrind" >&2; exit 1; }
travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT

# The shop: reals in the program's write formats; "vhfuhw 3" is "secret" shifted by 3.
mkdir -p "$travail/boutique/donnee"
awk 'BEGIN { for (i = 1; i <= 20; i++)
    printf "\t %d\t  %.2f\t %.2f\t %.2f\n", i, 1 + i / 10, 2 + i / 5, 3 + i / 3 }' \
    >"$travail/boutique/donnee/articles.txt"
awk 'BEGIN { for (i = 1; i <= 20; i++) printf "%d %.2f 0\n", i, i / 7 }' \
    >"$travail/boutique/donnee/client.txt"
: >"$travail/boutique/donnee/promotion.txt"
printf 'vhfuhw 3' >"$travail/boutique/donnee/mdp.txt"
session_w1() {
    printf '1\nsecret\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) print 7 }'
    printf '14\n'
}
session_w2() {
    printf '2\n1\n0\n1000000\n1000000\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "3\n5\n2\n1\n4\n5\n" }'
    printf '9\n0\n'
}

# Instructions of one run in a fresh copy of folder $1 on standard input file $2; $3 names
# the run for the kept outputs.
compter() {
    local dir="$travail/run"
    rm -rf "$dir" && cp -R "$1" "$dir"
    local sortie=/dev/null erreurs=/dev/null
    if [ -n "$sorties" ]; then
        sortie="$sorties/$3.out" erreurs="$sorties/$3.err"
    fi
    (cd "$dir" && env -i LANG=C.UTF-8 "$(command -v valgrind)" --tool=callgrind \
        --callgrind-out-file=/dev/null --log-file="$travail/log" "$panier" \
        <"$2" >"$sortie" 2>"$erreurs") || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$travail/log"
}

[ -z "$sorties" ] || mkdir -p "$sorties"
for charge in W1 W2; do
    "session_${charge,,}" 2000 >"$travail/petite"
    "session_${charge,,}" 6000 >"$travail/grande"
    petite="$(compter "$travail/boutique" "$travail/petite" "$charge-2000")"
    grande="$(compter "$travail/boutique" "$travail/grande" "$charge-6000")"
    echo "$charge instructions per $([ "$charge" = W1 ] && echo listing || echo round):" \
        "$(((grande - petite) / 4000))"
done
mkdir -p "$travail/exemple" && cp -R exemple/donnee "$travail/exemple/donnee"
echo "W0 instructions (a session that ends at once):" \
    "$(compter "$travail/exemple" /dev/null W0)"
