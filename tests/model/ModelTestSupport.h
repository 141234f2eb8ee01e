// Shared pieces of the model tests: the filter library loaded once from the
// test data root, and residues built from PDB coordinate lines the way the
// text reader builds them (through Residue::AddAtomFromRecord).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/Model.h"
#include "model/Residue.h"

namespace model_test {

// True when the filter library of the test data root is loaded.
bool FilterLibraryLoaded();

// A residue to hand to Model::AddResidue, with the new-chain flag that a TER
// line before it sets.
struct ReadResidue {
    std::unique_ptr<Residue> residue;
    int new_chain = 0;
};

// The residues of the ATOM, HETATM, ANISOU, SIGATM and SIGUIJ lines of a PDB
// text, one per residue key (chain, number, name, insertion code) in file
// order. A TER line sets the next residue's new-chain flag. The label,
// PDB-file and original-author numberings are all the line's own. The
// report collects what the residues report.
std::vector<ReadResidue> ParsePdbResidues(const std::string& text, std::string& report);
std::vector<ReadResidue> ParsePdbResidues(const std::string& text);
// The same from a file under tests/data.
std::vector<ReadResidue> ReadPdbResidues(const std::string& data_file);
std::string ReadDataFile(const std::string& data_file);

// Every residue through Model::AddResidue, then Model::Finish without SEQRES.
void BuildModel(Model& model, std::vector<ReadResidue> residues, std::string& report,
                std::string& unrecognized, bool finish = true);

// An atom with the given names, coordinates and alternate location, its
// label, PDB and original-author numberings alike.
std::unique_ptr<Atom> MakeAtom(const char* atom_name, const char* residue_name, const char* chain,
                               int number, double x, double y, double z, const char* alt = "",
                               const char* element = "");

// Author chain ids of the model's chains in walk order.
std::vector<std::string> WalkChainIds(Model& model);
// Residue names of a chain in walk order.
std::vector<std::string> ResidueNames(const Chain& chain);
// Label atom names of a residue in walk order.
std::vector<std::string> AtomNames(const Residue& residue);

}  // namespace model_test
