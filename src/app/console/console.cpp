#include "console/console.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool estChiffre(int c) {
    return c >= '0' && c <= '9';
}

bool sansCouleur() {
    static const bool reponse = [] {
        const char* valeur = std::getenv("NO_COLOR");
        return valeur != nullptr && *valeur != '\0';
    }();
    return reponse;
}

// Removes every colour escape (ESC [ digits and semicolons m) from texte.
std::string sansEchappements(const std::string& texte) {
    std::string net;
    net.reserve(texte.size());
    for (std::size_t i = 0; i < texte.size(); ++i) {
        if (texte[i] == '\033' && i + 1 < texte.size() && texte[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < texte.size() && (estChiffre(texte[j]) || texte[j] == ';')) {
                ++j;
            }
            if (j < texte.size() && texte[j] == 'm') {
                i = j;
                continue;
            }
        }
        net.push_back(texte[i]);
    }
    return net;
}

// Console output has no error path, as with printf: a failed write is not reported.
// True when every conversion of format is %d, %s, %.2f or %%: the ones the messages use.
bool conversionsCourantes(const char* format) {
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        ++p;
        if (*p == 'd' || *p == 's' || *p == '%') {
            ++p;
        } else if (std::strncmp(p, ".2f", 3) == 0) {
            p += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Writes round-half-even(valeur × 100) cents as "%.2f" would into texte, for a finite
// |valeur| below 2^46, and returns the end of the text. valeur is m × 2^-s exactly (m of 53
// bits), so the cents are (100 m) >> s in 64-bit integers, the bits shifted out deciding
// the rounding as printf decides it: to nearest, ties to even.
char* centimes(char* texte, double valeur) {
    int exposant = 0;
    const double fraction = std::frexp(std::fabs(valeur), &exposant);
    const auto mantisse = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int decalage = 53 - exposant; // at least 7 below 2^46
    std::uint64_t cents = 0;
    if (decalage <= 60) {
        const std::uint64_t produit = mantisse * 100U; // below 2^60
        cents = produit >> decalage;
        const std::uint64_t reste = produit & ((std::uint64_t{1} << decalage) - 1U);
        const std::uint64_t moitie = std::uint64_t{1} << (decalage - 1);
        if (reste > moitie || (reste == moitie && (cents & 1U) != 0)) {
            ++cents;
        }
    } // else |valeur| < 2^-8: under half a cent
    if (std::signbit(valeur)) {
        *texte++ = '-';
    }
    texte = std::to_chars(texte, texte + 24, cents / 100U).ptr;
    *texte++ = '.';
    *texte++ = static_cast<char>('0' + cents % 100U / 10U);
    *texte++ = static_cast<char>('0' + cents % 10U);
    return texte;
}

// Collects the pieces of one message and hands them to the stream in one call.
class Morceaux {
  public:
    explicit Morceaux(std::FILE* flux) : flux_(flux) {}
    ~Morceaux() { vider(); }
    Morceaux(const Morceaux&) = delete;
    Morceaux& operator=(const Morceaux&) = delete;

    void ajouter(const char* texte, std::size_t taille) {
        if (taille > libre()) {
            vider();
            if (taille > libre()) {
                (void)std::fwrite(texte, 1, taille, flux_); // errors show in ferror(flux_)
                return;
            }
        }
        std::memcpy(texte_ + utilise_, texte, taille);
        utilise_ += taille;
    }

    // Room for one number, at least plus: the caller writes into it, then calls ecrit.
    char* reserver(std::size_t plus) {
        if (plus > libre()) {
            vider();
        }
        return texte_ + utilise_;
    }
    void ecrit(const char* fin) { utilise_ = static_cast<std::size_t>(fin - texte_); }

  private:
    [[nodiscard]] std::size_t libre() const { return sizeof texte_ - utilise_; }
    void vider() {
        (void)std::fwrite(texte_, 1, utilise_, flux_);
        utilise_ = 0;
    }

    std::FILE* flux_;
    char texte_[1024]{};
    std::size_t utilise_ = 0;
};

// vfprintf for a format that passes conversionsCourantes, without printf's general machinery,
// which dominates the cost of a long session. Reals of a size a shop deals in go through
// centimes; larger ones, and non-finite ones, through std::to_chars, which gives exactly
// printf's digits in the C locale.
void ecrireCourant(std::FILE* flux, const char* format, std::va_list arguments) {
    // Room for the longest "%.2f" of a double: 309 digits, the sign, the point, 2 decimals.
    constexpr std::size_t plusLongNombre = 320;
    Morceaux message(flux);
    for (;;) {
        const char* pourcent = std::strchr(format, '%');
        if (pourcent == nullptr) {
            message.ajouter(format, std::strlen(format));
            return;
        }
        message.ajouter(format, static_cast<std::size_t>(pourcent - format));
        format = pourcent + 1;
        char* nombre = message.reserver(plusLongNombre);
        switch (*format) {
        case 'd':
            message.ecrit(
                std::to_chars(nombre, nombre + plusLongNombre, va_arg(arguments, int)).ptr);
            ++format;
            break;
        case 's': {
            const char* texte = va_arg(arguments, const char*);
            message.ajouter(texte, std::strlen(texte));
            ++format;
            break;
        }
        case '%':
            message.ajouter("%", 1);
            ++format;
            break;
        default: { // ".2f"
            const double reel = va_arg(arguments, double);
            constexpr double limite = 70368744177664.0; // 2^46
            message.ecrit(std::isfinite(reel) && std::fabs(reel) < limite
                              ? centimes(nombre, reel)
                              : std::to_chars(nombre, nombre + plusLongNombre, reel,
                                              std::chars_format::fixed, 2)
                                    .ptr);
            format += 3;
            break;
        }
        }
    }
}

__attribute__((format(printf, 2, 0))) void ecrire(std::FILE* flux, const char* format,
                                                  std::va_list arguments) {
    if (!sansCouleur()) {
        if (conversionsCourantes(format)) {
            ecrireCourant(flux, format, arguments);
        } else {
            (void)std::vfprintf(flux, format, arguments);
        }
        return;
    }
    std::va_list copie;
    va_copy(copie, arguments);
    const int taille = std::vsnprintf(nullptr, 0, format, copie);
    va_end(copie);
    if (taille < 0) {
        return;
    }
    std::string texte(static_cast<std::size_t>(taille) + 1, '\0');
    (void)std::vsnprintf(texte.data(), texte.size(), format, arguments);
    texte.resize(static_cast<std::size_t>(taille));
    const std::string net = sansEchappements(texte);
    (void)std::fwrite(net.data(), 1, net.size(), flux);
}

} // namespace

void afficher(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    ecrire(stdout, format, arguments);
    va_end(arguments);
}

void signaler(const char* format, ...) {
    (void)std::fflush(stdout);
    std::va_list arguments;
    va_start(arguments, format);
    ecrire(stderr, format, arguments);
    va_end(arguments);
}

void signalerSysteme(const char* etiquette) {
    (void)std::fflush(stdout);
    std::perror(etiquette);
}
