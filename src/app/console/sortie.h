#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// The program's two output channels. A message is a format with the conversions %d (an int),
// %s (a const char* or a std::string, written whole) and %.2f (a float or a double), written
// as printf writes it in the C locale; each format is checked against the types of its
// arguments at compile time, so a wrong conversion (or any other '%') does not compile.
// Standard output goes through a 64 KiB buffer of this module's own, never through stdout.

// The conversion an argument of type T takes: 'd', 's', 'f', or 0 when none takes it.
template <typename T>
constexpr char conversionDe =
    std::is_same_v<std::decay_t<T>, int>                                                ? 'd'
    : std::is_same_v<std::decay_t<T>, double> || std::is_same_v<std::decay_t<T>, float> ? 'f'
    : std::is_convertible_v<const T&, std::string_view>                                 ? 's'
                                                                                        : 0;

// One piece of literal text of a format, format[debut, debut + taille).
struct Morceau {
    std::size_t debut = 0;
    std::size_t taille = 0;
};

// A format cut into the piece before each of its n arguments and the piece after the last, or
// refused (valide false); longueurMax is the most bytes its message takes but for its strings
// (11 an int, 320 a real: the 309 digits of DBL_MAX, sign, point and two decimals).
template <std::size_t n> struct Decoupe {
    std::array<Morceau, n + 1> morceaux{};
    std::size_t longueurMax = 0;
    bool valide = true;
};

// The conversion that starts at pourcent, a '%': 'd', 's', 'f' for "%.2f", or 0 for any other.
constexpr char conversionA(const char* pourcent) {
    if (pourcent[1] == '.') {
        return pourcent[2] == '2' && pourcent[3] == 'f' ? 'f' : '\0';
    }
    return pourcent[1] == 'd' || pourcent[1] == 's' ? pourcent[1] : '\0';
}

// Cuts format for arguments taking the conversions attendues, in order.
template <std::size_t n>
constexpr Decoupe<n> decouperFormat(const char* format, const std::array<char, n>& attendues) {
    Decoupe<n> decoupe;
    std::size_t argument = 0;
    std::size_t i = 0;
    for (; format[i] != '\0'; ++i) {
        if (format[i] != '%') {
            continue;
        }
        const char lettre = conversionA(format + i);
        if (lettre == '\0' || argument == n || attendues[argument] != lettre) {
            decoupe.valide = false; // unknown, or an argument missing or of another type
            return decoupe;
        }
        Morceau& morceau = decoupe.morceaux[argument];
        morceau.taille = i - morceau.debut;
        decoupe.longueurMax += morceau.taille + (lettre == 'd' ? 11 : lettre == 'f' ? 320 : 0);
        i += lettre == 'f' ? 3 : 1;
        decoupe.morceaux[++argument].debut = i + 1;
    }
    decoupe.valide = argument == n;
    decoupe.morceaux[argument].taille = i - decoupe.morceaux[argument].debut;
    decoupe.longueurMax += decoupe.morceaux[argument].taille;
    return decoupe;
}

// Not constexpr: reached while a format is cut at compile time, it makes the call not compile.
inline void format_refuse_par_ses_arguments() {}

// A message format checked and cut at compile time for arguments of types Arguments.
template <typename... Arguments> struct FormatMessage {
    // Implicit, so that a call passes the literal itself.
    consteval FormatMessage(const char* format)
        : texte(format), decoupe(decouperFormat(format, std::array<char, sizeof...(Arguments)>{
                                                            conversionDe<Arguments>...})) {
        if (!decoupe.valide) {
            format_refuse_par_ses_arguments();
        }
    }
    const char* texte;
    Decoupe<sizeof...(Arguments)> decoupe;
};

// What the composition takes of an argument: an int, a double (a float widened), or text.
template <typename T> auto valeurDe(const T& valeur) {
    if constexpr (conversionDe<T> == 'd') {
        return valeur;
    } else if constexpr (conversionDe<T> == 'f') {
        return static_cast<double>(valeur);
    } else {
        return std::string_view(valeur);
    }
}

// The bytes of a value that longueurMax does not count: a text's length.
template <typename Valeur> std::size_t tailleTexte(const Valeur& valeur) {
    if constexpr (std::is_same_v<Valeur, std::string_view>) {
        return valeur.size();
    } else {
        return 0;
    }
}

// Write one value at texte as its conversion writes it and return the end of the text.
inline char* ecrireValeur(char* texte, int entier) {
    return std::to_chars(texte, texte + 11, entier).ptr;
}
inline char* ecrireValeur(char* texte, std::string_view mot) {
    std::memcpy(texte, mot.data(), mot.size());
    return texte + mot.size();
}

// ecrireValeur for the reals the cents path does not take, through std::to_chars.
char* ecrireReelLong(char* texte, double reel);

// A float widened to double (its 29 lowest mantissa bits zero) below 2^24, the reals a shop
// deals in, is written from its cents: |reel| x 100 is then exact, and adding 2^52 rounds it
// to an integer as the hardware rounds, to nearest, ties to even, which is how printf rounds.
inline char* ecrireValeur(char* texte, double reel) {
    constexpr std::uint64_t bitsAbsents = (std::uint64_t{1} << 29) - 1U;
    if ((std::bit_cast<std::uint64_t>(reel) & bitsAbsents) != 0 ||
        !(std::fabs(reel) < 16777216.0)) {
        return ecrireReelLong(texte, reel);
    }
    constexpr double deux52 = 4503599627370496.0;
    const double somme = std::fabs(reel) * 100.0 + deux52;
    const auto cents = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(somme) -
                                                  std::bit_cast<std::uint64_t>(deux52));
    *texte = '-';
    texte = std::to_chars(texte + (std::signbit(reel) ? 1 : 0), texte + 12, cents / 100).ptr;
    texte[0] = '.';
    texte[1] = static_cast<char>('0' + cents % 100 / 10);
    texte[2] = static_cast<char>('0' + cents % 10);
    return texte + 3;
}

// Copies the literal text of morceau of format to vers and returns the end of the copy.
inline char* copierMorceau(char* vers, const char* format, Morceau morceau) {
    std::memcpy(vers, format + morceau.debut, morceau.taille);
    return vers + morceau.taille;
}

// Where a message of longueur bytes is composed: standard output's buffer, written out first
// when it lacks room, or, for standard error and for a message longer than the buffer,
// memory apart.
char* reserverMessage(bool erreurs, std::size_t longueur);

// Takes the message [debut, fin) that reserverMessage placed to its channel: colour escapes
// left out with NO_COLOR, standard output written out before standard error and after a line
// on a terminal.
void livrerMessage(bool erreurs, char* debut, char* fin);

// The message of format with valeurs to standard output (erreurs false) or standard error.
template <typename... Valeurs>
inline void ecrireMessage(bool erreurs, const char* format, const Morceau* morceaux,
                          std::size_t longueurMax, const Valeurs&... valeurs) {
    std::size_t longueur = longueurMax;
    ((longueur += tailleTexte(valeurs)), ...);
    char* const debut = reserverMessage(erreurs, longueur);
    char* curseur = debut;
    ((curseur = ecrireValeur(copierMorceau(curseur, format, *morceaux++), valeurs)), ...);
    livrerMessage(erreurs, debut, copierMorceau(curseur, format, *morceaux));
}

// The message to standard output (written out at once on a terminal if it holds a newline),
// or to standard error in one write, standard output written out first so that a merged
// transcript reads in dialogue order.
template <typename... Arguments>
inline void afficher(const FormatMessage<std::type_identity_t<Arguments>...>& format,
                     const Arguments&... arguments) {
    ecrireMessage(false, format.texte, format.decoupe.morceaux.data(), format.decoupe.longueurMax,
                  valeurDe(arguments)...);
}
template <typename... Arguments>
inline void signaler(const FormatMessage<std::type_identity_t<Arguments>...>& format,
                     const Arguments&... arguments) {
    ecrireMessage(true, format.texte, format.decoupe.morceaux.data(), format.decoupe.longueurMax,
                  valeurDe(arguments)...);
}

// Writes texte[0, taille) to file descriptor fd, write(2) retried on EINTR and short writes.
// Returns 0, or the errno of the failure that stopped it.
int ecrireTout(int fd, const char* texte, std::size_t taille);

// perror(etiquette) with the errno value of the call, standard output written out first.
void signalerSysteme(const char* etiquette);

// Writes out standard output's buffer, write(2) retried on EINTR and short writes. False when
// a write to standard output has failed, now or before: the first failure's reason is kept,
// and later text is still tried.
bool viderSortie();

// errno of the first failed write to standard output, 0 when none failed.
[[nodiscard]] int erreurSortie();

// Bytes of standard output waiting in the buffer.
[[nodiscard]] std::size_t sortieEnAttente();
