# What bench/run.sh and bench/instructions.sh share (sourced, not run): the shop and the
# sessions of W0 to W2, and the instruction count of one run. Needs $panier (the program, an
# absolute path) and $travail (a scratch directory).
#   W0  a session that ends at once: empty standard input on a copy of exemple/donnee/
#   W1  manager: log in, N times choice 7 (the 20-article listing), then 14
#   W2  client: set-up, N times (add 2 of article 5, summary with choice 1, remove article 5),
#       then checkout (9) without deduction

# Lays out directory $1 for W1 and W2: origine/ holds 20 articles, 20 clients, no promotion and
# the password "secret" shifted by 3, in the program's write formats, so that a save rewrites
# them byte for byte; donnee/ is a copy of it (restored from it before each run).
boutique() {
    mkdir -p "$1/origine" "$1/donnee"
    awk 'BEGIN { for (i = 1; i <= 20; i++)
        printf "\t %d\t  %.2f\t %.2f\t %.2f\n", i, 1 + i / 10, 2 + i / 5, 3 + i / 3 }' \
        >"$1/origine/articles.txt"
    awk 'BEGIN { for (i = 1; i <= 20; i++) printf "%d %.2f 0\n", i, i / 7 }' \
        >"$1/origine/client.txt"
    : >"$1/origine/promotion.txt"
    printf 'vhfuhw 3' >"$1/origine/mdp.txt"
    cp "$1"/origine/* "$1/donnee/"
}

# Lays out directory $1 for W0: origine/ and donnee/ copies of exemple/donnee/.
exemple() {
    mkdir -p "$1/origine" "$1/donnee"
    cp exemple/donnee/* "$1/origine/"
    cp exemple/donnee/* "$1/donnee/"
}

session_w1() {
    printf '1\nsecret\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) print 7 }'
    printf '14\n'
}
session_w2() { # client 1, no budget, 1,000,000 l and kg
    printf '2\n1\n0\n1000000\n1000000\n'
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "3\n5\n2\n1\n4\n5\n" }'
    printf '9\n0\n'
}

# Instructions (valgrind's callgrind) the program runs in directory $1, donnee/ restored first,
# on standard input file $2, under env -i LANG=C.UTF-8, standard output to $3, standard error
# to $4 and callgrind's profile to $5 (/dev/null by default). Prints nothing without valgrind.
instructions() {
    command -v valgrind >/dev/null || return 0
    cp "$1"/origine/* "$1/donnee/"
    (cd "$1" && env -i LANG=C.UTF-8 "$(command -v valgrind)" --tool=callgrind \
        --callgrind-out-file="${5:-/dev/null}" --log-file="$travail/callgrind.log" "$panier" \
        <"$2" >"${3:-/dev/null}" 2>"${4:-/dev/null}") || true
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$travail/callgrind.log"
}

# Instructions per listing of W1 (or per round of W2, $1 = w2) in directory $2: the count at
# N = 6000 less the count at N = 2000, divided by 4000. With $3, a directory, each run's
# standard output, error and profile are kept there (w1-2000.out, .err, .callgrind, ...).
par_operation() {
    local n compte=()
    for n in 2000 6000; do
        "session_$1" "$n" >"$travail/session-$1-$n.txt"
        compte+=("$(instructions "$2" "$travail/session-$1-$n.txt" \
            "${3:+$3/$1-$n.out}" "${3:+$3/$1-$n.err}" "${3:+$3/$1-$n.callgrind}")")
    done
    [ -z "${compte[0]}" ] || echo $(((compte[1] - compte[0]) / 4000))
}
