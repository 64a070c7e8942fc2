/*
 * Runs the manager's console session, from the password prompt to the final save, along with the
 * dialogue that creates a shop on first use. global_resp loads articles, clients and promotions
 * into three local tables, then loops on the menu and hands their parallel arrays and counts to
 * one dialogue per choice. Changes to these tables build up in memory until choice 14 saves the
 * three together and ends the loop. The password follows its own path: affichNouveauMDP does the
 * asking and passes the words to a callback, which lets the change dialogue and initialiser store
 * them differently. Status values are combined with std::max, so a 1 met along the way is not lost
 * behind a later 0.
 */
#include "interface/interface_resp.h"

#include "console/entree.h"
#include "console/sortie.h"
#include "console/terminal.h"
#include "core_logic/client.h"
#include "core_logic/responsable.h"
#include "core_logic/tables.h"
#include "interface/lectures.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

// The four arrays are parallel: index i describes the same article in each, and nbArticles bounds
// them all. An empty catalogue prints the two heading lines and no row.
void affichArticles(const int* refs, const float* poids, const float* volumes, const float* prix,
                    int nbArticles) {
    afficher("\t Liste des articles\n\n");
    afficher("\t Ref\t Poids\t Volume\t Prix\n");
    for (int i = 0; i < nbArticles; ++i) {
        afficher("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", refs[i], static_cast<double>(poids[i]),
                 static_cast<double>(volumes[i]), static_cast<double>(prix[i]));
    }
}

namespace {

// The password length of the whole system, the login's and the change dialogue's.
constexpr std::size_t LONGUEUR_MDP_MAX = 20;

// The manager's yes/no questions: the rest of a refused line is discarded after the message.
int saisirOuiNonResp() {
    return saisirOuiNon(
        {"\033[31mERREUR : Veuillez entrer un choix valide ! : \033[0m", Canal::Erreurs},
        Vidage::ApresMessage);
}

// The three files of the manager's quit as one save: each is prepared in turn (each failure
// reported by its saver), and only when all three are complete are they put in place.
IssueSauvegarde sauvegarderTables(const TableArticles& articles, const TableClients& clients,
                                  const TablePromotions& promotions) {
    Sauvegarde lot;
    bool prets = sauvegardArticles(articles.refs, articles.poids, articles.volumes, articles.prix,
                                   articles.nbArticles, articles.suite, &lot);
    // The saver stands to the left of && so that it runs even when an earlier one failed. With
    // prets first, a failed article file would short-circuit the call, and a problem with the
    // client file would go unreported.
    prets = sauvegarde_clients(clients.numeros, clients.cagnottes, clients.etats, clients.nbClients,
                               clients.suite, &lot) &&
            prets;
    prets = sauvegardeReduc(promotions.refsArticle, promotions.pourcentages,
                            promotions.nbPromotions, promotions.suite, &lot) &&
            prets;
    // The batch is validated only when the three savers succeeded. Otherwise the result is built
    // by hand as a failure carrying EIO, and valider is not called.
    return prets ? lot.valider() : IssueSauvegarde{IssueSauvegarde::Etat::Echec, EIO};
}

void afficherLigneClient(int numero, float cagnotte, int etat) {
    afficher("\t %d\t\t %.2f\t\t %d\n\n", numero, static_cast<double>(cagnotte), etat);
}

// The client a dialogue works on: -1, said, when none is registered; otherwise asks for a
// number until a registered one is typed, each miss answered with refus, and returns its index.
int choisirClient(const int* numeros, int nbClients, const char* refus) {
    // No number could answer the question: back to the menu instead of asking for ever.
    if (nbClients <= 0) {
        signaler("\033[31mERREUR : Aucun client enregistré.\033[0m\n");
        return -1;
    }
    afficher("Entrez le numéro du client : ");
    int numero = 0;
    // The index returned is the row shared by the client arrays, which callers use directly on
    // balances and states. They must test for -1 before indexing.
    return saisirDansColonne(numeros, nbClients, Recherche::Present, {refus, Canal::Erreurs},
                             &numero);
}

} // namespace

// Returns 0 for a correct password, -1 when decodageMDP reports -1, which is shown as a file that
// could not be opened, and -2 for a refusal. An entry that is too long gets -2 without being
// compared, so it reads on screen like any wrong password.
int affichageConnexion() {
    // The password is read as a whole line, so what an earlier answer left on the current line has
    // to go first; a leftover line end would otherwise count as an empty password.
    viderLigne();
    std::string saisie = saisirSecret("Entrer le mot de passe responsable : ", FormeSecret::Ligne);
    // A longer line, or one holding a NUL byte (whose tail the comparison would not see),
    // can never be the stored password.
    const int resultat = saisie.size() <= LONGUEUR_MDP_MAX && saisie.find('\0') == std::string::npos
                             ? decodageMDP(saisie.data())
                             : -2;
    // The verdict is already held in resultat, so the typed text can be erased here, before any of
    // the branches below returns.
    effacerSecret(saisie.data(), saisie.size());

    if (resultat == 0) {
        afficher("+--------------------------------------------+\n");
        afficher("|| Mot de passe correct, bienvenue patron ! ||\n");
        afficher("+--------------------------------------------+\n");
        return 0;
    }
    if (resultat == -1) {
        afficher("\t Problème ouverture fichier !\n");
        return -1;
    }
    afficher("+--------------------------------------------------+\n");
    afficher("|| \tMot de passe incorrect, Au revoir ! \t||\n");
    afficher("+--------------------------------------------------+\n");
    return -2;
}

// Choice 14 is the only way out of the loop. Dialogues that add or remove rows receive a pointer
// to the count, while those that only show or alter a row receive its value. The returned status
// combines the password changes with the final save.
int global_resp() {
    TableArticles articles{};
    TableClients clients{};
    TablePromotions promotions{};
    chargerCatalogue(&articles);
    chargerRegistre(&clients);
    chargerPromotions(&promotions);

    int choix = 0;
    int statutMdp = 0; // 1 once a password change could not be confirmed on disk
    for (;;) {
        menu_resp(&choix);
        switch (choix) {
        case 1:
            affichUnClient(clients.numeros, clients.cagnottes, clients.etats, clients.nbClients);
            break;
        case 2:
            affichClients(clients.numeros, clients.cagnottes, clients.etats, clients.nbClients);
            break;
        case 3:
            ajouterClient(clients.numeros, clients.cagnottes, clients.etats, &clients.nbClients);
            break;
        case 4:
            suppressionClient(clients.numeros, clients.cagnottes, clients.etats,
                              &clients.nbClients);
            break;
        case 5:
            affichModifClient(clients.numeros, clients.etats, clients.nbClients);
            break;
        case 6:
            affichUnArticle(articles.refs, articles.poids, articles.volumes, articles.prix,
                            articles.nbArticles);
            break;
        case 7:
            affichArticles(articles.refs, articles.poids, articles.volumes, articles.prix,
                           articles.nbArticles);
            break;
        case 8:
            (void)ajouterArticle(articles.refs, articles.poids, articles.volumes, articles.prix,
                                 &articles.nbArticles, TAILLE_MAX);
            break;
        case 9:
            supprimerArticle(articles.refs, articles.poids, articles.volumes, articles.prix,
                             &articles.nbArticles);
            break;
        case 10:
            modifierArticle(articles.refs, articles.poids, articles.volumes, articles.prix,
                            articles.nbArticles);
            break;
        case 11:
            // The article prices go in with the promotions because creating a reduction lowers the
            // price in the catalogue itself; the promotion table alone does not carry the effect.
            creerReduc(promotions.refsArticle, promotions.pourcentages, &promotions.nbPromotions,
                       TAILLE_MAX, articles.refs, articles.prix, articles.nbArticles);
            break;
        case 12:
            suppressionReduc(promotions.refsArticle, promotions.pourcentages,
                             &promotions.nbPromotions, articles.refs, articles.prix,
                             articles.nbArticles);
            break;
        case 13:
            // The maximum makes the status sticky: after one change returning 1 and a later one
            // returning 0, max(1, 0) keeps 1 until the session ends.
            statutMdp = std::max(statutMdp, affichModifMDP());
            break;
        case 14: {
            // The lambda captures by reference and builds a new batch on each call, so a repeated
            // attempt prepares the three files again from the current tables instead of reusing a
            // partly filled batch.
            const IssueSauvegarde issue = sauvegarderAvecReprise(
                [&] { return sauvegarderTables(articles, clients, promotions); });
            // The three confirmations depend on one outcome because the files are saved as one
            // batch. The goodbye and the return below run in either case; a save that was not kept
            // shows only in its own messages and in the status.
            if (issue.tenue()) {
                afficher("Sauvegarde des articles effectuée.\n");
                afficher("Sauvegarde des clients effectuée.\n");
                afficher("Sauvegarde des réductions effectuée.\n");
                signalerMiseSurDisque(issue);
            }
            afficher("Au revoir !\n");
            // Only a save done and on disk ends the session with status 0.
            return std::max(statutMdp, issue.statut());
        }
        default: // 0, the only other choice menu_resp lets through
            afficher("Veuillez entrer un choix valide ! \n");
            break;
        }
    }
}

// Accepts 0 to 14 and asks again for anything else, so *choix is in that range on return. For
// example, 15 is refused here, whereas 0 gets through and is answered by the default case of
// global_resp. A new menu entry needs this upper bound, the printed menu and the switch changed
// together.
void menu_resp(int* choix) {
    affiche_resp();
    afficher("Vous choisissez: ");
    *choix = demander<int>({.refus = {"Veuillez entrer un choix valide : ", Canal::Sortie},
                            .vidage = Vidage::AvantMessage,
                            .menu = affiche_resp},
                           saisirEntier, [](int lu) { return lu >= 0 && lu <= 14; });
}

// The adjacent literals form one string, printed in a single call. It is passed as the format, so
// a percent sign added to the menu text would have to be doubled.
void affiche_resp() {
    afficher("\n"
             "+-------------+\n"
             "|| Bonjour ! ||\n"
             "+-------------+\n"
             "\n"
             "+----------------------------------------------------------------+\n"
             "|| Que voulez-vous faire ?\t\t\t\t\t||\n"
             "|| \t\t - Clients -\t\t\t\t\t||\n"
             "||\t\t\t\t\t\t\t\t||\n"
             "||\t1 : Afficher un client\t\t\t\t\t||\n"
             "||\t2 : Afficher les clients\t\t\t\t||\n"
             "||\t3 : Ajouter un client\t\t\t\t\t||\n"
             "||\t4 : Supprimer un client\t\t\t\t\t||\n"
             "||\t5 : Modifier le statut du client\t\t\t||\n"
             "||\t\t\t\t\t\t\t\t||\n"
             "|| \t\t - Articles -\t\t\t\t\t||\n"
             "||\t\t\t\t\t\t\t\t||\n"
             "||\t6 : Afficher un article\t\t\t\t\t||\n"
             "||\t7 : Afficher les articles\t\t\t\t||\n"
             "||\t8 : Ajouter un article\t\t\t\t\t||\n"
             "||\t9 : Supprimer un article\t\t\t\t||\n"
             "||\t10 : Modifier un article\t\t\t\t||\n"
             "||\t\t\t\t\t\t\t\t||\n"
             "|| \t\t - Réductions -\t\t\t\t\t||\n"
             "||\t\t\t\t\t\t\t\t||\n"
             "||\t11 : Ajouter réduction\t\t\t\t\t||\n"
             "||\t12 : Supprimer réduction\t\t\t\t||\n"
             "||\t\t\t\t\t\t\t\t||\n"
             "|| \t\t - Autres -\t\t\t\t\t||\n"
             "||\t\t\t\t\t\t\t\t||\n"
             "||\t13 : Modifier le mot de passe\t\t\t\t||\n"
             "||\t14 : Quittez.\t\t\t\t\t\t||\n"
             "+----------------------------------------------------------------+\n");
}

// Asks once: an unknown number ends the dialogue and leads back to the menu. That is why no test
// for an empty registry is needed here, unlike in choisirClient, which repeats its question until
// a number matches.
void affichUnClient(const int* numeros, const float* cagnottes, const int* etats, int nbClients) {
    afficher("Veuillez entrer le numéro du client à rechercher : ");
    int numero = 0;
    verifInt(&numero);
    const int i = trouver_index_client(numero, numeros, nbClients);
    if (i == -1) {
        afficher("\t Client introuvable\n");
        return;
    }
    afficher("\t NumClient\t Cagnotte\t Etat\n");
    afficherLigneClient(numeros[i], cagnottes[i], etats[i]);
}

void affichClients(const int* numeros, const float* cagnottes, const int* etats, int nbClients) {
    afficher("\t Liste des clients\n");
    afficher("\t NumClient\t Cagnotte\t Etat\n");
    for (int i = 0; i < nbClients; ++i) {
        afficherLigneClient(numeros[i], cagnottes[i], etats[i]);
    }
    afficher("\t Fin de la liste !\n");
}

// Only obtains a number that no registered client has, repeating the question on a duplicate. The
// row returned by the search is dropped since a new number has none, and adding the client is left
// to the caller.
void affichAjoutClient(const int* numeros, int nbClients, int* numero) {
    afficher("Veuillez entrer le numéro du nouveau client : ");
    (void)saisirDansColonne(
        numeros, nbClients, Recherche::Absent,
        {"\033[31mERREUR : Client déjà existant. Veuillez entrer un numéro valide :\033[0m ",
         Canal::Erreurs},
        numero);
}

// Works on the row index from choisirClient. Both the empty registry and the answer 0 return
// before anything is modified.
void suppressionClient(int* numeros, float* cagnottes, int* etats, int* nbClients) {
    const int i = choisirClient(numeros, *nbClients,
                                "\033[31mERREUR : Client %d non trouvé. Veuillez entrer un numéro "
                                "valide :\033[0m ");
    if (i == -1) {
        return;
    }
    afficher("Êtes-vous sur de vouloir supprimer ce client ? ( Oui = 1 / Non = 0 ) : ");
    if (saisirOuiNonResp() == 0) {
        afficher("\t Le client %d n'a pas été supprimé.\n", numeros[i]);
        return;
    }
    // The message comes before the removal because it reads numeros[i]; once the row is gone,
    // index i no longer stands for this client.
    afficher("\033[32mLe client %d a été supprimé avec succès.\033[0m\n", numeros[i]);
    // The three arrays are handed over together so that they stay aligned, with the count from
    // before the removal. The count drops only afterwards; lowering it first would describe a
    // table one row too short.
    retirerLigne(i, *nbClients, numeros, cagnottes, etats);
    --*nbClients;
}

// Toggles the state of one client. Any non-zero state counts as suspended, and the values written
// are only 0 or 1: a stored 0 becomes 1, and a stored 1 or 2 becomes 0.
void affichModifClient(const int* numeros, int* etats, int nbClients) {
    const int i = choisirClient(
        numeros, nbClients,
        "\033[31mERREUR : Client non trouvé. Veuillez entrer un numéro valide :\033[0m ");
    if (i == -1) {
        return;
    }
    // Kept in a variable because the closing message is chosen after etats[i] has been
    // overwritten; testing the array again at that point would give the opposite answer.
    const bool suspendu = etats[i] != 0;
    if (suspendu) {
        afficher("La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ? ( "
                 "Oui = 1 / Non = 0 ) : ",
                 numeros[i]);
    } else {
        afficher("La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ? ( Oui = "
                 "1 / Non = 0 ) : ");
    }
    if (saisirOuiNonResp() == 0) {
        afficher("La cagnotte n'a pas été changé. Au revoir ! \n");
        return;
    }
    etats[i] = suspendu ? 0 : 1;
    afficher("%s", suspendu ? "La cagnotte n'est plus suspendu\n"
                            : "La cagnotte est maintenant suspendu\n");
}

void affichUnArticle(const int* refs, const float* poids, const float* volumes, const float* prix,
                     int nbArticles) {
    afficher("Entrez la référence de l'article à rechercher : ");
    int ref = 0;
    verifInt(&ref);
    const int i = trouver_index_article(ref, refs, nbArticles);
    if (i == -1) {
        afficher("\t Article introuvable\n");
        return;
    }
    afficher("\t Ref\t Poids\t Volume\t Prix\n");
    afficher("\t %d\t %.2f\t %.2f\t  %.2f\n\n", refs[i], static_cast<double>(poids[i]),
             static_cast<double>(volumes[i]), static_cast<double>(prix[i]));
}

// Collects the values through the output pointers and leaves the catalogue arrays untouched. Only
// the reference is compared with the existing rows, so that it stays unique; refs and nbArticles
// serve that check alone.
void affichAjoutArticle(int* ref, float* poids, float* volume, float* prix, const int* refs,
                        int nbArticles) {
    afficher("Entrez la ref du nouveau produit : ");
    (void)saisirDansColonne(refs, nbArticles, Recherche::Absent,
                            {"\033[31mERREUR : Article déjà présent. Veuillez entrer une "
                             "référence valide :\033[0m ",
                             Canal::Erreurs},
                            ref);
    afficher("Entrez le poids du nouveau produit : ");
    verifFloat(poids);
    afficher("Entrez le volume du nouveau produit : ");
    verifFloat(volume);
    afficher("Entrez le prix du nouveau produit : ");
    verifFloat(prix);
}

void affichSupprimerArticle(int* ref) {
    afficher("Entrez la référence de l'article que vous voulez supprimer : ");
    verifInt(ref);
}

// No catalogue is passed in, so the reference is not looked up here: all four values are asked for
// even if it matches no article, and finding the row is the caller's task.
void affichModifierArticle(int* ref, float* poids, float* volume, float* prix) {
    afficher("\t Quelle est la référence de l'article que vous voulez modifier ?\n");
    verifInt(ref);
    afficher("\t Quel est le nouveau poids à entrer ?\n");
    verifFloat(poids);
    afficher("\t Quel est le nouveau volume à entrer ?\n");
    verifFloat(volume);
    afficher("\t Quel est le nouveau prix à entrer ?\n");
    verifFloat(prix);
}

// Appends one promotion and lowers the article's price in place. With a price of 50 and 20 typed,
// the factor is 1 - 0.2 = 0.8, the price becomes 40 and the entry stores 20. The factor applies to
// the current price, so reductions on the same article compound: 100 becomes 80 after 20 percent,
// then 72 after a further 10 percent, with two entries recorded.
void creerReduc(int* refsArticle, int* pourcentages, int* nbPromotions, int capacite,
                const int* refs, float* prix, int nbArticles) {
    // Tested before any question, since the new entry is written at index *nbPromotions, which
    // must be below capacite.
    if (*nbPromotions >= capacite) {
        signaler("\033[31mERREUR : Tableau pleins !\n \033[0m");
        return;
    }
    // No reference could answer the question: back to the menu instead of asking for ever.
    if (nbArticles <= 0) {
        signaler("\033[31mERREUR : Aucun article dans le catalogue.\033[0m\n");
        return;
    }
    afficher("A quel article voulez-vous ajouter une promotion : ");
    int ref = 0;
    // Yields two results: the returned row locates the price to change, while ref receives the
    // typed reference, which is what the promotion entry stores.
    const int article = saisirDansColonne(
        refs, nbArticles, Recherche::Present,
        {"\033[31mERREUR : Entrez une référence existante ! : \033[0m", Canal::Sortie}, &ref);

    afficher("Entrez le pourcentage pourcentage : ");
    // Both bounds are accepted. The range keeps the price factor between 0 and 1, so a reduction
    // cannot raise a price or make it negative, and it keeps the later conversion to int well
    // defined.
    const float pourcentage = demander<float>(
        {{"\033[31mERREUR : Entrez un nombre correcte ! : \033[0m", Canal::Sortie},
         Vidage::ApresMessage},
        saisirReel, [](float lu) { return !std::isnan(lu) && lu >= 0.0F && lu <= 100.0F; });
    // In single precision, on the percentage as typed; the entry keeps its whole part.
    prix[article] *= 1.0F - pourcentage / 100.0F;
    refsArticle[*nbPromotions] = ref;
    pourcentages[*nbPromotions] = static_cast<int>(pourcentage);
    afficher("\n\t\033[32mModification réussi !\033[0m\n\n");
    // The count is raised last because it served as the write index for both promotion arrays just
    // above.
    ++*nbPromotions;
}

// Gives back the reference as the return value and its promotion row through *index; taking the
// row out is left to the caller. nbPromotions must be above 0, because with no promotion no
// reference could satisfy the question.
int affichSuprReduc(const int* refsArticle, int nbPromotions, int* index) {
    afficher("Entrez la référence de l'article auquel il faut supprimer la réduction : ");
    int ref = 0;
    *index = saisirDansColonne(
        refsArticle, nbPromotions, Recherche::Present,
        {"\033[31mERREUR : Entrez une référence qui a une réduction ! : \033[0m", Canal::Sortie},
        &ref);
    afficher("\n\t\033[32mSuppression réussi !\033[0m\n");
    return ref;
}

// Returns 1 only for a new password that was kept but not confirmed on disk. Declining, an entry
// refused by the dialogue and a save that was not kept all return 0, so they do not weigh on the
// session status.
int affichModifMDP() {
    afficher("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n");
    afficher("\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et "
             "sinon entrez 1\n");
    // The answers are reversed compared with the other yes/no questions here: 0 goes on with the
    // change and 1 leaves.
    if (saisirOuiNon(
            {"\033[31mERREUR : /!/ Entrez une valeur valide : /!/ \033[0m", Canal::Erreurs},
            Vidage::ApresMessage) == 1) {
        afficher("\t Vous quittez le menu de modification du mot de passe.\n");
        return 0;
    }
    IssueSauvegarde issue{};
    // affichNouveauMDP reports only 0 or -1, so the detailed save outcome comes back through
    // issue, captured by reference. If the dialogue stops before calling the lambda, issue keeps
    // its initial value.
    if (affichNouveauMDP([&issue](char* nouveau, const char* confirmation, int decalage) {
            return verifModifMDP(nouveau, confirmation, decalage, &issue);
        }) == 0) {
        afficher("\t\033[32mMot de passe modifié avec succès!\033[0m\n");
    }
    return issue.tenue() ? issue.statut() : 0;
}

// Reads the password, its confirmation and the shift, then lets enregistrer decide whether to
// accept and store them. Whether the two words match is not tested here; the callback has to do
// it. Whatever non-zero value the callback gives, the caller receives -1.
int affichNouveauMDP(const EnregistrementMDP& enregistrer) {
    // Words are read whole, whatever their length, so no buffer can overrun; "%s" cannot
    // fail short of the end of input, which ends the program.
    std::string nouveau = saisirSecret("Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 "
                                       "CARACTERES ET SEULEMENT DES LETTRES\n\t",
                                       FormeSecret::Mot);
    // size() counts bytes, so in UTF-8 an accented letter uses more than one of the 20. The
    // refusal comes before the confirmation is asked, when this word is the only secret to erase.
    if (nouveau.size() > LONGUEUR_MDP_MAX) {
        effacerSecret(nouveau.data(), nouveau.size());
        afficher("\t /!/ Mot de passe trop long /!/ \n");
        return -1;
    }
    std::string confirmation =
        saisirSecret("Veuillez entrer à nouveau le mot de passe.\n\t", FormeSecret::Mot);

    afficher("\t Veuillez entrer le nouveau décalage\n");
    const int decalage = demander<int>(
        {{"\t Veuillez entrer un nombre valide : ", Canal::Sortie}, Vidage::ApresMessage},
        saisirEntier, [](int lu) { return lu >= 0; });

    // A word holding a NUL byte could be neither stored whole nor typed at the login.
    const bool sansNul =
        nouveau.find('\0') == std::string::npos && confirmation.find('\0') == std::string::npos;
    // The callback receives C strings, which end at the first NUL: a word made of ab, a NUL and cd
    // would be taken for ab. Such a word therefore skips the callback and counts as a failure.
    const int resultat = sansNul ? enregistrer(nouveau.data(), confirmation.c_str(), decalage) : -1;
    // Both words are erased on success and failure alike, using the lengths held by the strings,
    // so the whole text is covered even if the callback altered the characters.
    effacerSecret(nouveau.data(), nouveau.size());
    effacerSecret(confirmation.data(), confirmation.size());
    if (resultat != 0) {
        afficher("\t/!/ Erreur lors du changement de mot de passe. /!/\n");
    }
    return resultat == 0 ? 0 : -1;
}

// Creates the shop with its first manager password. Returns 0 only if both the opening step and
// the creation have status 0. An existing shop gives 1 before any question is asked, so its
// password cannot be replaced this way.
int initialiser() {
    // Declared at function level because the same object is filled by ouvrirDonnees and used again
    // by creerBoutique inside the lambda; it has to outlive the whole dialogue.
    Verrous verrous;
    // Locks and recovers an existing donnee/ (nothing to do without one); a recovery not
    // confirmed on disk (told) leaves the status 1 whatever follows.
    const IssueSauvegarde depart = ouvrirDonnees(&verrous, false);
    if (!depart.tenue() || boutiqueExistante()) {
        return 1;
    }
    // Starts as a failure so that it never reads as a kept save when the dialogue ends early or
    // the passwords differ, cases in which creerBoutique is not reached.
    IssueSauvegarde issue{IssueSauvegarde::Etat::Echec, 0};
    const int resultat =
        affichNouveauMDP([&](char* nouveau, const char* confirmation, int decalage) {
            // Compared before the text is built, so a mismatch creates nothing; -1 makes
            // affichNouveauMDP print its error message and initialiser return 1.
            if (!memesMotsDePasse(nouveau, confirmation)) {
                return -1;
            }
            std::string texte = texteMotDePasse(nouveau, decalage);
            issue = creerBoutique(&verrous, texte);
            // The text is derived from the password, so it is erased as soon as creerBoutique has
            // returned, whatever the outcome.
            effacerSecret(texte.data(), texte.size());
            return issue.tenue() ? 0 : -1;
        });
    if (resultat != 0) {
        return 1;
    }
    // A save held by the journal is the next start's to finish: the shop is not ready yet.
    if (issue.etat != IssueSauvegarde::Etat::Differee) {
        afficher("La boutique est prête dans donnee/ : connectez-vous comme responsable (choix 1) "
                 "pour ajouter ses clients et ses articles.\n");
    }
    signalerMiseSurDisque(issue);
    // The higher status wins: an opening status of 1 followed by a creation status of 0 still
    // returns 1.
    return std::max(depart.statut(), issue.statut());
}
