// Standard output and standard error read as one stream, as on a terminal: every message on
// standard error, the system's reasons included, comes after what standard output said before
// it, although standard output into a file is written in blocks.

#include "e2e/resp_commun.h"
#include "e2e/session_client.h"

#include <string>

namespace {

TEST(OrdreDesMessages, UnRefusVientEntreLesInvitesQuiLEntourent) {
    const Execution e = executer(
        {.fichiers = {{"articles.txt", client::CATALOGUE}, {"client.txt", client::REGISTRE}},
         .entree = "2\n9\n1\n0\n100\n100\n9\n0\n",
         .sortie = Lancement::Sortie::Fusionnee});
    EXPECT_EQ(e.sortie,
              client::DEBUT + client::INVITE_CLIENT +
                  "\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m " +
                  client::QUESTION_BUDGET + client::INVITES_LIMITES + client::MENU +
                  client::paiementPanierVide("5.00"));
    EXPECT_EQ(e.statut, 0);
}

TEST(OrdreDesMessages, LaRaisonDuSystemeVientApresLaBienvenue) {
    const Execution e = executer({.fichiers = resp::boutiqueAvec({{"articles.txt", "<absent>"}}),
                                  .entree = resp::CONNEXION + "14\n",
                                  .sortie = Lancement::Sortie::Fusionnee});
    EXPECT_EQ(e.sortie, resp::CHOIX_INTERFACE + resp::INVITE_MDP + resp::BIENVENUE +
                            "fopen: No such file or directory\n" + resp::MENU_CHOIX +
                            resp::AU_REVOIR);
    EXPECT_EQ(e.statut, 0);
}

} // namespace
