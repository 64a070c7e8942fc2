// Start-up: the interface choice and the end of standard input.

#include "support/lanceur.h"

#include <gtest/gtest.h>

namespace {

const std::string entete = "Choix de l'interface: \n"
                           "1. Interface 'responsable': Pour les responsables\n"
                           "2. Interface 'Client'     : Pour les clients\n";
const std::string invite = "Vous choisissez l'interface n°: ";
const std::string refus = "ERREUR : Veuillez entrer un choix valide (1 ou 2) : ";
const std::string finEntree = "\nFin de l'entrée : programme interrompu.\n";

TEST(ChoixInterface, RefuseHorsBornesEtMotsPuisFinitEnFinDEntree) {
    const Execution e = executer({.entree = "3\nx\n0\n99999999999\n-1 2\n"});
    EXPECT_EQ(e.sortie, entete + invite + refus + invite + refus + invite + refus + invite + refus +
                            invite + refus + invite);
    EXPECT_EQ(e.erreurs, finEntree);
    EXPECT_EQ(e.statut, 1);
}

TEST(ChoixInterface, EntreeVideFinitAvecLeStatutUn) {
    const Execution e = executer({.entree = ""});
    EXPECT_EQ(e.sortie, entete + invite);
    EXPECT_EQ(e.erreurs, finEntree);
    EXPECT_EQ(e.statut, 1);
}

// A refused last line without newline is refused as one with it: the prompt comes again,
// then the end of input.
TEST(ChoixInterface, FinDEntreeEnJetantUneLigneRefusee) {
    const Execution e = executer({.entree = "7 sans fin de ligne"});
    EXPECT_EQ(e.sortie, entete + invite + refus + invite);
    EXPECT_EQ(e.erreurs, finEntree);
    EXPECT_EQ(e.statut, 1);
}

} // namespace
