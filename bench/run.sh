#!/usr/bin/env bash
# Times the real program on scripted sessions and prints a markdown table of the figures.
#   W0  nothing on standard input: the interface question, then the end of input (status 1)
#   W1  manager: log in, N times choice 7 (the 20-article listing), then 14
#   W2  client: set-up, N times (add a line, summary with choice 1, remove the line), then
#       checkout (9) without deduction
#   W3  manager: log in and quit at once (14), loading and saving 100 articles, 100 clients
#       and 100 promotions
# For W1 to W3: operations per second (an operation is one choice 7 in W1, one
# add-summary-remove round in W2, the session in W3), the peak resident memory, the output
# size, and for each of two sinks, /dev/null and a pipe (stdout and stderr into wc -c), the
# median wall time and its ratio to a floor timed in the same run: cat of a file holding the
# session's own output (its standard output then its standard error, real bytes, not holes)
# into the same sink. W0 is compared with /bin/true. Every session is first run once and
# checked (exit status, the goodbye, the expected number of listings or summaries, the tables
# saved unchanged); a session that fails the check is reported and not timed.
# Environment: PANIER (default build/panier), BENCH_N (default "1000 10000 100000").
set -euo pipefail
cd "$(dirname "$0")/.."
panier="$(realpath "${PANIER:-build/panier}")"
tailles="${BENCH_N:-1000 10000 100000}"
[ -x "$panier" ] || { echo "bench: $panier is not built (make programme)" >&2; exit 1; }

if ! command -v hyperfine >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ] &&
    command -v apt-get >/dev/null 2>&1; then
    echo "bench: installing hyperfine" >&2
    export DEBIAN_FRONTEND=noninteractive
    { apt-get update -qq && apt-get install -y -qq hyperfine; } >/dev/null 2>&1 || true
fi
if command -v hyperfine >/dev/null 2>&1; then
    outil="hyperfine $(hyperfine --version | cut -d' ' -f2), median"
else
    outil="bash clock, median of 5 runs"
fi

travail="$(mktemp -d)"
trap 'rm -rf "$travail"' EXIT

# Data files in the program's own write formats, with values exact in binary, so that a
# save rewrites them byte for byte.
articles() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++)
        printf "\t %d\t  %.2f\t %.2f\t %.2f\n", 100 + i, i * 0.25, i * 0.5, i * 1.25 }'
}
clients() { # client 1 is active, every third client is suspended
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "%d %.2f %d\n", i, i * 0.5, i % 3 == 0 }'
}
promotions() {
    awk -v n="$1" 'BEGIN { for (i = 1; i <= n; i++) printf "%d\t%d\n", 100 + i, i % 50 }'
}

# Sessions. The sample password "patron" is stored with a shift of 3.
session_w1() {
    printf '1\npatron\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) print 7 }'
    printf '14\n'
}
session_w2() { # client 1, no budget, 1000 l, 1000 kg; one unit of article 101 per round
    printf '2\n1\n0\n1000\n1000\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "3\n101\n1\n1\n4\n101\n" }'
    printf '9\n0\n'
}
session_w3() { printf '1\npatron\n14\n'; }

# Lays out a workload directory: donnee/, its pristine copy origine/ (restored before each
# run), and the session. Arguments: directory, number of articles, clients, promotions.
preparer() {
    mkdir -p "$1/donnee" "$1/origine"
    articles "$2" >"$1/origine/articles.txt"
    clients "$3" >"$1/origine/client.txt"
    promotions "$4" >"$1/origine/promotion.txt"
    printf 'sdwurq 3' >"$1/origine/mdp.txt"
    cp "$1"/origine/* "$1/donnee/"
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

# Median wall time in seconds of command $2 run in directory $1, donnee/ restored first.
mesurer() {
    local dir="$1" commande="$2"
    if command -v hyperfine >/dev/null 2>&1; then
        (cd "$dir" && hyperfine --style none --warmup 2 --min-runs 10 \
            --prepare 'cp origine/* donnee/' --export-csv mesure.csv "$commande") \
            >"$dir/hyperfine.log" 2>&1 || { cat "$dir/hyperfine.log" >&2; return 1; }
        awk -F, 'NR == 2 { print $4 }' "$dir/mesure.csv"
    else
        local essai debut fin
        for essai in 1 2 3 4 5; do
            cp "$dir"/origine/* "$dir/donnee/"
            debut=$(date +%s%N)
            (cd "$dir" && bash -c "$commande")
            fin=$(date +%s%N)
            echo $((fin - debut))
        done | sort -n | awk 'NR == 3 { printf "%.6f\n", $1 / 1e9 }'
    fi
}

# Peak resident memory of one run, in KiB, or nothing without GNU time.
memoire() {
    [ -x /usr/bin/time ] || return 0
    cp "$1"/origine/* "$1/donnee/"
    (cd "$1" && /usr/bin/time -f %M -o rss.txt "$panier" <session.txt >/dev/null 2>&1)
    cat "$1/rss.txt"
}

lignes=()
echecs=0
declare -A temps

# Times one workload. Arguments: name, N (or - for W3), operations, directory, checked
# line, its expected count, and "inchanges" when the tables must be saved unchanged.
mesurer_charge() {
    local nom="$1" n="$2" operations="$3" dir="$4" octets t p tuyau ptuyau rss
    if ! octets="$(verifier "$dir" "$5" "$6" "${7:-}")"; then
        lignes+=("| $nom | $n | not run: the session failed its check | | | | | | | | |")
        echecs=1
        return
    fi
    cat "$dir/sortie.txt" "$dir/erreurs.txt" >"$dir/plancher"
    t="$(mesurer "$dir" "'$panier' <session.txt >/dev/null 2>&1")"
    p="$(mesurer "$dir" "cat plancher >/dev/null")"
    tuyau="$(mesurer "$dir" "'$panier' <session.txt 2>&1 | wc -c >/dev/null")"
    ptuyau="$(mesurer "$dir" "cat plancher | wc -c >/dev/null")"
    rss="$(memoire "$dir")"
    temps["$nom $n"]="$t"
    lignes+=("$(awk -v nom="$nom" -v n="$n" -v ops="$operations" -v t="$t" -v p="$p" \
        -v tt="$tuyau" -v pt="$ptuyau" -v rss="$rss" -v o="$octets" 'BEGIN {
            memoire = rss == "" ? "n/a" : sprintf("%.1f", rss / 1024)
            printf "| %s | %s | %.0f | %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |",
                nom, n, ops / t, memoire, o / 1048576, t * 1000, p * 1000, t / p,
                tt * 1000, pt * 1000, tt / pt }')")
}

for n in $tailles; do
    preparer "$travail/w1-$n" 20 10 1
    session_w1 "$n" >"$travail/w1-$n/session.txt"
    mesurer_charge "W1 manager listing" "$n" "$n" "$travail/w1-$n" \
        $'\t Liste des articles' "$n" inchanges
    rm -f "$travail/w1-$n/plancher" "$travail/w1-$n/sortie.txt"
done
for n in $tailles; do
    preparer "$travail/w2-$n" 20 10 1
    session_w2 "$n" >"$travail/w2-$n/session.txt"
    # Each round shows three summaries: after the addition, choice 1, after the removal.
    mesurer_charge "W2 client cart" "$n" "$n" "$travail/w2-$n" "Récap :" $((3 * n))
    rm -f "$travail/w2-$n/plancher" "$travail/w2-$n/sortie.txt"
done
preparer "$travail/w3" 100 100 100
session_w3 >"$travail/w3/session.txt"
mesurer_charge "W3 full tables" "-" 1 "$travail/w3" "Au revoir !" 1 inchanges

# W0: hyperfine without a shell gives the program an empty standard input and no output.
w0=""
mkdir -p "$travail/w0"
statut=0
(cd "$travail/w0" && "$panier" </dev/null >sortie.txt 2>erreurs.txt) || statut=$?
if [ "$statut" -ne 1 ] || ! grep -q -F "Fin de l'entrée" "$travail/w0/erreurs.txt"; then
    echo "bench: W0: exit status $statut, or no end-of-input notice" >&2
    w0="W0 (empty input): not run, the session failed its check."
    echecs=1
elif command -v hyperfine >/dev/null 2>&1; then
    (cd "$travail/w0" && hyperfine --style none -N -i --warmup 50 --min-runs 300 \
        --export-csv mesure.csv "$panier" /bin/true) >"$travail/w0/hyperfine.log" 2>&1 ||
        { cat "$travail/w0/hyperfine.log" >&2; exit 1; }
    w0="$(awk -F, 'NR == 2 { t = $4 } NR == 3 { p = $4 } END {
        printf "W0 (empty input, session that ends at once): %.2f ms, /bin/true %.2f ms: %.2f x /bin/true.",
            t * 1000, p * 1000, t / p }' "$travail/w0/mesure.csv")"
else
    w0="W0 (empty input): needs hyperfine, not timed."
fi

echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1);" \
    "timing: $outil."
echo
echo "| Workload | N | Operations/s | Peak RSS (MiB) | Output (MiB) | /dev/null (ms) | cat (ms) | × cat | pipe (ms) | cat (ms) | × cat |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
printf '%s\n' "${lignes[@]}"
echo
echo "$w0"
for charge in "W1 manager listing" "W2 client cart"; do
    if [ -n "${temps["$charge 10000"]:-}" ] && [ -n "${temps["$charge 100000"]:-}" ]; then
        awk -v c="$charge" -v a="${temps["$charge 10000"]}" -v b="${temps["$charge 100000"]}" \
            'BEGIN { printf "%s: time at N = 100000 is %.1f x the time at N = 10000.\n", c, b / a }'
    fi
done
exit "$echecs"
