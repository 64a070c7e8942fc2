#pragma once

// What the client-session dialogue tests share: a small catalogue and register, the fixed
// texts of the session, and runners that start interface 2 on them.

#include "support/cas.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace client {

// Three articles: 10 (4 kg, 2 l, 2.50 €), 20 (1 kg, 5 l, 10 €), 30 (0.5 kg, 0.25 l, 1.25 €).
inline const std::string CATALOGUE = "\t 10\t  4.00\t 2.00\t 2.50\n"
                                     "\t 20\t  1.00\t 5.00\t 10.00\n"
                                     "\t 30\t  0.50\t 0.25\t 1.25\n";
// Client 1 is the one the sessions log in as, unless a test says otherwise.
inline const std::string REGISTRE = "1 5.00 0\n2 8.00 1\n3 0.00 0\n";

// Interface choice 2, up to the first question of the set-up.
inline const std::string DEBUT = "Choix de l'interface: \n"
                                 "1. Interface 'responsable': Pour les responsables\n"
                                 "2. Interface 'Client'     : Pour les clients\n"
                                 "Vous choisissez l'interface n°: "
                                 "Vous avez choisi l'interface client.\n";
inline const std::string INVITE_CLIENT = "Veuillez saisir votre numéro de client : ";
inline const std::string QUESTION_BUDGET =
    "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ";
inline const std::string INVITE_BUDGET = "Entrez le budget à ne pas dépasser : ";
inline const std::string INVITES_LIMITES =
    "Veuillez saisir la taille disponible du véhicule (en litres) : "
    "Veuillez saisir la charge maximale autorisée (en kg) : ";
// The set-up's prompts when every answer is accepted at once, without and with a budget.
inline const std::string REGLAGES = INVITE_CLIENT + QUESTION_BUDGET + INVITES_LIMITES;
inline const std::string REGLAGES_BUDGET =
    INVITE_CLIENT + QUESTION_BUDGET + INVITE_BUDGET + INVITES_LIMITES;

// The greeting, the menu and the choice prompt, printed before every choice.
inline const std::string MENU =
    "\n"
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
    "+----------------------------------------------------------------+\n"
    "Vous choisissez: ";

inline const std::string INVITES_AJOUT = "Entrez la référence de l'article : Entrez la quantité : ";
inline const std::string RECAP =
    "Récap :\n"
    "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n";
inline const std::string QUESTION_DEDUCTION =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";
inline const std::string INVITE_MONTANT = "Entrez le montant à déduire de votre cagnotte : ";
inline const std::string AU_REVOIR = "Au revoir !\n";

// Checkout of an empty cart for an active client without budget, answering 0, and goodbye.
inline std::string paiementPanierVide(const std::string& cagnotte) {
    return "Prix total à payer: 0.00 euros\nVolume utilise : 0.00 litres\n"
           "Charge Actuelle: 0.00 kg\nCagnotte totale : " +
           cagnotte + " euros\n" + QUESTION_DEDUCTION + "Payement effectué.\n" + AU_REVOIR;
}

inline const std::string FIN_ENTREE = "\nFin de l'entrée : programme interrompu.\n";

// Runs panier on the given input with the given register and catalogue.
inline Execution session(const std::string& entree, const std::string& registre = REGISTRE,
                         const std::string& catalogue = CATALOGUE) {
    return executer(
        {.fichiers = {{"articles.txt", catalogue}, {"client.txt", registre}}, .entree = entree});
}

// Runs the session twice: on preparation alone, which then stops at end of input, and on
// preparation followed by suite. Checks that the second run begins exactly as the first
// did and returns the second run with only what came after that beginning in sortie and
// erreurs: what suite alone brought about, compared whole by the callers.
inline Execution suiteDe(const std::string& preparation, const std::string& suite,
                         const std::string& registre = REGISTRE,
                         const std::string& catalogue = CATALOGUE) {
    const Execution avant = session(preparation, registre, catalogue);
    Execution apres = session(preparation + suite, registre, catalogue);
    EXPECT_EQ(avant.statut, 1);
    const std::string erreursAvant = avant.erreurs.substr(
        0, avant.erreurs.size() - std::min(avant.erreurs.size(), FIN_ENTREE.size()));
    EXPECT_EQ(avant.erreurs, erreursAvant + FIN_ENTREE);
    EXPECT_EQ(apres.sortie.substr(0, avant.sortie.size()), avant.sortie);
    EXPECT_EQ(apres.erreurs.substr(0, erreursAvant.size()), erreursAvant);
    apres.sortie.erase(0, avant.sortie.size());
    apres.erreurs.erase(0, erreursAvant.size());
    return apres;
}

} // namespace client
