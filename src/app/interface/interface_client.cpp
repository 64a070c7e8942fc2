/*
 * Runs a customer's shopping session on the console, from the choice of a client number to the
 * checkout. global_client owns the session's tables and settings and lends them as plain arrays
 * and pointers to the menu actions, which find rows by reference or client number through parallel
 * columns. Cart and kitty move together in memory: adding a line credits the kitty at once, and
 * changing a quantity adjusts that credit. The balance read at loading is therefore kept aside and
 * put back when the checkout ends unpaid. Choice 9 settles the payment first and saves the
 * register afterwards, so the file receives the settled balance.
 */
#include "interface/interface_client.h"

#include "console/entree.h"
#include "console/sortie.h"
#include "core_logic/client.h"
#include "core_logic/responsable.h"
#include "core_logic/tables.h"
#include "interface/interface_resp.h"
#include "interface/lectures.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>

namespace {

// The prompts end without a line break so that the answer is typed on the same line. They are
// printed through "%s", so a percent sign added to one of them would stay plain text.
constexpr const char* QUESTION_DEDUCTION =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";
constexpr const char* INVITE_MONTANT = "Entrez le montant à déduire de votre cagnotte : ";
constexpr const char* INVITE_REFERENCE = "Entrez la référence de l'article : ";
constexpr const char* INVITE_QUANTITE = "Entrez la quantité : ";
constexpr const char* REFUS_HORS_PANIER =
    "\033[31mERREUR : Article non trouvé dans le panier. Veuillez entrer une référence "
    "valide :\033[0m ";

// The client's yes/no questions: a refused line is discarded before the message.
int saisirOuiNon() {
    // The call with two arguments reaches another overload, so this is not a recursion.
    return saisirOuiNon(
        {"\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ", Canal::Erreurs},
        Vidage::AvantMessage);
}

// How a checkout ends once its verdict is told: not paid, paid, paid only if an amount of at
// least the excess is deducted, or paid with a free deduction offered.
enum class FinPaiement { NonPaye, Paye, DeductionExigee, DeductionLibre };

// What the checkout does for each verdict, walked once: the verdict's line shown with the
// warnings (raison) or alone before them (ligne, "" for none), whether the kitty's balance
// is shown, how it ends, and whether the boot is full (the one verdict a cart with no client
// found can get).
struct Issue {
    VerdictPaiement verdict;
    // Null when the verdict has nothing to explain; the checkout then leaves out the cart's
    // warnings as well.
    const char* raison;
    // Must not be null, unlike raison: the checkout prints it for every verdict without testing
    // it.
    const char* ligne;
    // A wish more than an order: the checkout also requires status 0 before it shows the balance.
    bool soldeAffiche;
    FinPaiement fin;
    // Lets the checkout go on with client index -1. An entry with false here may index etats and
    // cagnottes by the client, so the checkout stops before using it when no client was found.
    bool coffrePlein;
};

// One text for two verdicts, volume and load, which end the checkout in the same way.
constexpr const char* COFFRE_PLEIN = "Vous ne pourrez pas payer. De plus vous ne pourrez pas "
                                     "utiliser votre cagnotte car votre coffre est plein.\n";

// quitter_application searches this table by verdict and dereferences the result without testing
// for the end, so each value verdict_paiement can return needs an entry. The order of the entries
// does not matter to the search; of two entries for one verdict, the first would be used.
constexpr Issue ISSUES[] = {
    {VerdictPaiement::VolumeDepasse, COFFRE_PLEIN, "", false, FinPaiement::NonPaye, true},
    {VerdictPaiement::ChargeDepassee, COFFRE_PLEIN, "", false, FinPaiement::NonPaye, true},
    {VerdictPaiement::SuspenduHorsBudget,
     "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car votre "
     "carte est suspendu.\n",
     "", false, FinPaiement::NonPaye, false},
    {VerdictPaiement::Suspendu, nullptr,
     "Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n", false,
     FinPaiement::Paye, false},
    {VerdictPaiement::CagnotteInsuffisante,
     "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la "
     "déduire et payer\n",
     "", true, FinPaiement::NonPaye, false},
    {VerdictPaiement::CagnotteSuffisante,
     "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour déduire "
     "le prix.\n",
     "", true, FinPaiement::DeductionExigee, false},
    {VerdictPaiement::DansLeBudget, nullptr, "", true, FinPaiement::DeductionLibre, false},
};

// The budget is handed on as a float, so it must be a positive value a float can hold.
bool budgetValide(double budget) {
    // isfinite refuses NaN and the infinities. The upper bound matters for finite doubles too:
    // 1e39 is a valid double but lies above FLT_MAX, about 3.4e38, and could not be converted to
    // the float that global_client passes on.
    return std::isfinite(budget) && budget > 0.0 && budget <= static_cast<double>(FLT_MAX);
}

// Reads a reference with verifInt until it stands among the first nbLignes cart lines;
// returns the first such line.
int saisirLigneDuPanier(const int* refsPanier, int nbLignes, int* ref) {
    return saisirDansColonne(refsPanier, nbLignes, Recherche::Present,
                             {REFUS_HORS_PANIER, Canal::Erreurs}, ref);
}

// Called before anything is stored: its callers return right after it, with the cart and the kitty
// as they were.
void refuserMontantTropEleve() {
    signaler("\033[31mERREUR : Montant trop élevé, opération refusée.\033[0m\n");
}

void signalerPanierVide() {
    signaler("\033[31mERREUR : Le panier est vide.\033[0m\n");
}

// Over budget with kitty enough to cover the excess: asks until an amount of at least the
// excess is actually deducted.
void deduireAuMoins(float excedent, int client, int numClient, const int* numeros, float* cagnottes,
                    int nbClients) {
    float montant = 0.0F;
    // Left only once the amount is at least the excess and at most the balance. The caller must
    // therefore know that the kitty covers the excess, or no answer could end the loop; the
    // CagnotteSuffisante verdict is what leads here.
    for (;;) {
        afficher("%s", INVITE_MONTANT);
        verifFloat(&montant);
        // With a total of 60 and a budget of 50 the excess is 10: an answer of 8 shows the
        // minimum, 10.00, and asks again, while 12 goes on to the deduction.
        while (montant < excedent) {
            signaler("\033[31mERREUR : Vous devez déduire suffisamment pour payer l'intégralité "
                     "du montant dû.\033[0m\n");
            afficher("Montant minimum à déduire pour payer : %.2f\n",
                     static_cast<double>(excedent));
            afficher("%s", INVITE_MONTANT);
            verifFloat(&montant);
        }
        // deduire_cagnotte refuses exactly this case ("Cagnotte insuffisante"); the amount
        // is then asked again, as the payment is not made without the deduction.
        const bool couvert = !(cagnottes[client] < montant);
        // The balance has to be tested before this call, which lowers it. With 15 in the kitty and
        // 12 asked, the test passes and 3 remains; the same test made afterwards would compare 3
        // with 12 and ask for a second deduction.
        deduire_cagnotte(numClient, montant, numeros, cagnottes, nbClients);
        if (couvert) {
            return;
        }
    }
}

// The kitty question of a checkout that ends as fin, DeductionExigee or DeductionLibre, with
// the deduction the answer asks for. Returns false when the payment is not made.
bool proposerDeduction(FinPaiement fin, float excedent, int client, int numClient,
                       const int* numeros, float* cagnottes, int nbClients) {
    afficher("%s", QUESTION_DEDUCTION);
    const bool deduire = saisirOuiNon() == 1;
    if (fin == FinPaiement::DeductionExigee) {
        if (deduire) {
            deduireAuMoins(excedent, client, numClient, numeros, cagnottes, nbClients);
        }
        // Declining the deduction means declining the payment here, since the total is over the
        // budget; the caller then puts the kitty back to its loaded balance.
        return deduire;
    }
    // One attempt only: if deduire_cagnotte refuses the amount, its message is shown and the
    // payment is still made, without a deduction.
    if (deduire) { // within the budget the payment does not depend on the kitty
        float montant = 0.0F;
        afficher("%s", INVITE_MONTANT);
        verifFloat(&montant);
        deduire_cagnotte(numClient, montant, numeros, cagnottes, nbClients);
    }
    return true;
}

} // namespace

// Returns -1 when the register holds no client, otherwise the status of the final save.
int global_client() {
    TableArticles articles{};
    TableClients clients{};
    Panier panier{};
    SessionClient session{};

    // An empty catalogue does not end the session, as ajouter_article_au_panier refuses the
    // addition by itself. An empty register does, just below.
    chargerCatalogue(&articles);
    chargerRegistre(&clients);
    if (clients.nbClients == 0) {
        // No number could ever be accepted by the set-up.
        signaler("\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n");
        // Leaves before the save of choice 9, so nothing is written from the empty register.
        return -1;
    }

    // Must come before the balance is noted below, because it sets session.numClient. It accepts
    // only a number present in the register, which is why the index found from that number is used
    // there without a test for -1.
    configurer_session_client(clients.numeros, clients.nbClients, &session.budget,
                              &session.volumeMax, &session.chargeMax, &session.numClient);
    // What the balance goes back to when the checkout ends unpaid.
    const float cagnotteChargee =
        clients
            .cagnottes[trouver_index_client(session.numClient, clients.numeros, clients.nbClients)];

    // The summary of choices 1 and 4, on the session's tables and settings as they stand.
    const auto recapitulatif = [&] {
        affiche_recap_panier(panier.refs, panier.nbLignes, articles.refs, articles.poids,
                             articles.volumes, articles.prix, panier.quantites, clients.cagnottes,
                             session.numClient, clients.numeros, clients.nbClients,
                             session.volumeMax, session.chargeMax,
                             static_cast<float>(session.budget));
    };

    int choix = 0;
    for (;;) {
        menu_client(&choix);
        // In range for a float: budgetValide has bounded any budget typed in the set-up.
        const float budget = static_cast<float>(session.budget);
        // A break leaves the switch and brings the menu back; the return of choice 9 is the way
        // out of the loop.
        switch (choix) {
        case 1:
            recapitulatif();
            break;
        case 2:
            affichArticles(articles.refs, articles.poids, articles.volumes, articles.prix,
                           articles.nbArticles);
            break;
        case 3:
            ajouter_article_au_panier(session.numClient, articles.refs, articles.poids,
                                      articles.volumes, articles.prix, clients.numeros,
                                      clients.cagnottes, articles.nbArticles, clients.nbClients,
                                      session.volumeMax, session.chargeMax, panier.refs,
                                      panier.quantites, &panier.nbLignes, budget);
            break;
        case 4:
            supprimer_article_du_panier(panier.refs, panier.quantites, &panier.nbLignes,
                                        clients.cagnottes, session.numClient, clients.numeros,
                                        clients.nbClients, articles.refs, articles.prix);
            // Shown even when the removal was refused because the cart is empty; the lambda reads
            // the tables by reference, so it sees the cart after any removal.
            recapitulatif();
            break;
        case 5:
            modifier_quantite_article_panier(panier.refs, panier.quantites, &panier.nbLignes,
                                             clients.cagnottes, session.numClient, articles.prix,
                                             articles.refs, clients.nbClients, clients.numeros);
            break;
        case 6:
            reinitialiser_panier(panier.refs, panier.quantites, &panier.nbLignes, clients.cagnottes,
                                 session.numClient, clients.numeros, clients.nbClients,
                                 articles.refs, articles.prix);
            break;
        case 9:
            quitter_application(panier.refs, panier.nbLignes, articles.refs, articles.poids,
                                articles.volumes, articles.prix, panier.quantites,
                                clients.cagnottes, session.numClient, clients.numeros,
                                clients.nbClients, budget, clients.etats, session.volumeMax,
                                session.chargeMax, cagnotteChargee);
            {
                // Comes after quitter_application, which has either kept the credits and any
                // deduction or restored the loaded balance. The save is made in both cases, paid
                // or not.
                const IssueSauvegarde issue =
                    sauvegarderAvecReprise([&] { return sauvegarderRegistre(clients); });
                signalerMiseSurDisque(issue);
                afficher("Au revoir !\n");
                return issue.statut();
            }
        default: // 0: the menu is shown again
            break;
        }
    }
}

// Needs at least one client, or no number could be accepted; global_client checks this first.
// *budget is written only when the client asks for a budget, so otherwise it keeps the value the
// caller gave it.
void configurer_session_client(const int* numeros, int nbClients, double* budget, float* volumeMax,
                               float* chargeMax, int* numClient) {
    afficher("Veuillez saisir votre numéro de client : ");
    (void)saisirDansColonne(
        numeros, nbClients, Recherche::Present,
        {"\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m ", Canal::Erreurs},
        numClient);

    afficher("Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ");
    if (saisirOuiNon() == 1) {
        afficher("Entrez le budget à ne pas dépasser : ");
        *budget = demander<double>(
            {nullptr,
             {"\033[31mERREUR : Veuillez entrer un budget valide (nombre positif) :\033[0m ",
              Canal::Erreurs},
             Vidage::AvantMessage},
            saisirReelDouble, budgetValide);
    }

    afficher("Veuillez saisir la taille disponible du véhicule (en litres) : ");
    verifFloat(volumeMax);
    afficher("Veuillez saisir la charge maximale autorisée (en kg) : ");
    verifFloat(chargeMax);
}

// Accepts 0 to 6 and 9. An answer of 7 or 8 is refused and asked again, while 0, absent from the
// menu text, is accepted and simply leads to the menu once more.
void menu_client(int* choix) {
    affiche_client();
    afficher("Vous choisissez: ");
    *choix = demander<int>(
        {nullptr,
         {"\033[31mERREUR : Veuillez entrer un choix valide :\033[0m ", Canal::Erreurs},
         Vidage::AvantMessage},
        saisirEntier, [](int lu) { return lu >= 0 && lu <= 9 && lu != 7 && lu != 8; });
}

// A new choice has to be added in three places: this text, the test in menu_client and the switch
// in global_client.
void affiche_client() {
    afficher("\n"
             "+-------------+\n"
             "|| Bonjour ! ||\n"
             "+-------------+\n"
             "\n"
             "+----------------------------------------------------------------+\n"
             "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
             "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
             "||\t2 : Afficher les articles disponibles.\t\t\t||\n"
             "||\t3 : Ajouter un article au panier.   \t\t\t||\n"
             "||\t4 : Supprimer un article du panier. \t\t\t||\n"
             "||\t5 : Modifier la quantité d'un article du panier. \t||\n"
             "||\t6 : Réinitialiser le panier.\t\t\t\t||\n"
             "||\t9 : Quitter.\t\t\t\t\t\t||\n"
             "+----------------------------------------------------------------+\n");
}

// Makes every check and computes the new balance in a local variable first, then stores the kitty,
// the line and the count, so a refusal leaves all of them untouched.
void ajouter_article_au_panier(int numClient, const int* refs, const float* poids,
                               const float* volumes, const float* prix, const int* numeros,
                               float* cagnottes, int nbArticles, int nbClients, float volumeMax,
                               float chargeMax, int* refsPanier, int* quantites, int* nbLignes,
                               float budget) {
    // The new line is written at index *nbLignes, so a full cart must be refused before any
    // question is asked: with 100 lines that index would be 100, one past the last.
    if (*nbLignes >= TAILLE_MAX) {
        signaler("\033[31mERREUR : Le panier est plein.\033[0m\n");
        return;
    }
    // With no article, no reference could be accepted and the question below would repeat without
    // end.
    if (nbArticles <= 0) {
        signaler("\033[31mERREUR : Aucun article dans le catalogue.\033[0m\n");
        return;
    }

    int ref = 0;
    afficher("%s", INVITE_REFERENCE);
    // The result is a row of the catalogue, good for prix as well as refs, while ref receives the
    // number typed, which is what the cart stores.
    const int article =
        saisirDansColonne(refs, nbArticles, Recherche::Present,
                          {"\033[31mERREUR : Article non trouvé. Veuillez entrer une "
                           "référence valide :\033[0m ",
                           Canal::Erreurs},
                          &ref);
    int quantite = 0;
    afficher("%s", INVITE_QUANTITE);
    verifInt(&quantite);

    // Four units at 2.50 give 10.00. A very large price or quantity can overflow to infinity,
    // which the test below refuses before it reaches the kitty.
    const float prixLigne = prix[article] * static_cast<float>(quantite);
    const int client = trouver_index_client(numClient, numeros, nbClients);
    float cagnotte = 0.0F;
    // ajuster_cagnotte gives its result through the local cagnotte, so the real balance is not
    // touched when it refuses. Without a client the kitty part is skipped and the finite price is
    // enough.
    if (!std::isfinite(prixLigne) ||
        (client != -1 &&
         !ajuster_cagnotte(cagnottes[client], TAUX_CAGNOTTE, prixLigne, &cagnotte))) {
        refuserMontantTropEleve();
        return;
    }
    if (client != -1) {
        cagnottes[client] = cagnotte;
    }
    // Always a new line, even for a reference already in the cart: adding reference 12 twice gives
    // two lines, and saisirLigneDuPanier then finds the first.
    refsPanier[*nbLignes] = ref;
    quantites[*nbLignes] = quantite;
    // Raised before the display below, so that the new line appears in the list and in the
    // summary.
    ++*nbLignes;

    afficher("Contenu du panier : ");
    for (int i = 0; i < *nbLignes; ++i) {
        afficher("%d ", refsPanier[i]);
    }
    afficher("\n");
    // Volume, load and budget do not block an addition: the summary shows the warnings, and the
    // verdict at checkout decides.
    affiche_recap_panier(refsPanier, *nbLignes, refs, poids, volumes, prix, quantites, cagnottes,
                         numClient, numeros, nbClients, volumeMax, chargeMax, budget);
}

void supprimer_article_du_panier(int* refsPanier, int* quantites, int* nbLignes, float* cagnottes,
                                 int numClient, const int* numeros, int nbClients, const int* refs,
                                 const float* prix) {
    // An empty cart has no reference to accept, so the question would never end.
    if (*nbLignes <= 0) {
        signalerPanierVide();
        return;
    }
    int ref = 0;
    afficher("Entrez la référence de l'article à supprimer : ");
    (void)saisirLigneDuPanier(refsPanier, *nbLignes, &ref);
    // Cart and kitty are handed over together, because the line to remove was credited to the
    // kitty when it was added.
    supprimer_article(refsPanier, quantites, nbLignes, ref, numClient, numeros, nbClients, refs,
                      prix, cagnottes);
    afficher("\033[32mArticle supprimé du panier avec succès.\033[0m\n");
}

// Adjusts the kitty by the price difference instead of recomputing it, and stores the quantity
// last, once no refusal is possible.
void modifier_quantite_article_panier(const int* refsPanier, int* quantites, const int* nbLignes,
                                      float* cagnottes, int numClient, const float* prix,
                                      const int* refs, int nbClients, const int* numeros) {
    if (*nbLignes <= 0) {
        signalerPanierVide();
        return;
    }
    int ref = 0;
    afficher("%s", INVITE_REFERENCE);
    const int ligne = saisirLigneDuPanier(refsPanier, *nbLignes, &ref);
    int quantite = 0;
    afficher("%s", INVITE_QUANTITE);
    verifInt(&quantite);

    // -1 when the article is not found in the catalogue; without a price the quantity is still
    // changed, but the kitty stays as it is.
    const int article = trouver_article_du_panier(ref, refs);
    const int client = trouver_index_client(numClient, numeros, nbClients);
    if (article != -1) {
        const float prixUnitaire = prix[article];
        // Old quantity minus new, so positive when the quantity falls. From 5 to 3 units at 2.00
        // it is 4.00, and the negated rate below takes back the credit on 4.00; from 3 to 5 it is
        // -4.00, and the two minus signs make a credit.
        const float difference =
            (static_cast<float>(quantites[ligne]) - static_cast<float>(quantite)) * prixUnitaire;
        float cagnotte = 0.0F;
        // The whole new line must be finite too, not just the difference: at 3e38 a unit, going
        // from 1 to 2 gives a finite difference of -3e38 but a line price beyond what a float
        // holds.
        if (!std::isfinite(prixUnitaire * static_cast<float>(quantite)) ||
            !std::isfinite(difference) ||
            (client != -1 &&
             !ajuster_cagnotte(cagnottes[client], -TAUX_CAGNOTTE, difference, &cagnotte))) {
            refuserMontantTropEleve();
            return;
        }
        if (client != -1) {
            cagnottes[client] = cagnotte;
        }
    }
    quantites[ligne] = quantite;
    afficher("\033[32mQuantité modifiée avec succès.\033[0m\n");
}

void reinitialiser_panier(int* refsPanier, int* quantites, int* nbLignes, float* cagnottes,
                          int numClient, const int* numeros, int nbClients, const int* refs,
                          const float* prix) {
    // First line first, so that the credits are taken back in cart order.
    while (*nbLignes > 0) {
        // Goes through the single removal rather than just clearing the count, so that the kitty
        // is handled line by line. The loop relies on each call lowering *nbLignes; the reference
        // now at index 0 is read afresh each time.
        supprimer_article(refsPanier, quantites, nbLignes, refsPanier[0], numClient, numeros,
                          nbClients, refs, prix, cagnottes);
    }
    *nbLignes = 0;
    afficher("\033[32mLe panier a été réinitialisé avec succès.\033[0m\n");
}

// Changes nothing: every table comes in as const or by value, so it can be called after any
// action.
void affiche_recap_panier(const int* refsPanier, int nbLignes, const int* refs, const float* poids,
                          const float* volumes, const float* prix, const int* quantites,
                          const float* cagnottes, int numClient, const int* numeros, int nbClients,
                          float volumeMax, float chargeMax, float budget) {
    afficher("Récap :\n");
    afficher("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n");
    for (int ligne = 0; ligne < nbLignes; ++ligne) {
        const int article = trouver_article_du_panier(refsPanier[ligne], refs);
        // A line whose article is not found has no weight, volume or price to show, so it is left
        // out of the table.
        if (article == -1) {
            continue;
        }
        const float quantite = static_cast<float>(quantites[ligne]);
        // Three units of 0.50 kg show 0.50 as the unit weight and 1.50 as the line's weight.
        afficher("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", refsPanier[ligne],
                 quantites[ligne], static_cast<double>(poids[article]),
                 static_cast<double>(volumes[article]), static_cast<double>(prix[article]),
                 static_cast<double>(poids[article] * quantite),
                 static_cast<double>(volumes[article] * quantite),
                 static_cast<double>(prix[article] * quantite));
    }
    // The totals come from bilan_panier, which quitter_application calls with the same arguments,
    // and not from adding up the rows printed above; both screens thus agree.
    const BilanPanier bilan = bilan_panier(refsPanier, nbLignes, refs, poids, volumes, prix,
                                           quantites, volumeMax, chargeMax, budget);
    const int client = trouver_index_client(numClient, numeros, nbClients);
    afficher("Prix total à payer: %.2f euros\n", static_cast<double>(bilan.prixTotal));
    if (client != -1) {
        afficher("Cagnotte totale : %.2f euros\n", static_cast<double>(cagnottes[client]));
    }
    afficher("Volume utilise : %.2f litres\n", static_cast<double>(bilan.volumeTotal));
    afficher("Charge Actuelle: %.2f kg\n", static_cast<double>(bilan.poidsTotal));
    // The heading is printed only when there is a warning to put under it.
    if (bilan.texteAlertes[0] != '\0') {
        afficher("Attention : \n");
        afficher("%s", bilan.texteAlertes);
    }
}

// Shows the totals, gets a verdict, then follows that verdict's entry in ISSUES. On return the
// balance in cagnottes is final and ready to be saved by the caller.
void quitter_application(const int* refsPanier, int nbLignes, const int* refs, const float* poids,
                         const float* volumes, const float* prix, const int* quantites,
                         float* cagnottes, int numClient, const int* numeros, int nbClients,
                         float budget, const int* etats, float volumeMax, float chargeMax,
                         float cagnotteChargee) {
    const BilanPanier bilan = bilan_panier(refsPanier, nbLignes, refs, poids, volumes, prix,
                                           quantites, volumeMax, chargeMax, budget);
    const int client = trouver_index_client(numClient, numeros, nbClients);

    afficher("Prix total à payer: %.2f euros\n", static_cast<double>(bilan.prixTotal));
    // A budget of 0 prints no budget line.
    if (budget > 0.0F) {
        afficher("Budget : %.2f euros\n", static_cast<double>(budget));
    }
    afficher("Volume utilise : %.2f litres\n", static_cast<double>(bilan.volumeTotal));
    afficher("Charge Actuelle: %.2f kg\n", static_cast<double>(bilan.poidsTotal));

    // An unpaid cart earns nothing: the credits its lines brought to the kitty are taken
    // back, no deduction having been made on these paths.
    const auto nonPaye = [&] {
        afficher("Payement non effectué.\n");
        if (client != -1) {
            // Assigns the loaded balance instead of subtracting each credit, so no float rounding
            // remains. If 5.00 was loaded and the cart brought 1.20, the kitty goes from 6.20 back
            // to 5.00.
            cagnottes[client] = cagnotteChargee;
            afficher("Les crédits de cagnotte de ce panier sont annulés ; la cagnotte revient à "
                     "%.2f euros.\n",
                     static_cast<double>(cagnotteChargee));
        }
    };

    // Without a client, status 0 and an empty kitty stand in, so that neither column is read at
    // index -1.
    const VerdictPaiement verdict = verdict_paiement(
        bilan.poidsTotal, bilan.volumeTotal, bilan.prixTotal, volumeMax, chargeMax, budget,
        client == -1 ? 0 : etats[client], client == -1 ? 0.0F : cagnottes[client]);
    // Dereferenced directly, which holds as long as ISSUES has an entry for the verdict.
    const Issue& issue =
        *std::find_if(std::begin(ISSUES), std::end(ISSUES),
                      [&](const Issue& ligne) { return ligne.verdict == verdict; });
    // Past this point a missing client means a full boot, whose entries show no balance and end as
    // NonPaye, so nothing below indexes a column with -1.
    if (client == -1 && !issue.coffrePlein) {
        afficher("Payement non effectué.\n"); // cannot happen: the set-up found the client
        return;
    }
    afficher("%s", issue.ligne);
    // Any status other than 0 and 1 is treated as active, without the balance line.
    if (issue.soldeAffiche && etats[client] == 0) {
        afficher("Cagnotte totale : %.2f euros\n", static_cast<double>(cagnottes[client]));
    }
    // The cart's warnings come first, then the sentence that concludes from them.
    if (issue.raison != nullptr) {
        afficher("Attention : %s", bilan.texteAlertes);
        afficher("%s", issue.raison);
    }
    // The order of the tests decides whether a question is asked: NonPaye stops at once, Paye
    // skips proposerDeduction, and the two deduction endings call it. The excess, 10 for a total
    // of 60 and a budget of 50, is used only by DeductionExigee.
    if (issue.fin == FinPaiement::NonPaye ||
        (issue.fin != FinPaiement::Paye &&
         !proposerDeduction(issue.fin, bilan.prixTotal - budget, client, numClient, numeros,
                            cagnottes, nbClients))) {
        nonPaye();
        return;
    }
    // The kitty keeps the cart's credits here, less any deduction just made.
    afficher("Payement effectué.\n");
}

// Tells a refusal to the client but not to its caller, as it returns nothing; deduireAuMoins
// therefore compares the balance and the amount itself beforehand.
void deduire_cagnotte(int numClient, float montant, const int* numeros, float* cagnottes,
                      int nbClients) {
    const int client = trouver_index_client(numClient, numeros, nbClients);
    if (client == -1) {
        signaler("\033[31mERREUR : Client non trouvé. Impossible de déduire la "
                 "cagnotte.\033[0m\n ");
        return;
    }
    // An amount equal to the balance is accepted: 10.00 taken from 10.00 leaves 0.00. A larger one
    // is refused, so the deduction cannot bring the balance below zero.
    if (cagnottes[client] < montant) {
        signaler("\033[31mERREUR : Cagnotte insuffisante. Impossible de déduire la "
                 "cagnotte.\033[0m\n ");
        return;
    }
    // Changes the table in memory; the file follows when global_client saves the register.
    cagnottes[client] -= montant;
    afficher("\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n");
    afficher("Il vous reste %.2f euros dans votre cagnotte.\n",
             static_cast<double>(cagnottes[client]));
}
