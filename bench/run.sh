#!/usr/bin/env bash
# Measures the real program on scripted sessions and prints a markdown table, each figure as
# soon as it is measured. The workloads W0 to W2 are those of bench/commun.sh; W3 is a manager
# session that logs in and quits at once (14), loading and saving 100 articles, 100 clients
# and 100 promotions.
# First the instruction counts (valgrind's callgrind, as bench/instructions.sh prints them):
# per W1 listing, per W2 round, and W0 whole; they do not move with the machine's load. Then,
# for W1 and W2 at each N and for W3, one row: the instructions of the whole session,
# operations per second (an operation is one listing in W1, one round in W2, the session in
# W3; from the median time), the peak resident memory, the output size, and for each of two
# sinks, /dev/null and a pipe (stdout and stderr into wc -c), the wall time of the session and
# of its floor, cat of a file holding the session's own output (real bytes) into the same sink,
# and their ratio. Times move with the machine's load: the commands of a row are run in turn,
# A B A B ..., for BENCH_TOURS rounds after one round of warm-up, and each time is given as
# minimum / median (the ratio as ratio of minimums / ratio of medians). W0 is timed the same
# way against /bin/true. Every session is first run once and checked (exit status, the goodbye,
# the expected number of listings or summaries, the tables saved unchanged); a session that
# fails its check is reported and not timed.
# Environment: PANIER (default build/panier), BENCH_N (default "1000 10000 100000"),
# BENCH_TOURS (default 21; W0 takes 10 times as many).
set -euo pipefail
cd "$(dirname "$0")/.."
panier="$(realpath "${PANIER:-build/panier}")"
tailles="${BENCH_N:-1000 10000 100000}"
tours="${BENCH_TOURS:-21}"
[ -x "$panier" ] || { echo "bench: $panier is not built (make programme)" >&2; exit 1; }

if ! command -v valgrind >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ] &&
    command -v apt-get >/dev/null 2>&1; then
    echo "bench: installing valgrind" >&2
    export DEBIAN_FRONTEND=noninteractive
    { apt-get update -qq && apt-get install -y -qq valgrind; } >/dev/null 2>&1 || true
fi
command -v valgrind >/dev/null 2>&1 || echo "bench: no valgrind: no instruction counts" >&2

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT
source bench/commun.sh

# W3's tables, in the program's write formats with values exact in binary. The password
# "patron" is stored with a shift of 3.
preparer_w3() {
    mkdir -p "$1/donnee" "$1/origine"
    awk 'BEGIN { for (i = 1; i <= 100; i++)
        printf "\t %d\t  %.2f\t %.2f\t %.2f\n", 100 + i, i * 0.25, i * 0.5, i * 1.25 }' \
        >"$1/origine/articles.txt"
    awk 'BEGIN { for (i = 1; i <= 100; i++) printf "%d %.2f %d\n", i, i * 0.5, i % 3 == 0 }' \
        >"$1/origine/client.txt"
    awk 'BEGIN { for (i = 1; i <= 100; i++) printf "%d\t%d\n", 100 + i, i % 50 }' \
        >"$1/origine/promotion.txt"
    printf 'sdwurq 3' >"$1/origine/mdp.txt"
    cp "$1"/origine/* "$1/donnee/"
    printf '1\npatron\n14\n' >"$1/session.txt"
}

# Number of times text $1 stands in file $2 (a prompt without newline may precede it).
compter() { grep -o -F -e "$1" "$2" | wc -l; }

# Runs the session of directory $1 once and checks it: status 0, "Au revoir !" last, the
# line $2 printed $3 times, and with $4 = inchanges the data files left as they were.
# Prints the number of bytes written (stdout and stderr together).
verifier() {
    local dir="$1" statut=0
    cp "$dir"/origine/* "$dir/donnee/"
    (cd "$dir" && "$panier" <session.txt >sortie.txt 2>erreurs.txt) || statut=$?
    local probleme=""
    if [ "$statut" -ne 0 ]; then
        probleme="exit status $statut"
    elif [ "$(tail -n 1 "$dir/sortie.txt")" != "Au revoir !" ]; then
        probleme="the session did not reach its goodbye"
    elif [ "$(compter "$2" "$dir/sortie.txt")" -ne "$3" ]; then
        probleme="'$2' printed $(compter "$2" "$dir/sortie.txt") times, not $3"
    elif [ "${4:-}" = inchanges ] && ! diff -r -q "$dir/origine" "$dir/donnee" >/dev/null; then
        probleme="the saved tables differ from the loaded ones"
    fi
    if [ -n "$probleme" ]; then
        echo "bench: $(basename "$dir"): $probleme; last lines of output and errors:" >&2
        tail -n 3 "$dir/sortie.txt" "$dir/erreurs.txt" >&2
        return 1
    fi
    echo $(($(stat -c %s "$dir/sortie.txt") + $(stat -c %s "$dir/erreurs.txt")))
}

# The time of the moment in microseconds ($EPOCHREALTIME, whose point may be a comma).
maintenant() { local t="$EPOCHREALTIME"; echo "${t/[.,]/}"; }

# Runs the commands $3... in directory $1 in turn, A B A B ..., for $2 rounds after one round
# of warm-up, donnee/ restored before each, and prints for each "minimum median" in seconds.
chronometrer() {
    local dir="$1" n="$2" tour i debut fin
    shift 2
    (cd "$dir" && for ((tour = 0; tour <= n; tour++)); do
        for ((i = 1; i <= $#; i++)); do
            cp origine/* donnee/
            debut="$EPOCHREALTIME"
            eval "${!i}"
            fin="$EPOCHREALTIME"
            [ "$tour" -eq 0 ] || echo "$((${fin/[.,]/} - ${debut/[.,]/}))" >>"temps.$i"
        done
    done)
    for ((i = 1; i <= $#; i++)); do
        sort -n "$dir/temps.$i" | awk '{ t[NR] = $1 }
            END { printf "%.6f %.6f\n", t[1] / 1e6, t[int((NR + 1) / 2)] / 1e6 }'
        rm -f "$dir/temps.$i"
    done
}

# Peak resident memory of one run, in KiB, or nothing without GNU time.
memoire() {
    [ -x /usr/bin/time ] || return 0
    cp "$1"/origine/* "$1/donnee/"
    (cd "$1" && /usr/bin/time -f %M -o rss.txt "$panier" <session.txt >/dev/null 2>&1)
    cat "$1/rss.txt"
}

echecs=0
debut_bench="$(maintenant)"
echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1);" \
    "times: minimum / median of $tours interleaved rounds."
echo
boutique "$travail/boutique"
echo "- W1 instructions per listing: $(par_operation w1 "$travail/boutique")"
echo "- W2 instructions per round: $(par_operation w2 "$travail/boutique")"
exemple "$travail/w0"
w0="$(instructions "$travail/w0" /dev/null)"
echo "- W0 instructions (a session that ends at once): $w0"

# W0: status 1 and the end-of-input notice, then timed against /bin/true.
statut=0
(cd "$travail/w0" && "$panier" </dev/null >sortie.txt 2>erreurs.txt) || statut=$?
if [ "$statut" -ne 1 ] || ! grep -q -F "Fin de l'entrée" "$travail/w0/erreurs.txt"; then
    echo "bench: W0: exit status $statut, or no end-of-input notice" >&2
    echo "- W0: not timed, the session failed its check."
    echecs=1
else
    read -r t tm p pm <<<"$(chronometrer "$travail/w0" $((10 * tours)) \
        "'$panier' </dev/null >/dev/null 2>&1 || true" "/bin/true" | tr '\n' ' ')"
    awk -v t="$t" -v tm="$tm" -v p="$p" -v pm="$pm" 'BEGIN {
        printf "- W0 time: %.2f / %.2f ms, /bin/true %.2f / %.2f ms: %.2f / %.2f x /bin/true.\n",
            t * 1000, tm * 1000, p * 1000, pm * 1000, t / p, tm / pm }'
fi
echo
echo "| Workload | N | Instructions | Operations/s | Peak RSS (MiB) | Output (MiB) | /dev/null (ms) | cat (ms) | × cat | pipe (ms) | cat (ms) | × cat |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"

# Measures one workload and prints its row. Arguments: name, N (or - for W3), operations,
# directory, checked line, its expected count, and "inchanges" when the tables must be saved
# unchanged.
mesurer_charge() {
    local nom="$1" n="$2" operations="$3" dir="$4" octets compte rss
    if ! octets="$(verifier "$dir" "$5" "$6" "${7:-}")"; then
        echo "| $nom | $n | not run: the session failed its check | | | | | | | | | |"
        echecs=1
        return
    fi
    cat "$dir/sortie.txt" "$dir/erreurs.txt" >"$dir/plancher"
    rm -f "$dir/sortie.txt"
    compte="$(instructions "$dir" "$dir/session.txt")"
    rss="$(memoire "$dir")"
    chronometrer "$dir" "$tours" "'$panier' <session.txt >/dev/null 2>&1" \
        "cat plancher >/dev/null" "'$panier' <session.txt 2>&1 | wc -c >/dev/null" \
        "cat plancher | wc -c >/dev/null" | tr '\n' ' ' |
        awk -v nom="$nom" -v n="$n" -v ops="$operations" -v compte="$compte" -v rss="$rss" \
            -v o="$octets" '{
            memoire = rss == "" ? "n/a" : sprintf("%.1f", rss / 1024)
            printf "| %s | %s | %s | %.0f | %s | %.1f | %.1f / %.1f | %.1f / %.1f | %.1f / %.1f |",
                nom, n, compte == "" ? "n/a" : compte, ops / $2, memoire, o / 1048576,
                $1 * 1000, $2 * 1000, $3 * 1000, $4 * 1000, $1 / $3, $2 / $4
            printf " %.1f / %.1f | %.1f / %.1f | %.1f / %.1f |\n",
                $5 * 1000, $6 * 1000, $7 * 1000, $8 * 1000, $5 / $7, $6 / $8 }'
    rm -f "$dir/plancher"
}

for n in $tailles; do
    mkdir -p "$travail/w1-$n" && cp -R "$travail/boutique"/* "$travail/w1-$n/"
    session_w1 "$n" >"$travail/w1-$n/session.txt"
    mesurer_charge "W1 manager listing" "$n" "$n" "$travail/w1-$n" \
        $'\t Liste des articles' "$n" inchanges
done
for n in $tailles; do
    mkdir -p "$travail/w2-$n" && cp -R "$travail/boutique"/* "$travail/w2-$n/"
    session_w2 "$n" >"$travail/w2-$n/session.txt"
    # Each round shows three summaries: after the addition, choice 1, after the removal.
    mesurer_charge "W2 client cart" "$n" "$n" "$travail/w2-$n" "Récap :" $((3 * n))
done
preparer_w3 "$travail/w3"
mesurer_charge "W3 full tables" "-" 1 "$travail/w3" "Au revoir !" 1 inchanges

echo
echo "make bench took $((($(maintenant) - debut_bench) / 1000000)) s here (the build apart)."
exit "$echecs"
