#pragma once

#include <array>
#include <charconv>
#include <cstddef>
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

// Cuts format for arguments taking the conversions attendues in order, then '\0': the length
// of the literal piece before each conversion, then of the last, into tailles, and adds to
// *longueur the most bytes the message takes but for its texts (11 for an int, 320 for a real:
// the 309 digits of DBL_MAX, sign, point and two decimals). False for any other conversion or
// count.
constexpr bool decouperFormat(const char* format, const char* attendues, std::size_t* tailles,
                              std::size_t* longueur) {
    const char* debut = format;
    for (const char* c = format;; ++c) {
        if (*c == '\0') {
            *tailles = static_cast<std::size_t>(c - debut);
            *longueur += *tailles;
            return *attendues == '\0';
        }
        if (*c != '%') {
            continue;
        }
        const std::string_view reste(c);
        const bool connue = reste.starts_with("%d") || reste.starts_with("%s");
        const char lettre = reste.starts_with("%.2f") ? 'f' : connue ? c[1] : '\0';
        if (lettre == '\0' || lettre != *attendues++) {
            return false;
        }
        *tailles = static_cast<std::size_t>(c - debut);
        *longueur += *tailles++ + (lettre == 'd' ? 11 : lettre == 'f' ? 320 : 0);
        c += lettre == 'f' ? 3 : 1;
        debut = c + 1;
    }
}

// Not constexpr: reached while a format is cut at compile time, it makes the call not compile.
inline void format_refuse_par_ses_arguments() {}

// A message format checked and cut at compile time for arguments of types Arguments.
template <typename... Arguments> struct FormatMessage {
    // Implicit, so that a call passes the literal itself.
    consteval FormatMessage(const char* format) : texte(format) {
        const char attendues[] = {conversionDe<Arguments>..., '\0'};
        if (!decouperFormat(format, attendues, tailles.data(), &longueurMax)) {
            format_refuse_par_ses_arguments();
        }
    }
    const char* texte;
    std::array<std::size_t, sizeof...(Arguments) + 1> tailles{};
    std::size_t longueurMax = 0;
};

// What the composition takes of an argument of type T: an int, a double, or a text.
template <typename T>
using ValeurDe =
    std::conditional_t<conversionDe<T> == 'd', int,
                       std::conditional_t<conversionDe<T> == 'f', double, std::string_view>>;

// Writes one value at texte as its conversion writes it and returns the end of the text.
inline char* ecrireValeur(char* texte, int entier) {
    return std::to_chars(texte, texte + 11, entier).ptr;
}
inline char* ecrireValeur(char* texte, std::string_view mot) {
    std::memcpy(texte, mot.data(), mot.size());
    return texte + mot.size();
}
char* ecrireValeur(char* texte, double reel);

// The bytes of a value the cut does not count: a text's length, 0 for a number.
inline std::size_t tailleTexte(std::string_view texte) {
    return texte.size();
}
template <typename Nombre> std::size_t tailleTexte(Nombre /*nombre*/) {
    return 0;
}

// Standard output's buffer (static storage, constant-initialised): texte[0, taille) waits to
// be written; erreur is the errno of the first failed write, 0 while none failed; direct once
// known that a message goes in as composed (NO_COLOR unset or empty, no terminal).
struct TamponSortie {
    static constexpr std::size_t TAILLE = std::size_t{1} << 16;
    char texte[TAILLE]{};
    std::size_t taille = 0;
    int erreur = 0;
    bool direct = false;
};
// The one buffer of standard output, which the composition below writes into and sortie.cpp
// writes out; no guard on the way, as it is constant-initialised.
inline TamponSortie& tamponSortie() {
    static TamponSortie sortie;
    return sortie;
}

// Where a message of longueur bytes that cannot go straight into the buffer is composed: the
// buffer (written out first when it lacks room), or memory apart for standard error and for a
// longer message; sets the buffer's direct. livrerMessage then takes it to its channel: colour
// escapes left out with NO_COLOR, standard output written out before standard error and after
// a line on a terminal.
char* reserverMessage(bool erreurs, std::size_t longueur);
void livrerMessage(bool erreurs, char* debut, char* fin);

// Composes the message of format with valeurs and delivers it to standard output (erreurs
// false) or standard error: straight into the buffer when it is direct and has room.
template <typename Format, typename... Valeurs>
inline void ecrireMessage(bool erreurs, const Format& format, Valeurs... valeurs) {
    std::size_t longueur = format.longueurMax;
    ((longueur += tailleTexte(valeurs)), ...);
    TamponSortie& sortie = tamponSortie();
    const bool direct =
        !erreurs && sortie.direct && longueur <= TamponSortie::TAILLE - sortie.taille;
    char* const debut = direct ? sortie.texte + sortie.taille : reserverMessage(erreurs, longueur);
    char* c = debut;
    const char* texte = format.texte;
    const std::size_t* taille = format.tailles.data();
    const auto piece = [&](std::size_t saut) { // the next piece, then the conversion after it
        c = static_cast<char*>(std::memcpy(c, texte, *taille)) + *taille;
        texte += *taille++ + saut;
    };
    ((piece(std::is_same_v<Valeurs, double> ? 4 : 2), c = ecrireValeur(c, valeurs)), ...);
    piece(0);
    if (direct) {
        sortie.taille = static_cast<std::size_t>(c - sortie.texte);
    } else {
        livrerMessage(erreurs, debut, c);
    }
}

// The message to standard output (written out at once on a terminal if it holds a newline),
// or to standard error in one write, standard output written out first so that a merged
// transcript reads in dialogue order.
template <typename... Arguments>
inline void afficher(const FormatMessage<std::type_identity_t<Arguments>...>& format,
                     const Arguments&... arguments) {
    ecrireMessage(false, format, ValeurDe<Arguments>(arguments)...);
}
template <typename... Arguments>
inline void signaler(const FormatMessage<std::type_identity_t<Arguments>...>& format,
                     const Arguments&... arguments) {
    ecrireMessage(true, format, ValeurDe<Arguments>(arguments)...);
}

// strerror(erreur) in the user's language and character set: the first call takes LC_MESSAGES
// and LC_CTYPE from the environment (every other category stays "C", so numbers are read and
// written alike in every locale); a session that gives no reason never reads the locale's files.
[[nodiscard]] const char* raisonSysteme(int erreur);

// "etiquette: reason" for the errno value erreur, as perror says it, standard output first.
void signalerSysteme(const char* etiquette, int erreur);

// Writes out standard output's buffer, write(2) retried on EINTR and short writes. False when
// a write to standard output has failed, now or before (tamponSortie().erreur keeps the first
// failure's reason, and later text is still tried).
bool viderSortie();
