#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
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
// as printf writes it in the C locale. The format is cut at compile time into one piece of
// literal text before each conversion and one after the last, and checked against the types
// of its arguments, so nothing is scanned at run time; each message is composed by code made
// for the types of its arguments, straight into standard output's buffer.

// The conversion an argument takes.
enum class Conversion : unsigned char { Aucune, Entier, Texte, Reel };

// How a piece of literal text is copied. A format holds lisibles readable bytes from the
// piece on, its NUL included: with 8, 16 or 32 of them, pieces up to that size are moved as
// that many bytes; a piece in the last 8 bytes of a format of 8 bytes or more is taken from
// the format's last 8 bytes, moved down to the piece (Fin); any other piece, and a piece
// holding "%%", is copied exactly.
enum class Copie : unsigned char { Huit, Seize, TrenteDeux, Fin, Exacte };

// One piece of literal text of a format: format[debut, debut + taille), each "%%" in it
// standing for one '%' (pourcents), copied as copie says; for Copie::Fin, the piece starts
// decalage bytes into the format's last 8. Eight bytes, so that a message's pieces are laid
// out at each call by a few moves.
struct Morceau {
    std::uint16_t debut = 0;
    std::uint16_t taille = 0;
    Copie copie = Copie::Exacte;
    bool pourcents = false;
    std::uint8_t decalage = 0;
};

// Most characters an int ("-2147483648") and a real as "%.2f" (309 digits of DBL_MAX, sign,
// point, two decimals) take.
constexpr std::size_t LONGUEUR_ENTIER_MAX = 11;
constexpr std::size_t LONGUEUR_REEL_MAX = 320;

// Bytes a message may write past its end while it is composed: literal text is copied by
// moves of this size at most.
constexpr std::size_t DEBORD_MAX = 32;

// Why a format is refused.
enum class ErreurFormat : unsigned char {
    Aucune,
    ConversionInconnue, // not %d, %s, %.2f nor %%
    ArgumentManquant,   // more conversions than arguments
    ArgumentDAutreType, // the argument does not fit its conversion
    ArgumentsEnTrop,    // more arguments than conversions
    TropLong,           // 64 KiB or more
};

// A format cut for nbArguments arguments: morceaux[k] is the text before argument k, the last
// one the text after the last argument; or the reason it is refused. longueurMax is the room
// its message needs, string arguments left out: the literal text, the longest int or real for
// each conversion, and DEBORD_MAX.
template <std::size_t nbArguments> struct Decoupe {
    std::array<Morceau, nbArguments + 1> morceaux{};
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

// Sets how *morceau, a piece of a format of longueur characters, is copied (Copie).
constexpr void choisirCopie(Morceau* morceau, std::size_t longueur) {
    const std::size_t lisibles = longueur + 1 - morceau->debut;
    morceau->copie = Copie::Exacte;
    if (morceau->pourcents) {
        return;
    }
    if (morceau->taille <= 8 && lisibles >= 8) {
        morceau->copie = Copie::Huit;
    } else if (morceau->taille <= 16 && lisibles >= 16) {
        morceau->copie = Copie::Seize;
    } else if (morceau->taille <= DEBORD_MAX && lisibles >= DEBORD_MAX) {
        morceau->copie = Copie::TrenteDeux;
    } else if (lisibles < 8 && longueur + 1 >= 8) {
        morceau->copie = Copie::Fin;
        morceau->decalage = static_cast<std::uint8_t>(8 - lisibles);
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
    bool pourcents = false;
    for (; format[i] != '\0'; ++i) {
        if (format[i] != '%') {
            continue;
        }
        const ConversionLue lue = lireConversion(format + i);
        if (lue.longueur == 0) {
            decoupe.erreur = ErreurFormat::ConversionInconnue;
            return decoupe;
        }
        if (lue.conversion == Conversion::Aucune) {
            pourcents = true;
            ++i;
            continue;
        }
        if (argument == nbArguments) {
            decoupe.erreur = ErreurFormat::ArgumentManquant;
            return decoupe;
        }
        if (attendues[argument] != lue.conversion) {
            decoupe.erreur = ErreurFormat::ArgumentDAutreType;
            return decoupe;
        }
        decoupe.morceaux[argument++] = {static_cast<std::uint16_t>(debut),
                                        static_cast<std::uint16_t>(i - debut), Copie::Exacte,
                                        pourcents};
        i += lue.longueur - 1;
        debut = i + 1;
        pourcents = false;
    }
    if (argument != nbArguments) {
        decoupe.erreur = ErreurFormat::ArgumentsEnTrop;
        return decoupe;
    }
    if (i > UINT16_MAX) {
        decoupe.erreur = ErreurFormat::TropLong;
        return decoupe;
    }
    decoupe.morceaux[nbArguments] = {static_cast<std::uint16_t>(debut),
                                     static_cast<std::uint16_t>(i - debut), Copie::Exacte,
                                     pourcents};
    decoupe.longueurMax = DEBORD_MAX;
    for (std::size_t k = 0; k <= nbArguments; ++k) {
        Morceau& morceau = decoupe.morceaux[k];
        choisirCopie(&morceau, i);
        decoupe.longueurMax += morceau.taille;
        if (k < nbArguments) {
            decoupe.longueurMax += attendues[k] == Conversion::Entier ? LONGUEUR_ENTIER_MAX
                                   : attendues[k] == Conversion::Reel ? LONGUEUR_REEL_MAX
                                                                      : 0;
        }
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
inline void format_trop_long() {}

// A message format checked and cut at compile time for arguments of types Arguments.
template <typename... Arguments> class FormatMessage {
  public:
    // Implicit, so that a call passes the literal itself.
    consteval FormatMessage(const char* format) : texte_(format) {
        const Decoupe<sizeof...(Arguments)> decoupe = decouperFormat(
            format, std::array<Conversion, sizeof...(Arguments)>{conversionDe<Arguments>()...});
        morceaux_ = decoupe.morceaux;
        longueurMax_ = decoupe.longueurMax;
        switch (decoupe.erreur) {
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
        case ErreurFormat::TropLong:
            format_trop_long();
            break;
        }
    }

    [[nodiscard]] const char* texte() const { return texte_; }
    [[nodiscard]] const Morceau* morceaux() const { return morceaux_.data(); }
    [[nodiscard]] std::size_t longueurMax() const { return longueurMax_; }

  private:
    const char* texte_;
    std::array<Morceau, sizeof...(Arguments) + 1> morceaux_{};
    std::size_t longueurMax_ = 0;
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

// The bytes a value may take beyond what longueurMax counts: a string's length.
inline std::size_t tailleVariable(int /*entier*/) {
    return 0;
}
inline std::size_t tailleVariable(double /*reel*/) {
    return 0;
}
inline std::size_t tailleVariable(const Texte& texte) {
    return texte.taille;
}

// "00", "01", ... "99" end to end.
inline constexpr std::array<char, 200> DEUX_CHIFFRES = [] {
    std::array<char, 200> chiffres{};
    for (std::size_t i = 0; i < 100; ++i) {
        chiffres[2 * i] = static_cast<char>('0' + i / 10);
        chiffres[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return chiffres;
}();

// Writes n, below 10^8, in decimal into texte and returns the end of the text. The one- and
// two-digit numbers most amounts have are written at once; longer ones two digits at a time
// from the table, from the last pair back.
inline char* ecrireEntierCourt(char* texte, std::uint32_t n) {
    if (n < 10) {
        *texte = static_cast<char>('0' + n);
        return texte + 1;
    }
    if (n < 100) {
        std::memcpy(texte, &DEUX_CHIFFRES[std::size_t{2} * n], 2);
        return texte + 2;
    }
    std::size_t chiffres = 3;
    for (std::uint32_t seuil = 1000; n >= seuil && chiffres < 8; seuil *= 10) {
        ++chiffres;
    }
    char* const fin = texte + chiffres;
    char* paire = fin;
    while (n >= 100) {
        paire -= 2;
        std::memcpy(paire, &DEUX_CHIFFRES[std::size_t{2} * (n % 100)], 2);
        n /= 100;
    }
    if (n >= 10) {
        std::memcpy(paire - 2, &DEUX_CHIFFRES[std::size_t{2} * n], 2);
    } else {
        paire[-1] = static_cast<char>('0' + n);
    }
    return fin;
}

// Below this magnitude a float widened to double is written by ecrireFlottant: its cents fit
// in 32 bits and its euros in 8 digits.
constexpr double LIMITE_FLOTTANT = 16777216.0; // 2^24

// True when valeur is a float widened to double (its 29 lowest mantissa bits are zero, so it
// has 24 significant bits at most) of a magnitude below LIMITE_FLOTTANT.
inline bool estFlottantCourt(double valeur) {
    constexpr std::uint64_t bitsAbsents = (std::uint64_t{1} << 29) - 1U;
    return (std::bit_cast<std::uint64_t>(valeur) & bitsAbsents) == 0 &&
           std::fabs(valeur) < LIMITE_FLOTTANT;
}

// Writes valeur, for which estFlottantCourt holds, as "%.2f" writes it, sign included, and
// returns the end of the text. |valeur| x 100 is exact (24 + 7 significant bits at most), and
// adding 2^52 rounds it to an integer as the hardware rounds in its default mode, to nearest,
// ties to even, which is how printf rounds: the integer is then the low bits of the sum.
inline char* ecrireFlottant(char* texte, double valeur) {
    constexpr double deux52 = 4503599627370496.0;
    const double somme = std::fabs(valeur) * 100.0 + deux52;
    const auto cents = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(somme) -
                                                  std::bit_cast<std::uint64_t>(deux52));
    *texte = '-';
    texte += std::signbit(valeur) ? 1 : 0;
    texte = ecrireEntierCourt(texte, cents / 100);
    *texte = '.';
    std::memcpy(texte + 1, &DEUX_CHIFFRES[std::size_t{2} * (cents % 100)], 2);
    return texte + 3;
}

// ecrireEntier for the ints ecrireEntierCourt does not take.
char* ecrireEntierLong(char* texte, int entier);

// Writes entier as "%d" writes it into texte, which has room for LONGUEUR_ENTIER_MAX
// characters, and returns the end of the text.
inline char* ecrireEntier(char* texte, int entier) {
    if (entier >= 0 && entier < 100000000) {
        return ecrireEntierCourt(texte, static_cast<std::uint32_t>(entier));
    }
    return ecrireEntierLong(texte, entier);
}

// 1 in the build whose reals all go through std::to_chars (make bench compares it).
#ifndef PANIER_REELS_STANDARD
#define PANIER_REELS_STANDARD 0
#endif
constexpr bool REELS_STANDARD = PANIER_REELS_STANDARD != 0;

// ecrireReel for the reals ecrireFlottant does not take: other doubles below 2^46 from their
// exact cents (ecrireCentimes), the rest through std::to_chars, which gives printf's digits in
// the C locale.
char* ecrireReelLong(char* texte, double reel);

// Writes reel as "%.2f" writes it into texte, which has room for LONGUEUR_REEL_MAX characters,
// and returns the end of the text. The reals a shop deals in are written from their cents,
// several times faster than std::to_chars (README, Performance), unless the build asks for
// std::to_chars alone.
inline char* ecrireReel(char* texte, double reel) {
    if (!REELS_STANDARD && estFlottantCourt(reel)) {
        return ecrireFlottant(texte, reel);
    }
    return ecrireReelLong(texte, reel);
}

// Copies the literal text of morceau from format to vers and returns the end of the copy,
// each "%%" written as one '%'; writes nothing past it.
char* copierMorceau(char* vers, const char* format, const Morceau& morceau);

// Copies the literal text of morceau from format to vers, which has room for DEBORD_MAX bytes
// past it, and returns the end of the copy. Fixed-size moves (Copie) may write past the piece:
// those bytes are written over later, or left past the end of the message.
inline char* copierLitteral(char* vers, const char* format, const Morceau& morceau) {
    switch (morceau.copie) {
    case Copie::Huit:
        std::memcpy(vers, format + morceau.debut, 8);
        return vers + morceau.taille;
    case Copie::Fin: {
        std::uint64_t fin = 0;
        std::memcpy(&fin, format + morceau.debut - morceau.decalage, sizeof fin);
        // The piece's bytes moved to the first ones in memory order.
        fin = std::endian::native == std::endian::little ? fin >> (8U * morceau.decalage)
                                                         : fin << (8U * morceau.decalage);
        std::memcpy(vers, &fin, sizeof fin);
        return vers + morceau.taille;
    }
    case Copie::Seize:
        std::memcpy(vers, format + morceau.debut, 16);
        return vers + morceau.taille;
    case Copie::TrenteDeux:
        std::memcpy(vers, format + morceau.debut, DEBORD_MAX);
        return vers + morceau.taille;
    case Copie::Exacte:
        break;
    }
    return copierMorceau(vers, format, morceau);
}

inline char* ecrireValeur(char* texte, int entier) {
    return ecrireEntier(texte, entier);
}
inline char* ecrireValeur(char* texte, double reel) {
    return ecrireReel(texte, reel);
}
inline char* ecrireValeur(char* texte, const Texte& mot) {
    std::memcpy(texte, mot.texte, mot.taille);
    return texte + mot.taille;
}

// Writes the message of format (its pieces morceaux, then valeurs in order) from curseur on,
// where there is room for its longueurMax and the length of its strings; returns the end.
template <typename... Valeurs>
char* composer(char* curseur, const char* format, const Morceau* morceaux,
               const Valeurs&... valeurs) {
    ((curseur = ecrireValeur(copierLitteral(curseur, format, *morceaux++), valeurs)), ...);
    return copierLitteral(curseur, format, *morceaux);
}

// Standard output's buffer (static storage), the one piece of state of the output side; only
// the functions of this module touch it.
struct SortieStandard {
    static constexpr std::size_t TAILLE = std::size_t{1} << 16;
    char texte[TAILLE]{}; // texte[0, taille) waits to be written
    std::size_t taille = 0;
    int erreur = 0; // errno of the first failed write, 0 while none failed
};

inline SortieStandard& sortieStandard() {
    static SortieStandard sortie; // constant-initialised: no guard on the way
    return sortie;
}

// reserverSortie when the buffer lacks room: writes it out, then returns its start, or
// nullptr when longueur is more than the whole buffer.
[[nodiscard]] char* reserverSortieVidee(std::size_t longueur);

// Where standard output's buffer has room for a message of longueur bytes, the buffer written
// out first if it has not; nullptr when longueur is more than the whole buffer.
[[nodiscard]] inline char* reserverSortie(std::size_t longueur) {
    SortieStandard& sortie = sortieStandard();
    if (longueur <= SortieStandard::TAILLE - sortie.taille) {
        return sortie.texte + sortie.taille;
    }
    return reserverSortieVidee(longueur);
}

// True when messages to standard output are reworked once composed: NO_COLOR is set and not
// empty, or standard output is a terminal. Read once.
[[nodiscard]] bool messagesRetouches();

// validerSortie for reworked messages: colour escapes left out with NO_COLOR, and the buffer
// written out when standard output is a terminal and the message holds a newline.
void validerSortieRetouchee(char* debut, char* fin);

// Takes the message composed at [debut, fin), debut given by reserverSortie, into standard
// output's buffer (see messagesRetouches).
inline void validerSortie(char* debut, char* fin) {
    static const bool retouches = messagesRetouches();
    if (retouches) {
        validerSortieRetouchee(debut, fin);
        return;
    }
    SortieStandard& sortie = sortieStandard();
    sortie.taille = static_cast<std::size_t>(fin - sortie.texte);
}

// Memory for one message of longueur bytes (not cleared), for what does not go into standard
// output's buffer.
[[nodiscard]] std::unique_ptr<char[]> memoireMessage(std::size_t longueur);

// Writes the message [debut, fin) composed apart to standard output, or with erreurs to
// standard error, colour escapes left out with NO_COLOR; standard output's buffer is written
// out first.
void livrerMessage(char* debut, char* fin, bool erreurs);

// The message of format with valeurs composed in memory of its own and written to standard
// output (erreurs false) or standard error: a message to standard error, or one longer than
// standard output's buffer.
template <typename... Valeurs>
[[gnu::noinline]] void ecrireAPart(bool erreurs, const char* format, const Morceau* morceaux,
                                   std::size_t longueur, const Valeurs&... valeurs) {
    const std::unique_ptr<char[]> memoire = memoireMessage(longueur);
    livrerMessage(memoire.get(), composer(memoire.get(), format, morceaux, valeurs...), erreurs);
}

// The message of format with valeurs to standard output (erreurs false) or standard error.
// One function for each list of argument types, not inlined into the many call sites.
template <typename... Valeurs>
[[gnu::noinline]] void ecrireMessage(bool erreurs, const char* format, const Morceau* morceaux,
                                     std::size_t longueurMax, const Valeurs&... valeurs) {
    const std::size_t longueur = (longueurMax + ... + tailleVariable(valeurs));
    char* debut = erreurs ? nullptr : reserverSortie(longueur);
    if (debut == nullptr) {
        ecrireAPart(erreurs, format, morceaux, longueur, valeurs...);
        return;
    }
    validerSortie(debut, composer(debut, format, morceaux, valeurs...));
}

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

// The message to standard output, written out at once on a terminal if it holds a newline.
template <typename... Arguments>
void afficher(const FormatMessage<std::type_identity_t<Arguments>...>& format,
              const Arguments&... arguments) {
    ecrireMessage(false, format.texte(), format.morceaux(), format.longueurMax(),
                  valeurDe(arguments)...);
}

// The message to standard error in one write, standard output being written out first so
// that a merged transcript reads in dialogue order.
template <typename... Arguments>
void signaler(const FormatMessage<std::type_identity_t<Arguments>...>& format,
              const Arguments&... arguments) {
    ecrireMessage(true, format.texte(), format.morceaux(), format.longueurMax(),
                  valeurDe(arguments)...);
}

// perror(etiquette) with the errno value of the call, standard output written out first.
void signalerSysteme(const char* etiquette);
