// Helpers shared by the reference-data tests.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "refdata/ChemComponent.h"

namespace refdata_test {

// A fresh working directory for one test, removed afterwards.
class ScopedTempDir {
  public:
    ScopedTempDir() {
        char pattern[] = "/tmp/refdata-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) path_ = pattern;
        old_ = std::filesystem::current_path();
        if (!path_.empty()) std::filesystem::current_path(path_);
    }
    ~ScopedTempDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    std::filesystem::path old_;
};

struct AtomSpec {
    const char* name;
    const char* element;
};

// A new atom with its hydrogen flag set as the reader sets it.
inline ComponentAtom* NewAtom(const char* name, const char* element) {
    auto* atom = new ComponentAtom();
    atom->SetName(name);
    atom->SetElement(element);
    atom->hydrogen = std::string(element) == "H" || std::string(element) == "D";
    return atom;
}

// Adds atoms and bonds (stored on both atoms, as the reader does).
inline void Fill(ChemComponent& c, const std::vector<AtomSpec>& atoms,
                 const std::vector<std::pair<const char*, const char*>>& bonds,
                 const char* order = "SING") {
    for (const auto& a : atoms) c.AddAtom(NewAtom(a.name, a.element));
    for (const auto& [a, b] : bonds) {
        c.GetAtom(c.FindAtom(a)->GetIndex())->AddBond(b, order);
        c.GetAtom(c.FindAtom(b)->GetIndex())->AddBond(a, order);
    }
}

inline std::vector<std::string> OrderedNames(ChemComponent& c) {
    std::vector<std::string> names;
    for (ComponentAtom* a = c.FirstOrderedAtom(); a != nullptr; a = c.NextOrderedAtom()) names.push_back(a->name);
    return names;
}

}  // namespace refdata_test
