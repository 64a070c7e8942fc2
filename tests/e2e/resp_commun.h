#pragma once

// What the manager-session dialogue tests share: a small shop, the login that opens it, the
// menu text and the closing lines, and the assembly of a whole expected transcript.

#include "support/cas.h"
#include "support/lanceur.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>

namespace resp {

// Password "patron" stored with a shift of 3.
inline const std::string MDP = "sdwurq 3";
inline const std::string ARTICLES = "\t 101\t  1.50\t 1.50\t 0.90\n"
                                    "\t 102\t  6.00\t 6.00\t 2.40\n"
                                    "\t 104\t  2.00\t 3.00\t 8.00\n";
inline const std::string CLIENTS = "1 12.50 0\n"
                                   "2 3.00 1\n"
                                   "7 0.00 2\n";
inline const std::string PROMOTIONS = "102\t20\n";

inline std::map<std::string, std::string> boutique() {
    return {{"articles.txt", ARTICLES},
            {"client.txt", CLIENTS},
            {"promotion.txt", PROMOTIONS},
            {"mdp.txt", MDP}};
}

// The shop with some files replaced (or, with the text "<absent>", removed).
inline std::map<std::string, std::string>
boutiqueAvec(const std::map<std::string, std::string>& changements) {
    std::map<std::string, std::string> fichiers = boutique();
    for (const auto& [nom, contenu] : changements) {
        if (contenu == "<absent>") {
            fichiers.erase(nom);
        } else {
            fichiers[nom] = contenu;
        }
    }
    return fichiers;
}

inline const std::string CONNEXION = "1\npatron\n";

inline const std::string CHOIX_INTERFACE = "Choix de l'interface: \n"
                                           "1. Interface 'responsable': Pour les responsables\n"
                                           "2. Interface 'Client'     : Pour les clients\n"
                                           "Vous choisissez l'interface n°: "
                                           "Vous avez choisi l'interface responsable.\n";
inline const std::string INVITE_MDP = "Entrer le mot de passe responsable : ";
inline const std::string BIENVENUE = "+--------------------------------------------+\n"
                                     "|| Mot de passe correct, bienvenue patron ! ||\n"
                                     "+--------------------------------------------+\n";
inline const std::string REFUS_MDP = "+--------------------------------------------------+\n"
                                     "|| \tMot de passe incorrect, Au revoir ! \t||\n"
                                     "+--------------------------------------------------+\n";
inline const std::string FIN_ENTREE = "\nFin de l'entrée : programme interrompu.\n";

inline std::string texteMenu() {
    const std::string tiret64(64, '-');
    const std::string espace = "||\t\t\t\t\t\t\t\t||\n";
    std::string menu = "\n+-------------+\n|| Bonjour ! ||\n+-------------+\n\n";
    menu += "+" + tiret64 + "+\n";
    menu += "|| Que voulez-vous faire ?\t\t\t\t\t||\n";
    const std::initializer_list<std::initializer_list<const char*>> groupes = {
        {"|| \t\t - Clients -\t\t\t\t\t||\n", "||\t1 : Afficher un client\t\t\t\t\t||\n",
         "||\t2 : Afficher les clients\t\t\t\t||\n", "||\t3 : Ajouter un client\t\t\t\t\t||\n",
         "||\t4 : Supprimer un client\t\t\t\t\t||\n",
         "||\t5 : Modifier le statut du client\t\t\t||\n"},
        {"|| \t\t - Articles -\t\t\t\t\t||\n", "||\t6 : Afficher un article\t\t\t\t\t||\n",
         "||\t7 : Afficher les articles\t\t\t\t||\n", "||\t8 : Ajouter un article\t\t\t\t\t||\n",
         "||\t9 : Supprimer un article\t\t\t\t||\n", "||\t10 : Modifier un article\t\t\t\t||\n"},
        {"|| \t\t - Réductions -\t\t\t\t\t||\n", "||\t11 : Ajouter réduction\t\t\t\t\t||\n",
         "||\t12 : Supprimer réduction\t\t\t\t||\n"},
        {"|| \t\t - Autres -\t\t\t\t\t||\n", "||\t13 : Modifier le mot de passe\t\t\t\t||\n",
         "||\t14 : Quittez.\t\t\t\t\t\t||\n"},
    };
    bool premier = true;
    for (const auto& groupe : groupes) {
        if (!premier) {
            menu += espace;
        }
        premier = false;
        const auto* ligne = groupe.begin();
        menu += *ligne++; // the title, then the spacer, then the entries
        menu += espace;
        for (; ligne != groupe.end(); ++ligne) {
            menu += *ligne;
        }
    }
    menu += "+" + tiret64 + "+\n";
    return menu;
}

inline const std::string MENU = texteMenu();
inline const std::string MENU_CHOIX = MENU + "Vous choisissez: ";
inline const std::string MENU_REFUS = MENU + "Veuillez entrer un choix valide : ";
inline const std::string AU_REVOIR = "Sauvegarde des articles effectuée.\n"
                                     "Sauvegarde des clients effectuée.\n"
                                     "Sauvegarde des réductions effectuée.\n"
                                     "Au revoir !\n";

// Standard output of a session whose menu choices print the given dialogues, in order,
// ended by choice 14.
inline std::string session(std::initializer_list<std::string> dialogues) {
    std::string sortie = CHOIX_INTERFACE + BIENVENUE;
    for (const std::string& dialogue : dialogues) {
        sortie += MENU_CHOIX + dialogue;
    }
    return sortie + MENU_CHOIX + AU_REVOIR;
}

// Messages of the console readers.
inline const std::string ERREUR_ENTIER =
    "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ";
inline const std::string ERREUR_REEL =
    "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ";

// One scripted session after the login: its menu answers (choice 14 is added), the standard
// output of the dialogues between the login and the closing lines, what goes to standard
// error after the password prompt, and the data files before and after.
struct CasSession {
    const char* nom = "";
    std::string reponses{};
    std::string sortie{}; // built with session()
    std::string erreurs{};
    std::map<std::string, std::string> avant = boutique();
    std::map<std::string, std::string> apres = boutique();
};

// Shown by GoogleTest for a failing case.
inline void PrintTo(const CasSession& cas, std::ostream* flux) {
    *flux << cas.nom;
}

inline void verifierSession(const CasSession& cas) {
    const Execution e =
        executer({.fichiers = cas.avant, .entree = CONNEXION + cas.reponses + "14\n"});
    EXPECT_EQ(e.sortie, cas.sortie);
    EXPECT_EQ(e.erreurs, INVITE_MDP + cas.erreurs);
    EXPECT_EQ(e.statut, 0);
    EXPECT_EQ(e.fichiers, cas.apres);
}

} // namespace resp
