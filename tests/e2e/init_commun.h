#pragma once

// What the tests of --init share: its texts, the shop it makes, and the folders it starts from.

#include "e2e/resp_commun.h"
#include "support/repertoire.h"

#include <filesystem>
#include <map>
#include <string>

namespace init {

inline const std::string INVITE_NOUVEAU =
    "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES "
    "LETTRES\n\t";
inline const std::string INVITE_CONFIRMATION = "Veuillez entrer à nouveau le mot de passe.\n\t";
inline const std::string INVITE_DECALAGE = "\t Veuillez entrer le nouveau décalage\n";
inline const std::string PRETE = "La boutique est prête dans donnee/ : connectez-vous comme "
                                 "responsable (choix 1) pour ajouter ses clients et ses "
                                 "articles.\n";
inline const std::string DEJA = "\033[31mERREUR : donnee/ contient déjà les fichiers d'une "
                                "boutique ; --init ne remplace rien.\033[0m\n";

// The shop --init makes with the password "patron" and the shift 3.
inline const std::map<std::string, std::string> BOUTIQUE_VIDE = {
    {"articles.txt", ""}, {"client.txt", ""}, {"promotion.txt", ""}, {"mdp.txt", resp::MDP}};

// What donnee/ is before --init.
enum class Depart { Absent, Vide, AutreFichier };

// The other file of Depart::AutreFichier, which --init must leave as it is.
inline const std::map<std::string, std::string> AUTRE_FICHIER = {{"lisez-moi.txt", "notes\n"}};

inline void preparer(const RepertoireTemporaire& dossier, Depart depart) {
    if (depart == Depart::Absent) {
        std::filesystem::remove(dossier.chemin() / "donnee");
    } else if (depart == Depart::AutreFichier) {
        for (const auto& [nom, contenu] : AUTRE_FICHIER) {
            dossier.ecrire(nom, contenu);
        }
    }
}

inline const char* nomDuDepart(Depart depart) {
    return depart == Depart::Absent ? "SansDossier"
           : depart == Depart::Vide ? "DossierVide"
                                    : "AutreFichier";
}

} // namespace init
