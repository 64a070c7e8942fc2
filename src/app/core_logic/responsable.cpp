/*
 * Keeps the manager's tables of articles and promotions, and the password file, in step with their
 * text on disk. Entry i of a table is index i in each of its parallel arrays, so an edit changes
 * every column at that index and then the count. Loading passes a record parser and a store step
 * to lireTable through chargerDonnee, and the PartieNonLue it yields has to be given back at save
 * time for the records not loaded to survive. The two table saves only add to a lot that their
 * caller still has to validate, whereas the password save validates its own.
 */
#include "core_logic/responsable.h"

#include "console/balayage.h"
#include "console/sortie.h"
#include "core_logic/client.h"
#include "core_logic/fichier.h"
#include "interface/interface_resp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

// The first lambda parses into a local Article and the second copies it to index i of the four
// columns, so parsing itself never leaves half a record in them.
int lireArticles(std::FILE* fichier, int* refs, float* poids, float* volumes, float* prix,
                 int capacite, PartieNonLue* suite) {
    struct Article {
        int ref;
        float poids;
        float volume;
        float prix;
    };
    return lireTable<Article>(
        fichier, FICHIER_ARTICLES, capacite, Plein::Signale, suite,
        [](std::FILE* f, Article* article) {
            // Whatever kept the reference from being read is passed on as it is; Illisible is for
            // a record that has its reference but lacks a valid field after it.
            const Enregistrement debut = lireDebutEnregistrement(f, &article->ref);
            if (debut != Enregistrement::Lu) {
                return debut;
            }
            // The && chain reads weight, volume, price in the order ecrireArticles writes them,
            // and stops at the first field that fails.
            return lireChampReel(f, &article->poids) && lireChampReel(f, &article->volume) &&
                           lireChampReel(f, &article->prix)
                       ? Enregistrement::Lu
                       : Enregistrement::Illisible;
        },
        [&](int i, const Article& article) {
            refs[i] = article.ref;
            poids[i] = article.poids;
            volumes[i] = article.volume;
            prix[i] = article.prix;
        });
}

int chargementArticles(int* refs, float* poids, float* volumes, float* prix, int capacite,
                       PartieNonLue* suite) {
    return chargerDonnee(
        FICHIER_ARTICLES, suite, [] { signalerSysteme("fopen"); },
        [&](std::FILE* fichier, PartieNonLue* nonLue) {
            return lireArticles(fichier, refs, poids, volumes, prix, capacite, nonLue);
        });
}

void chargerCatalogue(TableArticles* articles) {
    // A count of -1 would pass the capacity test of ajouterArticle and make it write at index -1,
    // hence the floor of 0. The columns must have room for TAILLE_MAX entries.
    articles->nbArticles =
        std::max(0, chargementArticles(articles->refs, articles->poids, articles->volumes,
                                       articles->prix, TAILLE_MAX, &articles->suite));
}

bool ecrireArticles(std::FILE* fichier, const int* refs, const float* poids, const float* volumes,
                    const float* prix, int nbArticles) {
    for (int i = 0; i < nbArticles; ++i) {
        // Rounding to the cent is lasting: a price of 3.456 is written as 3.46 and is 3.46 at the
        // next load.
        if (std::fprintf(fichier, "\t %d\t  %.2f\t %.2f\t %.2f\n", refs[i],
                         static_cast<double>(poids[i]), static_cast<double>(volumes[i]),
                         static_cast<double>(prix[i])) < 0) {
            return false;
        }
    }
    return true;
}

bool sauvegardArticles(const int* refs, const float* poids, const float* volumes, const float* prix,
                       int nbArticles, const PartieNonLue& suite, Sauvegarde* lot) {
    // The text is written during this call, so a later change to the columns does not reach the
    // lot. It also means the lambda can capture its arguments by reference.
    const int erreur = lot->ajouter(
        FICHIER_ARTICLES, Droits::Partages,
        [&](std::FILE* f) { return ecrireArticles(f, refs, poids, volumes, prix, nbArticles); },
        suite);
    if (erreur != 0) {
        signaler("\n Problème ouverture ficher\n");
        signalerEchecFichier(FICHIER_ARTICLES, erreur);
    }
    return erreur == 0;
}

int lirePromotions(std::FILE* fichier, int* refsArticle, int* pourcentages, int capacite,
                   PartieNonLue* suite) {
    struct Promotion {
        int ref;
        int pourcentage;
    };
    return lireTable<Promotion>(
        fichier, FICHIER_PROMOTIONS, capacite, Plein::Silencieux, suite,
        [](std::FILE* f, Promotion* promotion) {
            const Enregistrement debut = lireDebutEnregistrement(f, &promotion->ref);
            if (debut != Enregistrement::Lu) {
                return debut;
            }
            return lireChampEntier(f, &promotion->pourcentage) ? Enregistrement::Lu
                                                               : Enregistrement::Illisible;
        },
        [&](int i, const Promotion& promotion) {
            refsArticle[i] = promotion.ref;
            pourcentages[i] = promotion.pourcentage;
        });
}

int chargementReduc(int* refsArticle, int* pourcentages, int capacite, PartieNonLue* suite) {
    return chargerDonnee(
        FICHIER_PROMOTIONS, suite, [] { signaler("Problème ouverture fichier"); },
        [&](std::FILE* fichier, PartieNonLue* nonLue) {
            return lirePromotions(fichier, refsArticle, pourcentages, capacite, nonLue);
        });
}

void chargerPromotions(TablePromotions* promotions) {
    // Same floor as in chargerCatalogue: the count serves as an index and a loop bound, so the
    // loader's -1 must not reach it.
    promotions->nbPromotions =
        std::max(0, chargementReduc(promotions->refsArticle, promotions->pourcentages, TAILLE_MAX,
                                    &promotions->suite));
}

bool ecrirePromotions(std::FILE* fichier, const int* refsArticle, const int* pourcentages,
                      int nbPromotions) {
    for (int i = 0; i < nbPromotions; ++i) {
        if (std::fprintf(fichier, "%d\t%d\n", refsArticle[i], pourcentages[i]) < 0) {
            return false;
        }
    }
    return true;
}

bool sauvegardeReduc(const int* refsArticle, const int* pourcentages, int nbPromotions,
                     const PartieNonLue& suite, Sauvegarde* lot) {
    const int erreur = lot->ajouter(
        FICHIER_PROMOTIONS, Droits::Partages,
        [&](std::FILE* f) { return ecrirePromotions(f, refsArticle, pourcentages, nbPromotions); },
        suite);
    if (erreur != 0) {
        signaler("Problème ouverture fichier.\n");
        signalerEchecFichier(FICHIER_PROMOTIONS, erreur);
    }
    return erreur == 0;
}

namespace {

// Letter c moved decalage places on from premiere in an alphabet of 26. The remainder is
// taken in 64 bits, so no shift overflows, and keeps the sign of the dividend: a negative
// shift (a hand-edited file) gives the character that many places before premiere.
char decaler(char c, char premiere, int decalage) {
    // Example: 'y' moved by 3 has rang 24 + 3 = 27, remainder 1, hence 'b'. With -3, 'a' has rang
    // -3 and gives '^', three codes before 'a'.
    const std::int64_t rang = std::int64_t{c - premiere} + decalage;
    return static_cast<char>(premiere + rang % 26);
}

} // namespace

void chiffrementCesar(char* texte, int decalage) {
    // The length can be measured once because no shift writes a NUL: a result stays within 25
    // codes of 'a' or 'A', the lowest being 40.
    const std::size_t longueur = std::strlen(texte);
    for (std::size_t i = 0; i < longueur; ++i) {
        if (texte[i] >= 'a' && texte[i] <= 'z') {
            texte[i] = decaler(texte[i], 'a', decalage);
        } else if (texte[i] >= 'A' && texte[i] <= 'Z') {
            texte[i] = decaler(texte[i], 'A', decalage);
        }
    }
}

void dechiffrerCesar(char* texte, int decalage) {
    // Applied to text already shifted, this moves it further on instead of restoring it: "b" with
    // 1 becomes "c".
    chiffrementCesar(texte, decalage);
}

// The stored text is never shifted back; the typed one is shifted forward and the two are
// compared. With "Def 3" in the file, typing "Abc" matches. After 0 or -2 saisie holds the shifted
// text, so another attempt needs a fresh entry; after -1 it is unchanged.
int decodageMDP(char* saisie) {
    const Fichier fichier = ouvrirDonnee(FICHIER_MDP);
    if (!fichier) {
        return -1;
    }
    std::string stocke;
    int decalage = 0;
    if (lireMot(fichier.get(), &stocke) != Lecture::Ok ||
        lireEntier(fichier.get(), &decalage) != Lecture::Ok) {
        // The word may have been read before the number failed, so it is wiped on this path too.
        effacerSecret(stocke.data(), stocke.size());
        return -1;
    }
    dechiffrerCesar(saisie, decalage);
    // The result is kept in a variable because stocke is wiped before the return.
    const bool egal = stocke == saisie;
    effacerSecret(stocke.data(), stocke.size());
    return egal ? 0 : -2;
}

bool ecrireMotDePasse(std::FILE* flux, const char* motDePasse, int decalage) {
    std::string chiffre = motDePasse;
    chiffrementCesar(chiffre.data(), decalage);
    // "abc" with a shift of 3 is written as "def 3", the word then number that decodageMDP reads.
    // The outcome is stored first so that the copy is wiped after a failed write as well.
    const bool ecrit = std::fprintf(flux, "%s %d", chiffre.c_str(), decalage) >= 0;
    effacerSecret(chiffre.data(), chiffre.size());
    return ecrit;
}

int enregistrerMotDePasse(char* motDePasse, int decalage, IssueSauvegarde* issue) {
    // Shifted in place only once saved, so that a failed save leaves it as it was given.
    Sauvegarde lot;
    const int erreur = lot.ajouter(FICHIER_MDP, Droits::Prives, [&](std::FILE* f) {
        return ecrireMotDePasse(f, motDePasse, decalage);
    });
    // Starts as a failure carrying the error of ajouter, which is what the caller receives when
    // valider is not reached.
    IssueSauvegarde fin{IssueSauvegarde::Etat::Echec, erreur};
    if (erreur != 0) {
        signaler("Erreur lors de l'ouverture du fichier.\n");
        signalerEchecFichier(FICHIER_MDP, erreur);
    } else {
        fin = lot.valider();
        signalerMiseSurDisque(fin);
    }
    // The same test decides the shift in place and the return value, so 0 means that motDePasse
    // now holds the shifted text.
    if (fin.tenue()) {
        chiffrementCesar(motDePasse, decalage);
    }
    if (issue != nullptr) {
        *issue = fin;
    }
    return fin.tenue() ? 0 : -1;
}

bool memesMotsDePasse(const char* nouveau, const char* confirmation) {
    if (std::strcmp(nouveau, confirmation) != 0) {
        signaler("\tLes mot de passe ne sont pas identiques !\n");
        return false;
    }
    return true;
}

int verifModifMDP(char* nouveau, const char* confirmation, int decalage, IssueSauvegarde* issue) {
    // The comparison comes first: when the entries differ, the file, nouveau and *issue are all
    // left untouched, so a caller that reads *issue must have initialised it.
    return memesMotsDePasse(nouveau, confirmation) ? enregistrerMotDePasse(nouveau, decalage, issue)
                                                   : -1;
}

void ajouterClient(int* numeros, float* cagnottes, int* etats, int* nbClients) {
    if (*nbClients >= TAILLE_MAX) {
        signaler("\033[31mERREUR : Tableau plein !\033[0m\n");
        return;
    }
    int numero = 0;
    affichAjoutClient(numeros, *nbClients, &numero);
    // The old count is the first free index, below TAILLE_MAX thanks to the test above; it grows
    // only once the three columns are filled.
    numeros[*nbClients] = numero;
    cagnottes[*nbClients] = 0.0F;
    etats[*nbClients] = 0;
    ++*nbClients;
}

int ajouterArticle(int* refs, float* poids, float* volumes, float* prix, int* nbArticles,
                   int capacite) {
    int ref = 0;
    float unPoids = 0.0F;
    float unVolume = 0.0F;
    float unPrix = 0.0F;
    affichAjoutArticle(&ref, &unPoids, &unVolume, &unPrix, refs, *nbArticles);
    // The capacity is only tested once all four answers are in: they are then dropped.
    if (*nbArticles >= capacite) {
        signaler("Tableau plein !");
        return -2;
    }
    refs[*nbArticles] = ref;
    poids[*nbArticles] = unPoids;
    volumes[*nbArticles] = unVolume;
    prix[*nbArticles] = unPrix;
    ++*nbArticles;
    return 0;
}

// Only the article columns change. A promotion on the deleted reference stays in its table, a case
// suppressionReduc allows for.
void supprimerArticle(int* refs, float* poids, float* volumes, float* prix, int* nbArticles) {
    int ref = 0;
    affichSupprimerArticle(&ref);
    int index = -1;
    rechercheRefArticle(refs, ref, &index, *nbArticles);
    if (index == -1) {
        return;
    }
    // Takes the count before the removal, and all four columns together: one left out would no
    // longer line up with the others.
    retirerLigne(index, *nbArticles, refs, poids, volumes, prix);
    --*nbArticles;
}

// The reference is only a search key and is never rewritten. All four answers are asked for before
// the search, so an unknown reference drops the three values.
void modifierArticle(const int* refs, float* poids, float* volumes, float* prix, int nbArticles) {
    int ref = 0;
    float unPoids = 0.0F;
    float unVolume = 0.0F;
    float unPrix = 0.0F;
    affichModifierArticle(&ref, &unPoids, &unVolume, &unPrix);
    int index = -1;
    rechercheRefArticle(refs, ref, &index, nbArticles);
    if (index == -1) {
        return;
    }
    poids[index] = unPoids;
    volumes[index] = unVolume;
    prix[index] = unPrix;
}

void suppressionReduc(int* refsArticle, int* pourcentages, int* nbPromotions, const int* refs,
                      float* prix, int nbArticles) {
    // No reference could answer the question: back to the menu instead of asking for ever.
    if (*nbPromotions <= 0) {
        signaler("\033[31mERREUR : Aucune réduction enregistrée.\033[0m\n");
        return;
    }
    int index = -1;
    // index is used below without a test: affichSuprReduc must have set it to an entry of the
    // table before it returns.
    const int ref = affichSuprReduc(refsArticle, *nbPromotions, &index);
    // Read before retirerLigne, after which this index no longer stands for the removed promotion.
    const int pourcentage = pourcentages[index];
    retirerLigne(index, *nbPromotions, refsArticle, pourcentages);
    --*nbPromotions;
    const int article = trouver_index_article(ref, refs, nbArticles);
    // The article may have been deleted since the promotion was made; the promotion is then
    // removed and no price changes.
    if (article != -1) {
        prix[article] = retrouvePrix(pourcentage, prix[article]);
    }
}

float retrouvePrix(int pourcentage, float prixReduit) {
    afficher("BLABLA%d", pourcentage);
    // The comparison with 0.0 below is exact: 100 / 100.0 is exactly 1, and no other whole
    // percentage gives a zero factor.
    const double facteur = 1.0 - static_cast<double>(pourcentage) / 100.0;
    // At 100 % the price was brought to 0 and nothing can be computed back; a price edited
    // to a huge value may not come back as a finite float. Either way the price stays.
    if (facteur == 0.0) {
        return prixReduit;
    }
    // Example: 80 after a promotion of 20 % gives 80 / 0.8 = 100. A price of 3e38 at 99 % would
    // give 3e40, above FLT_MAX (about 3.4e38), and is returned unchanged. The isfinite test is
    // needed besides the comparison because a NaN compares false with everything.
    const double avant = static_cast<double>(prixReduit) / facteur;
    // Tested in double: converting a value beyond the float range is undefined.
    if (!std::isfinite(avant) || std::fabs(avant) > static_cast<double>(FLT_MAX)) {
        return prixReduit;
    }
    return static_cast<float>(avant);
}
