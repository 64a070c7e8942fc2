#pragma once

#include <filesystem>
#include <map>
#include <string>

// A scratch working directory with an empty donnee/ folder, removed with its contents when
// the object goes out of scope.
class RepertoireTemporaire {
  public:
    RepertoireTemporaire();
    ~RepertoireTemporaire();
    RepertoireTemporaire(const RepertoireTemporaire&) = delete;
    RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;

    [[nodiscard]] const std::filesystem::path& chemin() const { return chemin_; }

    // Writes donnee/<nom> with exactly contenu.
    void ecrire(const std::string& nom, const std::string& contenu) const;

    // Every regular file of donnee/ by name, with its exact contents (none without donnee/).
    [[nodiscard]] std::map<std::string, std::string> donnees() const;

  private:
    std::filesystem::path chemin_;
};

// Contents of a file, or "<absent>" when it cannot be read.
[[nodiscard]] std::string contenuFichier(const std::filesystem::path& chemin);

// Runs in a scratch working directory for its lifetime, for code that uses the relative
// data paths; the previous working directory comes back afterwards.
class DansRepertoireTemporaire : public RepertoireTemporaire {
  public:
    DansRepertoireTemporaire();
    ~DansRepertoireTemporaire();
    DansRepertoireTemporaire(const DansRepertoireTemporaire&) = delete;
    DansRepertoireTemporaire& operator=(const DansRepertoireTemporaire&) = delete;

  private:
    std::filesystem::path precedent_;
};
