#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>

// Text scanning with the rules of one scanf directive (C locale), console input that
// turns the end of standard input into an exception, and the program's two output
// channels. Every dialogue and every loader reads through here. Standard input is read
// through a buffer of this module's own, never through stdin: standard output is flushed
// before every read of it that could wait, so each prompt is visible whatever standard
// output is.

// Outcome of one conversion: a value, text that is not one (what was scanned is
// consumed, the character that ended it stays), or the end of the stream before any
// character of an item.
enum class Lecture { Ok, Invalide, Fin };

// Thrown when standard input ends or fails; main turns it into the end-of-input message
// and exit status 1, so no read loop can spin at end of input.
struct FinEntree : std::exception {
    [[nodiscard]] const char* what() const noexcept override;
};

// "%d": skips white space, reads an optionally signed decimal integer. A value outside
// the int range is Invalide, never wrapped. Writes *valeur only on Ok.
[[nodiscard]] Lecture lireEntier(std::FILE* flux, int* valeur);

// "%f" and "%lf": skips white space, reads a decimal or hexadecimal real, inf or nan,
// correctly rounded. Writes *valeur only on Ok (the value may be non-finite).
[[nodiscard]] Lecture lireReel(std::FILE* flux, float* valeur);
[[nodiscard]] Lecture lireReelDouble(std::FILE* flux, double* valeur);

// "%s": skips white space, reads one word of any length into *mot.
[[nodiscard]] Lecture lireMot(std::FILE* flux, std::string* mot);

// The same reads on standard input: true for a value, false for text that is not one.
// Throw FinEntree at end of input. The reals also take a comma for the decimal point
// ("12,50" is 12.5; "12,5,3" reads 12.5 and leaves ",3"); the data files keep the point.
[[nodiscard]] bool saisirEntier(int* valeur);
[[nodiscard]] bool saisirReel(float* valeur);
[[nodiscard]] bool saisirReelDouble(double* valeur);
[[nodiscard]] std::string saisirMot();

// Reads the rest of the current input line and returns it without its newline; a last
// line without newline counts. Throws FinEntree when input ends before any character.
[[nodiscard]] std::string saisirLigne();

// Discards standard input up to and including the next newline; throws FinEntree if
// input ends first.
void viderLigne();

// Forgets what standard input's buffer holds and its end of input, for a standard input
// that was replaced by another file (file descriptor 0 reopened).
void reprendreEntreeStandard();

// Bytes of standard input consumed by the reads so far, since the start or the last
// reprendreEntreeStandard.
[[nodiscard]] std::uint64_t positionEntreeStandard();

// True once a read of standard input has met its end.
[[nodiscard]] bool entreeStandardFinie();

// Output. A message is a format with the conversions %d (an int), %s (a const char*, or a
// std::string written whole), %.2f (a float or a double) and %% (a percent sign), written
// as printf writes it in the C locale. The format is cut into pieces and checked against
// the types of its arguments at compile time, so nothing is scanned at run time.

// What follows a piece of literal text: nothing, or the conversion of the next argument.
enum class Conversion : unsigned char { Aucune, Entier, Texte, Reel };

// One piece of a message: the literal text format[debut, debut + taille), then conversion.
// lisibles is how many bytes of the format may be read from debut on, its terminating NUL
// included (at most UINT16_MAX), so that short pieces can be copied by fixed-size moves.
struct Morceau {
    std::uint16_t debut = 0;
    std::uint16_t taille = 0;
    std::uint16_t lisibles = 0;
    Conversion conversion = Conversion::Aucune;
};

// Most characters an int ("-2147483648") and a real as "%.2f" (309 digits of DBL_MAX, sign,
// point, two decimals) take.
constexpr std::size_t LONGUEUR_ENTIER_MAX = 11;
constexpr std::size_t LONGUEUR_REEL_MAX = 320;

// Bytes a message may write past its end while it is composed: literal text is copied by
// moves of this size at most.
constexpr std::size_t DEBORD_MAX = 32;

// Most "%%" one format may hold beyond its arguments.
constexpr std::size_t POURCENTS_MAX = 4;

// Why a format is refused.
enum class ErreurFormat : unsigned char {
    Aucune,
    ConversionInconnue,        // not %d, %s, %.2f nor %%
    ArgumentManquant,          // more conversions than arguments
    ArgumentDAutreType,        // the argument does not fit its conversion
    ArgumentsEnTrop,           // more arguments than conversions
    TropLongOuTropDePourcents, // 64 KiB or more, or more than POURCENTS_MAX "%%"
};

// A format cut into pieces for nbArguments arguments, or the reason it is refused.
// longueurMax is the room its message needs, string arguments left out: the literal text, the
// longest int or real for each conversion, and DEBORD_MAX.
template <std::size_t nbArguments> struct Decoupe {
    std::array<Morceau, nbArguments + 1 + POURCENTS_MAX> morceaux{};
    std::size_t nbMorceaux = 0;
    std::size_t longueurMax = 0;
    ErreurFormat erreur = ErreurFormat::Aucune;
};

// A conversion read at a '%' of a format: Aucune for "%%", and its length, '%' included
// (0 when it is none of %d, %s, %.2f and %%).
struct ConversionLue {
    Conversion conversion = Conversion::Aucune;
    std::size_t longueur = 0;
};

// Reads the conversion that starts at *pourcent, a '%'.
constexpr ConversionLue lireConversion(const char* pourcent) {
    switch (pourcent[1]) {
    case 'd':
        return {Conversion::Entier, 2};
    case 's':
        return {Conversion::Texte, 2};
    case '%':
        return {Conversion::Aucune, 2};
    case '.':
        if (pourcent[2] == '2' && pourcent[3] == 'f') {
            return {Conversion::Reel, 4};
        }
        return {};
    default:
        return {};
    }
}

// Cuts format into pieces; attendues are the conversions its arguments allow, in order.
// Returns the pieces, or with erreur set, the first fault found.
template <std::size_t nbArguments>
constexpr Decoupe<nbArguments>
decouperFormat(const char* format, const std::array<Conversion, nbArguments>& attendues) {
    Decoupe<nbArguments> decoupe;
    std::size_t debut = 0;
    std::size_t argument = 0;
    std::size_t i = 0;
    // Closes the piece format[debut, fin) followed by conversion; false when it does not fit.
    const auto fermer = [&](std::size_t fin, Conversion conversion) {
        if (decoupe.nbMorceaux == decoupe.morceaux.size() || fin > UINT16_MAX) {
            decoupe.erreur = ErreurFormat::TropLongOuTropDePourcents;
            return false;
        }
        decoupe.morceaux[decoupe.nbMorceaux++] = {static_cast<std::uint16_t>(debut),
                                                  static_cast<std::uint16_t>(fin - debut), 0,
                                                  conversion};
        return true;
    };
    for (; format[i] != '\0'; ++i) {
        if (format[i] != '%') {
            continue;
        }
        const ConversionLue lue = lireConversion(format + i);
        if (lue.longueur == 0) {
            decoupe.erreur = ErreurFormat::ConversionInconnue;
            return decoupe;
        }
        if (lue.conversion != Conversion::Aucune) {
            if (argument == nbArguments) {
                decoupe.erreur = ErreurFormat::ArgumentManquant;
                return decoupe;
            }
            if (attendues[argument++] != lue.conversion) {
                decoupe.erreur = ErreurFormat::ArgumentDAutreType;
                return decoupe;
            }
        }
        // "%%" ends its piece after the first '%', which is the text it stands for.
        if (!fermer(lue.conversion == Conversion::Aucune ? i + 1 : i, lue.conversion)) {
            return decoupe;
        }
        i += lue.longueur - 1;
        debut = i + 1;
    }
    if (argument != nbArguments) {
        decoupe.erreur = ErreurFormat::ArgumentsEnTrop;
        return decoupe;
    }
    if (!fermer(i, Conversion::Aucune)) {
        return decoupe;
    }
    decoupe.longueurMax = DEBORD_MAX;
    for (std::size_t j = 0; j < decoupe.nbMorceaux; ++j) {
        Morceau& morceau = decoupe.morceaux[j];
        morceau.lisibles =
            static_cast<std::uint16_t>(std::min<std::size_t>(i + 1 - morceau.debut, UINT16_MAX));
        decoupe.longueurMax +=
            morceau.taille + (morceau.conversion == Conversion::Entier ? LONGUEUR_ENTIER_MAX
                              : morceau.conversion == Conversion::Reel ? LONGUEUR_REEL_MAX
                                                                       : 0);
    }
    return decoupe;
}

// The conversion an argument of type T takes, or Aucune for a type no conversion takes.
template <typename T> constexpr Conversion conversionDe() {
    using Type = std::decay_t<T>;
    if constexpr (std::is_same_v<Type, int>) {
        return Conversion::Entier;
    } else if constexpr (std::is_same_v<Type, double> || std::is_same_v<Type, float>) {
        return Conversion::Reel;
    } else if constexpr (std::is_same_v<Type, const char*> || std::is_same_v<Type, char*> ||
                         std::is_same_v<Type, std::string>) {
        return Conversion::Texte;
    } else {
        return Conversion::Aucune;
    }
}

// Not constexpr: reached while a format is cut at compile time, each makes the compiler
// refuse the call, naming the fault.
inline void format_conversion_inconnue() {}
inline void format_argument_manquant() {}
inline void format_argument_d_un_autre_type() {}
inline void format_arguments_en_trop() {}
inline void format_trop_long_ou_trop_de_pourcents() {}

// A message format checked and cut at compile time for arguments of types Arguments.
template <typename... Arguments> class FormatMessage {
  public:
    // Implicit, so that a call passes the literal itself.
    consteval FormatMessage(const char* format)
        : texte_(format),
          decoupe_(decouperFormat(
              format, std::array<Conversion, sizeof...(Arguments)>{conversionDe<Arguments>()...})) {
        switch (decoupe_.erreur) {
        case ErreurFormat::Aucune:
            break;
        case ErreurFormat::ConversionInconnue:
            format_conversion_inconnue();
            break;
        case ErreurFormat::ArgumentManquant:
            format_argument_manquant();
            break;
        case ErreurFormat::ArgumentDAutreType:
            format_argument_d_un_autre_type();
            break;
        case ErreurFormat::ArgumentsEnTrop:
            format_arguments_en_trop();
            break;
        case ErreurFormat::TropLongOuTropDePourcents:
            format_trop_long_ou_trop_de_pourcents();
            break;
        }
    }

    [[nodiscard]] const char* texte() const { return texte_; }
    [[nodiscard]] const Morceau* morceaux() const { return decoupe_.morceaux.data(); }
    [[nodiscard]] std::size_t nbMorceaux() const { return decoupe_.nbMorceaux; }
    [[nodiscard]] std::size_t longueurMax() const { return decoupe_.longueurMax; }

  private:
    const char* texte_;
    Decoupe<sizeof...(Arguments)> decoupe_;
};

// One argument of a message; the conversion of its piece says which member holds it.
struct Argument {
    union {
        int entier;
        double reel;
        const char* texte;
    };
    std::size_t taille = 0; // of texte
};

inline Argument argumentDe(int entier) {
    Argument argument;
    argument.entier = entier;
    return argument;
}
inline Argument argumentDe(double reel) {
    Argument argument;
    argument.reel = reel;
    return argument;
}
inline Argument argumentDe(const char* texte) {
    Argument argument;
    argument.texte = texte;
    argument.taille = std::strlen(texte);
    return argument;
}
inline Argument argumentDe(const std::string& texte) {
    Argument argument;
    argument.texte = texte.data();
    argument.taille = texte.size();
    return argument;
}

// Writes the message of format (nbMorceaux pieces, their arguments in order), which takes
// longueur bytes at most, DEBORD_MAX included, into standard output's buffer, colour escapes
// left out with NO_COLOR set and not empty. The buffer is written out first when the message
// does not fit, and after the message when standard output is a terminal and the message
// holds a newline. A failed write shows in erreurSortie only.
void afficherMessage(const char* format, const Morceau* morceaux, std::size_t nbMorceaux,
                     const Argument* arguments, std::size_t longueur);

// The same message to standard error in one write, standard output's buffer written out first.
void signalerMessage(const char* format, const Morceau* morceaux, std::size_t nbMorceaux,
                     const Argument* arguments, std::size_t longueur);

// Standard output goes through a buffer of this module's own (64 KiB, static storage), never
// through stdout: every flush of it goes through here.

// Writes out what standard output's buffer holds, with write(2) retried on EINTR and short
// writes. Returns false when a write to standard output has failed, now or before: after the
// first failure nothing more is written.
bool viderSortie();

// errno of the first failed write to standard output, 0 when none failed.
[[nodiscard]] int erreurSortie();

// Bytes of standard output waiting in the buffer.
[[nodiscard]] std::size_t sortieEnAttente();

// The room a message of format needs with these arguments: format.longueurMax() and the
// length of every string.
template <std::size_t nbArguments>
std::size_t longueurMessage(std::size_t longueurFormat,
                            const std::array<Argument, nbArguments>& valeurs) {
    std::size_t longueur = longueurFormat;
    for (const Argument& valeur : valeurs) {
        longueur += valeur.taille;
    }
    return longueur;
}

// The message to standard output.
template <typename... Arguments>
void afficher(const FormatMessage<std::type_identity_t<Arguments>...>& format,
              const Arguments&... arguments) {
    const std::array<Argument, sizeof...(Arguments)> valeurs{argumentDe(arguments)...};
    afficherMessage(format.texte(), format.morceaux(), format.nbMorceaux(), valeurs.data(),
                    longueurMessage(format.longueurMax(), valeurs));
}

// The message to standard error, standard output being written out first so that a merged
// transcript reads in dialogue order.
template <typename... Arguments>
void signaler(const FormatMessage<std::type_identity_t<Arguments>...>& format,
              const Arguments&... arguments) {
    const std::array<Argument, sizeof...(Arguments)> valeurs{argumentDe(arguments)...};
    signalerMessage(format.texte(), format.morceaux(), format.nbMorceaux(), valeurs.data(),
                    longueurMessage(format.longueurMax(), valeurs));
}

// perror(etiquette), standard output written out first.
void signalerSysteme(const char* etiquette);
