// One chain's sequence as a list of short texts: the residue names of its
// SEQRES records, or the PDB residue numbers of its residues as texts.
#pragma once

#include <string>
#include <vector>

struct Sequence {
    std::string chain_id;
    // Record kind most of the names map to (ATOMN, ATOMP, ATOMS or HETAIN);
    // -1 until the sequences are classified.
    int type = -1;
    std::vector<std::string> elements;

    int Count() const { return static_cast<int>(elements.size()); }
    // Element i, or null out of range.
    const char* Element(int i) const {
        return i >= 0 && i < Count() ? elements[static_cast<size_t>(i)].c_str() : nullptr;
    }
    void Append(const char* text) { elements.emplace_back(text != nullptr ? text : ""); }
};
