// Promotions from the manager menu: placing one rewrites the price, removing one computes it
// back.

#include "e2e/resp_commun.h"

#include <string>

namespace {

using namespace resp;

// These texts are matched exactly, spelling included. The prompts end without a newline, so the
// next output follows on the same line: the typed reply is not part of stdout.
const std::string placer = "A quel article voulez-vous ajouter une promotion : ";
const std::string pourcentage = "Entrez le pourcentage pourcentage : ";
const std::string place = "\n\t\033[32mModification réussi !\033[0m\n\n";
const std::string retirer =
    "Entrez la référence de l'article auquel il faut supprimer la réduction : ";
const std::string retire = "\n\t\033[32mSuppression réussi !\033[0m\n";
// Refused references and percentages are expected on stdout, in the middle of the dialogue,
// whereas a full or empty table is reported on stderr.
const std::string refInconnue = "\033[31mERREUR : Entrez une référence existante ! : \033[0m";
// Given for an article that exists but has no promotion, such as 101 in the shop.
const std::string refSansReduction =
    "\033[31mERREUR : Entrez une référence qui a une réduction ! : \033[0m";
// Given for text, for a value below 0 or above 100, and for nan and inf. Both bounds are accepted:
// 0 still records a promotion, and 100 brings the price down to zero.
const std::string pourcentageRefuse = "\033[31mERREUR : Entrez un nombre correcte ! : \033[0m";

// A placement without any refused reply: article, percentage, then success.
const std::string placement = placer + pourcentage + place;
// When the article still exists, the program adds "BLABLA" and the percentage taken off right
// after this text, so the cases append it themselves. An article already deleted gives this text
// alone.
const std::string retrait = retirer + retire;

// The shop's articles with the price of 104 (the last one) replaced.
std::string prix104(const std::string& prix) {
    // The columns are those the saver writes, so the text serves both as a starting file and as
    // the expected result. The shop's own price for 104 is 8.00.
    return "\t 101\t  1.50\t 1.50\t 0.90\n"
           "\t 102\t  6.00\t 6.00\t 2.40\n"
           "\t 104\t  2.00\t 3.00\t " +
           prix + "\n";
}

// One hundred entries fill the promotion table, so the next placement is refused before any
// question. They all name article 101, as one article may hold several promotions, and are in the
// saver's layout, so the quit writes the same text back.
std::string centPromotions() {
    std::string texte;
    for (int i = 0; i < 100; ++i) {
        texte += "101\t5\n";
    }
    return texte;
}

class Reductions : public testing::TestWithParam<CasSession> {};

// Each case logs in, plays its replies and quits, so the prices and promotions compared are those
// saved at the end.
TEST_P(Reductions, Dialogue) {
    verifierSession(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Promotions, Reductions,
    testing::Values(
        // The price takes the fraction, the entry keeps 12: 8 x 0.875, then 7 / 0.88.
        CasSession{.nom = "FractionAppliqueeEntreeTronquee",
                   .reponses = "11\n104\n12.5\n",
                   .sortie = session({placement}),
                   .apres = boutiqueAvec({{"articles.txt", prix104("7.00")},
                                          {"promotion.txt", "102\t20\n104\t12\n"}})},
        CasSession{.nom = "RetraitNeRendPasLePrixDAvant",
                   .reponses = "11\n104\n12.5\n12\n104\n",
                   .sortie = session({placement, retrait + "BLABLA12"}),
                   .apres = boutiqueAvec({{"articles.txt", prix104("7.95")}})},
        // In single precision 0.05 x 0.9 falls just below 0.045 (0.05 in double).
        CasSession{.nom = "PlacementEnSimplePrecision",
                   .reponses = "11\n104\n10\n",
                   .sortie = session({placement}),
                   .avant = boutiqueAvec({{"articles.txt", prix104("0.05")}}),
                   .apres = boutiqueAvec({{"articles.txt", prix104("0.04")},
                                          {"promotion.txt", "102\t20\n104\t10\n"}})},
        CasSession{.nom = "RefusDeLaReferenceEtDuPourcentage",
                   .reponses = "11\n5\n104\nabc\n101\n-1\nnan\ninf\n0\n",
                   .sortie = session({placer + refInconnue + pourcentage + pourcentageRefuse +
                                      pourcentageRefuse + pourcentageRefuse + pourcentageRefuse +
                                      pourcentageRefuse + place}),
                   .apres = boutiqueAvec({{"promotion.txt", "102\t20\n104\t0\n"}})},
        // abc stays in the input and is refused by the next menu read.
        CasSession{.nom = "TexteApresLePourcentage",
                   .reponses = "11\n104\n50abc\n",
                   .sortie = CHOIX_INTERFACE + BIENVENUE + MENU_CHOIX + placement + MENU_CHOIX +
                             MENU_REFUS + AU_REVOIR,
                   .apres = boutiqueAvec({{"articles.txt", prix104("4.00")},
                                          {"promotion.txt", "102\t20\n104\t50\n"}})},
        // The first entry of 102 goes, divided out of the saved 2.40; the second stays.
        CasSession{.nom = "DeuxPromotionsSurUnArticle",
                   .reponses = "11\n102\n50\n12\n101\n102\n",
                   .sortie = session({placement, retirer + refSansReduction + retire + "BLABLA20"}),
                   .apres = boutiqueAvec({{"articles.txt", "\t 101\t  1.50\t 1.50\t 0.90\n"
                                                           "\t 102\t  6.00\t 6.00\t 1.50\n"
                                                           "\t 104\t  2.00\t 3.00\t 8.00\n"},
                                          {"promotion.txt", "102\t50\n"}})},
        CasSession{.nom = "ArticleSupprimeApresSaPromotion",
                   .reponses = "9\n102\n12\n102\n",
                   .sortie = session(
                       {"Entrez la référence de l'article que vous voulez supprimer : ", retrait}),
                   .apres = boutiqueAvec({{"articles.txt", "\t 101\t  1.50\t 1.50\t 0.90\n"
                                                           "\t 104\t  2.00\t 3.00\t 8.00\n"},
                                          {"promotion.txt", ""}})},
        CasSession{.nom = "CentPourCentLaisseLePrixANul",
                   .reponses = "11\n104\n100\n12\n104\n",
                   .sortie = session({placement, retrait + "BLABLA100"}),
                   .apres = boutiqueAvec({{"articles.txt", prix104("0.00")}})},
        // 3e38 / 0.01 is no float: the edited price stays.
        CasSession{.nom = "PrixRestaureHorsDesFlottants",
                   .reponses = "11\n104\n99\n10\n104\n2\n3\n3e38\n12\n104\n",
                   .sortie = session({placement,
                                      "\t Quelle est la référence de l'article que vous voulez "
                                      "modifier ?\n\t Quel est le nouveau poids à entrer ?\n\t "
                                      "Quel est le nouveau volume à entrer ?\n\t Quel est le "
                                      "nouveau prix à entrer ?\n",
                                      retrait + "BLABLA99"}),
                   .apres = boutiqueAvec(
                       {{"articles.txt", prix104("300000000549775575777803994281145270272.00")}})},
        CasSession{.nom = "TableDesPromotionsPleine",
                   .reponses = "11\n",
                   .sortie = session({""}),
                   .erreurs = "\033[31mERREUR : Tableau pleins !\n \033[0m",
                   .avant = boutiqueAvec({{"promotion.txt", centPromotions()}}),
                   .apres = boutiqueAvec({{"promotion.txt", centPromotions()}})},
        CasSession{.nom = "CatalogueEtPromotionsVides",
                   .reponses = "11\n12\n",
                   .sortie = session({"", ""}),
                   .erreurs = "\033[31mERREUR : Aucun article dans le catalogue.\033[0m\n"
                              "\033[31mERREUR : Aucune réduction enregistrée.\033[0m\n",
                   .avant = boutiqueAvec({{"articles.txt", ""}, {"promotion.txt", ""}}),
                   .apres = boutiqueAvec({{"articles.txt", ""}, {"promotion.txt", ""}})}),
    nomDuCas<CasSession>);

} // namespace
