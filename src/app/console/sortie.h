#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// The program's two output channels. A message is a format with the conversions %d (an int),
// %s (a const char*, or a std::string written whole), %.2f (a float or a double) and %% (a
// percent sign), written as printf writes it in the C locale. Each format is checked against
// the types of its arguments at compile time, so a wrong conversion does not compile.
// Standard output goes through a buffer of this module's own (64 KiB), never through stdout,
// and is written out only when the buffer is full, before a read that could wait, before a
// message to standard error, at the end, and after each line on a terminal.

// Why a format is refused.
enum class ErreurFormat : unsigned char {
    Aucune,
    ConversionInconnue, // not %d, %s, %.2f nor %%
    ArgumentManquant,   // more conversions than arguments
    ArgumentDAutreType, // the argument does not fit its conversion
    ArgumentsEnTrop,    // more arguments than conversions
    TropLong,           // 64 KiB or more
};

// The conversion an argument takes: 'd', 's', 'f', or 0 for a type none takes.
template <typename T> constexpr char conversionDe() {
    using Type = std::decay_t<T>;
    if constexpr (std::is_same_v<Type, int>) {
        return 'd';
    } else if constexpr (std::is_same_v<Type, double> || std::is_same_v<Type, float>) {
        return 'f';
    } else if constexpr (std::is_same_v<Type, const char*> || std::is_same_v<Type, char*> ||
                         std::is_same_v<Type, std::string>) {
        return 's';
    } else {
        return 0;
    }
}

// One piece of literal text of a format: format[debut, debut + taille), before a conversion
// or after the last one; pourcents when a "%%" in it stands for one '%'.
struct Morceau {
    std::uint16_t debut = 0;
    std::uint16_t taille = 0;
    bool pourcents = false;
};

// A format cut into its nbArguments + 1 pieces, longueurMax the most bytes its message needs
// with strings left out (11 for an int, 320 for a real: the 309 digits of DBL_MAX, sign,
// point, two decimals); or the reason it does not fit the conversions of its arguments.
template <std::size_t nbArguments> struct Decoupe {
    std::array<Morceau, nbArguments + 1> morceaux{};
    std::size_t longueurMax = 0;
    ErreurFormat erreur = ErreurFormat::Aucune;
};

// Cuts format for arguments taking the conversions attendues, in order.
template <std::size_t nbArguments>
constexpr Decoupe<nbArguments> decouperFormat(const char* format,
                                              const std::array<char, nbArguments>& attendues) {
    Decoupe<nbArguments> decoupe;
    std::size_t argument = 0;
    std::size_t i = 0;
    Morceau morceau;
    for (; format[i] != '\0'; ++i) {
        if (format[i] != '%') {
            continue;
        }
        const bool reel = format[i + 1] == '.' && format[i + 2] == '2' && format[i + 3] == 'f';
        const char lettre = format[i + 1];
        const char conversion = reel ? 'f' : lettre == 'd' || lettre == 's' ? lettre : 0;
        if (lettre == '%') {
            morceau.pourcents = true;
            decoupe.longueurMax -= 1; // two bytes of the piece for one written
        } else if (conversion == 0) {
            decoupe.erreur = ErreurFormat::ConversionInconnue;
        } else if (argument == nbArguments) {
            decoupe.erreur = ErreurFormat::ArgumentManquant;
        } else if (attendues[argument] != conversion) {
            decoupe.erreur = ErreurFormat::ArgumentDAutreType;
        } else if (i > UINT16_MAX) {
            decoupe.erreur = ErreurFormat::TropLong;
        } else {
            morceau.taille = static_cast<std::uint16_t>(i - morceau.debut);
            decoupe.morceaux[argument++] = morceau;
            decoupe.longueurMax += morceau.taille + (conversion == 'd'   ? 11U
                                                     : conversion == 'f' ? 320U
                                                                         : 0U);
            morceau = {static_cast<std::uint16_t>(i + (reel ? 4 : 2)), 0, false};
        }
        if (decoupe.erreur != ErreurFormat::Aucune) {
            return decoupe;
        }
        i += reel ? 3 : 1;
    }
    if (argument != nbArguments || i > UINT16_MAX) {
        decoupe.erreur =
            argument != nbArguments ? ErreurFormat::ArgumentsEnTrop : ErreurFormat::TropLong;
        return decoupe;
    }
    morceau.taille = static_cast<std::uint16_t>(i - morceau.debut);
    decoupe.morceaux[nbArguments] = morceau;
    decoupe.longueurMax += morceau.taille;
    return decoupe;
}

// Not constexpr: reached while a format is cut at compile time, it makes the compiler refuse
// the call.
inline void format_refuse_par_ses_arguments() {}

// A message format checked and cut at compile time for arguments of types Arguments.
template <typename... Arguments> struct FormatMessage {
    // Implicit, so that a call passes the literal itself.
    consteval FormatMessage(const char* format) : texte(format) {
        const auto decoupe = decouperFormat(
            format, std::array<char, sizeof...(Arguments)>{conversionDe<Arguments>()...});
        if (decoupe.erreur != ErreurFormat::Aucune) {
            format_refuse_par_ses_arguments();
        }
        morceaux = decoupe.morceaux;
        longueurMax = decoupe.longueurMax;
    }
    const char* texte;
    std::array<Morceau, sizeof...(Arguments) + 1> morceaux{};
    std::size_t longueurMax = 0;
};

// A string argument: its text and length.
struct Texte {
    const char* texte;
    std::size_t taille;
};

// What the composition takes of an argument: ints and doubles as they are, floats widened,
// strings as Texte.
inline int valeurDe(int entier) {
    return entier;
}
inline double valeurDe(double reel) {
    return reel;
}
inline Texte valeurDe(const char* texte) {
    return {texte, std::strlen(texte)};
}
inline Texte valeurDe(const std::string& texte) {
    return {texte.data(), texte.size()};
}

// The bytes of an argument the format's longueurMax does not count: a string's length.
inline std::size_t tailleTexte(int /*entier*/) {
    return 0;
}
inline std::size_t tailleTexte(double /*reel*/) {
    return 0;
}
inline std::size_t tailleTexte(Texte texte) {
    return texte.taille;
}

// Writes one argument at texte as its conversion writes it and returns the end of the text.
// Writes n in decimal at texte and returns the end of the text.
inline char* ecrireNaturel(char* texte, std::uint32_t n) {
    std::size_t chiffres = 1;
    for (std::uint32_t reste = n; reste >= 10; reste /= 10) {
        ++chiffres;
    }
    for (char* chiffre = texte + chiffres; chiffre > texte; n /= 10) {
        *--chiffre = static_cast<char>('0' + n % 10);
    }
    return texte + chiffres;
}
inline char* ecrireValeur(char* texte, int entier) {
    *texte = '-';
    const auto naturel = static_cast<std::uint32_t>(entier);
    return entier < 0 ? ecrireNaturel(texte + 1, 0U - naturel) : ecrireNaturel(texte, naturel);
}
inline char* ecrireValeur(char* texte, Texte mot) {
    std::memcpy(texte, mot.texte, mot.taille);
    return texte + mot.taille;
}

// ecrireValeur for the reals the cents path does not take, through std::to_chars.
char* ecrireReelLong(char* texte, double reel);

// A float widened to double (its 29 lowest mantissa bits zero) below 2^24, the reals a shop
// deals in, is written from its cents: |reel| x 100 is then exact, and adding 2^52 rounds it
// to an integer as the hardware rounds, to nearest, ties to even, which is how printf rounds.
// Several times faster than std::to_chars (README, Performance).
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
    texte = ecrireNaturel(texte + (std::signbit(reel) ? 1 : 0), cents / 100);
    texte[0] = '.';
    texte[1] = static_cast<char>('0' + cents % 100 / 10);
    texte[2] = static_cast<char>('0' + cents % 10);
    return texte + 3;
}

// copierMorceau for a piece holding "%%".
char* copierPourcents(char* vers, const char* format, Morceau morceau);

// Copies the literal text of morceau from format to vers, each "%%" as one '%', and returns
// the end of the copy.
inline char* copierMorceau(char* vers, const char* format, Morceau morceau) {
    if (morceau.pourcents) {
        return copierPourcents(vers, format, morceau);
    }
    std::memcpy(vers, format + morceau.debut, morceau.taille);
    return vers + morceau.taille;
}

// Standard output's buffer (static storage), texte[0, taille) waiting to be written; only
// this module touches it.
constexpr std::size_t TAILLE_TAMPON = std::size_t{1} << 16;
struct Tampon {
    char texte[TAILLE_TAMPON]{};
    std::size_t taille = 0;
    int erreur = 0; // errno of the first failed write, 0 while none failed
};
inline Tampon& tamponSortie() {
    static Tampon tampon; // constant-initialised: no guard on the way
    return tampon;
}

// True when messages are reworked as they are delivered: NO_COLOR is set and not empty, or
// standard output is a terminal.
bool retoucherMessages();

bool viderSortie();

// Where a message of longueur bytes is composed: standard output's buffer (written out first
// if it lacks room), or, for standard error and for a message longer than the buffer, memory
// of the message's own.
class Message {
  public:
    Message(bool erreurs, std::size_t longueur) {
        Tampon& tampon = tamponSortie();
        if (erreurs || longueur > TAILLE_TAMPON) {
            aPart_.resize(longueur);
            debut = aPart_.data();
            erreurs_ = erreurs;
            return;
        }
        if (longueur > TAILLE_TAMPON - tampon.taille) {
            (void)viderSortie();
        }
        debut = tampon.texte + tampon.taille;
    }
    // Takes the message [debut, fin) to its channel: colour escapes left out with NO_COLOR,
    // standard output written out after a line on a terminal, and before standard error.
    void livrer(char* fin) {
        static const bool retouche = retoucherMessages();
        if (retouche || debut == aPart_.data()) {
            livrerRetouche(fin);
            return;
        }
        tamponSortie().taille = static_cast<std::size_t>(fin - tamponSortie().texte);
    }
    char* debut = nullptr;

  private:
    void livrerRetouche(char* fin);
    bool erreurs_ = false;
    std::string aPart_;
};

// The message of format with valeurs to standard output (erreurs false) or standard error.
// Inlined, so that the compiler knows the length of each literal piece it copies.
template <typename... Valeurs>
inline void ecrireMessage(bool erreurs, const char* format, const Morceau* morceaux,
                          std::size_t longueurMax, const Valeurs&... valeurs) {
    std::size_t longueur = longueurMax;
    ((longueur += tailleTexte(valeurs)), ...);
    Message message(erreurs, longueur);
    char* curseur = message.debut;
    ((curseur = ecrireValeur(copierMorceau(curseur, format, *morceaux++), valeurs)), ...);
    message.livrer(copierMorceau(curseur, format, *morceaux));
}

// The message to standard output, written out at once on a terminal if it holds a newline.
template <typename... Arguments>
void afficher(const FormatMessage<std::type_identity_t<Arguments>...>& format,
              const Arguments&... arguments) {
    ecrireMessage(false, format.texte, format.morceaux.data(), format.longueurMax,
                  valeurDe(arguments)...);
}

// The message to standard error in one write, standard output being written out first so
// that a merged transcript reads in dialogue order.
template <typename... Arguments>
void signaler(const FormatMessage<std::type_identity_t<Arguments>...>& format,
              const Arguments&... arguments) {
    ecrireMessage(true, format.texte, format.morceaux.data(), format.longueurMax,
                  valeurDe(arguments)...);
}

// perror(etiquette) with the errno value of the call, standard output written out first.
void signalerSysteme(const char* etiquette);

// Writes out what standard output's buffer holds, with write(2) retried on EINTR and short
// writes. Returns false when a write to standard output has failed, now or before: the
// first failure's reason is kept, and later text is still tried.
bool viderSortie();

// errno of the first failed write to standard output, 0 when none failed.
[[nodiscard]] int erreurSortie();

// Bytes of standard output waiting in the buffer.
[[nodiscard]] std::size_t sortieEnAttente();
