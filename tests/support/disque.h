#pragma once

// A system-call trace (strace -y) read back, and what a file system keeps of it across a
// power cut: file contents only once synced, a folder's entries only once that folder is
// synced; whatever was not may be lost, change by change.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// One successful call of a trace made with strace -y: the paths it names, absolute.
struct Appel {
    std::string nom;
    std::vector<std::filesystem::path> chemins; // its quoted arguments
    std::filesystem::path descripteur;          // the file of its first argument, a descriptor
    std::filesystem::path ouvert;               // the file of the descriptor it returned
    bool creation = false;                      // an openat with O_CREAT
    std::string ligne;                          // the whole line
};

// The successful calls of the trace, their relative paths taken from dossier.
[[nodiscard]] std::vector<Appel> lireTrace(const std::filesystem::path& trace,
                                           const std::filesystem::path& dossier);

// The bytes of a string argument as strace quotes it, C escapes undone.
[[nodiscard]] std::string octetsDe(const std::string& cite);

// What a folder holds after a power cut: each entry by its path from the working directory,
// a folder's ending in "/" (its text empty).
using EtatDisque = std::map<std::string, std::string>;

// The working directory of a traced run, followed call by call (openat, write, fsync,
// mkdir, rename, unlink, rmdir), entries kept by folder so that a folder renamed takes its
// files along.
class Disque {
  public:
    // The working directory racine (absolute, links resolved) as it was before the run, all
    // on disk: initial as EtatDisque gives it.
    Disque(std::filesystem::path racine, const EtatDisque& initial);

    // Follows one call of the trace.
    void suivre(const Appel& appel);

    // Every state a power cut at this instant may leave: the changes on disk and any choice
    // of the pending ones.
    [[nodiscard]] std::set<EtatDisque> etatsPossibles() const;

  private:
    using Entree = std::pair<int, std::string>; // a folder's inode, a name in it
    using Noms = std::map<Entree, int>;         // what each entry names
    struct Inode {
        bool dossier;
        std::string durable;
        std::string actuel;
    };
    // One change of a folder's entries: entree made to name inode (-1: removed), after
    // source (when a rename) was removed; pending until the folder is synced.
    struct Changement {
        Entree source;
        Entree cible;
        int inode;
        bool enAttente = true;
    };

    int nouvelInode(bool dossier, const std::string& contenu);
    // The calls suivre follows: a file opened to be written (made when it is new, emptied
    // with O_TRUNC), a write, a sync of a file (its text durable) or of a folder (its changes).
    void ouvrir(const Appel& appel);
    void ecrire(const Appel& appel);
    void synchroniser(const Appel& appel);
    // The entry of chemin in noms_ (its folder resolved from the root), {-1, ""} when outside
    // racine or its folder is unknown.
    [[nodiscard]] Entree entreeDe(const std::filesystem::path& chemin) const;
    [[nodiscard]] int inodeDe(const std::filesystem::path& chemin) const;
    void changer(const Changement& changement);
    static void appliquer(const Changement& changement, Noms* noms);
    // The entries below folder dossier of noms into *etat, prefixed by prefixe.
    void decrire(const Noms& noms, int dossier, const std::string& prefixe, EtatDisque* etat) const;

    std::filesystem::path racine_;
    std::vector<Inode> inodes_; // inode 0 is racine
    Noms initiaux_;             // before the run
    Noms noms_;                 // now, every change applied
    std::vector<Changement> changements_;
};

// Makes dossier (a working directory) hold etat in place of what it holds, the launcher's own
// files aside.
void recreer(const std::filesystem::path& dossier, const EtatDisque& etat);

// The state of a working directory whose donnee/ holds fichiers (by name).
[[nodiscard]] EtatDisque dansDonnee(const std::map<std::string, std::string>& fichiers);
