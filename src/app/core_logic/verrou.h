#pragma once

// The session lock: one session at a time works on donnee/.

inline constexpr const char* DOSSIER_DONNEES = "donnee";

// An exclusive advisory lock (flock) on donnee/ itself, taken without waiting and held for
// the object's lifetime. No lock file is left: a crash releases it.
class VerrouDonnees {
  public:
    VerrouDonnees();
    ~VerrouDonnees();
    VerrouDonnees(const VerrouDonnees&) = delete;
    VerrouDonnees& operator=(const VerrouDonnees&) = delete;

    // 0 when this session holds donnee/, EWOULDBLOCK when another process holds it, else the
    // errno value of the failed open (ENOENT: no donnee/, or a donnee that is no
    // folder) or flock.
    [[nodiscard]] int erreur() const { return erreur_; }

  private:
    int fd_;
    int erreur_ = 0;
};

// An exclusive advisory lock (flock) on the folder dossier, not followed if it is a link,
// taken without waiting and held for the object's lifetime: the one process that holds it
// may change what the folder holds, rename or remove it.
class VerrouDossier {
  public:
    explicit VerrouDossier(const char* dossier);
    ~VerrouDossier();
    VerrouDossier(const VerrouDossier&) = delete;
    VerrouDossier& operator=(const VerrouDossier&) = delete;

    // 0 when this process holds dossier; EWOULDBLOCK when another process holds it, or
    // removed or replaced it before the lock was taken; else the errno value of the failed
    // open (ENOENT: no such folder) or flock.
    [[nodiscard]] int erreur() const { return erreur_; }

  private:
    int fd_;
    int erreur_ = 0;
};
