// The result records that a ValidationEntry holds for the checks, the
// structural analysis and the pictures. The entry's own operations build
// the pair keys, base pairs, geometry deviations, torsions and scatter
// points; the other records are filled by the analysis and picture code and
// only held (and freed) by the entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/InternedText.h"
#include "model/Coord.h"

class Atom;

// --- built by the entry's own operations

// Two complementary bases: chain position and residue number of each.
struct PairKey {
    int first_chain = 0;
    int first_number = 0;
    int second_chain = 0;
    int second_number = 0;
};

// One base-pair finding: the two bases and the pair's name.
struct BasePairRecord {
    std::string first_id;   // chain id (the pair search gives an atom name)
    int first_chain = 0;    // chain position in its model
    int first_number = 0;   // residue number (position) in the chain
    std::string second_id;
    int second_chain = 0;
    int second_number = 0;
    std::string symmetry;   // "%d_%d%d%d" of the partner; empty for the identity
    std::string name;       // e.g. "A-T PAIR"
};

// A measured bond, angle or four-atom value against its standard. Bonds use
// two atoms, angles three, four-atom values (torsions) four; the morphology
// plot fills only the label and the value.
// A large entry holds hundreds of thousands of these over a few distinct
// names, so the texts are shared.
struct GeometryDeviation {
    int model_number = 0;
    int residue_number = 0;     // author residue number
    InternedText chain_id;      // author chain id
    InternedText residue_name;  // author residue name
    InternedText ins_code;
    InternedText label;         // class label, e.g. "P-O1P/O2P"; torsion name
    InternedText short_label;   // bond label, e.g. "O1P-P"; torsion text
    double value = 0.0;        // observed
    double standard = 0.0;
    double sigma = 0.0;
    std::array<Atom*, 4> atoms{};  // not owned

    // Records come from shared slabs rather than a heap block each.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;
};
using FourAtomValue = GeometryDeviation;

// Backbone torsions of one residue (phi and psi for proteins).
struct TorsionRecord {
    int model_number = 0;
    std::string chain_id;
    std::string residue_name;
    int residue_number = 0;
    std::string ins_code;
    double first = 0.0;
    double second = 0.0;
};

// One point of a torsion scatter plot.
struct ScatterPoint {
    int residue_number = 0;
    double first = 0.0;
    double second = 0.0;
};

// --- filled by the structural analysis

// One declared link between two atoms (LINK records or struct_conn rows).
struct LinkRecord {
    std::string atom_name1;
    std::string alt_id1;
    int chain_number1 = 0;     // chain number within the first model
    int residue_position1 = 0; // key position within the chain
    std::string atom_name2;
    std::string alt_id2;
    int chain_number2 = 0;
    int residue_position2 = 0;
    std::string symmetry1;     // empty for the identity
    std::string symmetry2;
    std::string link_type;
};

// One biological-unit generation row.
struct BiolGenRecord {
    int serial = 0;
    int order_value = 0;
    int unit_number = 0;
    std::string old_chain_id;       // label chain id of the chain taken
    std::string new_chain_id;       // label chain id the chain or copy receives
    std::string new_auth_chain_id;
    std::string blank_chain_flag;   // "Y", "N", "y", "n" or empty
    std::string symmetry_code = "1_555";
    int taken = 0;
};

// One short contact between two atoms, or (status 1) one water oxygen.
struct CloseContact {
    std::string kind1;         // record-kind name of the atom's chain, or group_PDB
    std::string atom_name1;
    std::string element1;
    int serial1 = 0;
    std::string residue_name1;
    int residue_number1 = 0;
    std::string chain1;        // label chain id
    char alt_id1 = 0;          // 0 when none
    std::string kind2;
    std::string atom_name2;
    std::string element2;
    int serial2 = 0;
    std::string residue_name2;
    int residue_number2 = 0;
    std::string chain2;
    char alt_id2 = 0;
    int16_t operator_number = 0;  // of atom 2
    int shift_a = 0;
    int shift_b = 0;
    int shift_c = 0;
    int status = 0;            // 0 contact, -1 marked, 1 water record
    int model_number = 1;
    double distance = 0.0;
};

// How the search behind one contact list ended, for the letter: run to its
// end, stopped at a limit (the list holds what was found by then), or not
// run at all because the unit cell is too small for any crystal.
struct ContactSearchNote {
    enum State { kComplete = 0, kStopped, kNotSearched };
    State state = kComplete;
    size_t limit = 0;  // kStopped: the limit reached
    std::string what;  // kStopped: what the limit counts ("contacts", ...)

    // A list drawn from several searches keeps the first that fell short.
    void Merge(const ContactSearchNote& other) {
        if (state == kComplete) *this = other;
    }
};

// The slab of one nucleic-acid base: eight corners and a colour number.
struct BaseBlock {
    std::array<COORD, 8> corners;
    int colour = 0;
};

// One base pair with its six pair parameters.
struct PairParameterRecord {
    std::string label_chain1;
    std::string label_chain2;
    std::string auth_chain1;
    std::string residue_name1;
    std::string auth_chain2;
    std::string residue_name2;
    std::string ins_code1;
    std::string ins_code2;
    std::string symmetry1 = "1_555";
    std::string symmetry2 = "1_555";
    std::string pair_type;   // "%d" of the pair type 1-29, else empty
    std::string family;
    int residue_number1 = 0;
    int auth_number1 = 0;
    int residue_number2 = 0;
    int auth_number2 = 0;
    // shear, stretch, stagger, buckle, propeller, opening
    std::array<double, 6> parameters{};
};

// One base step: bases 1 and 2 of the earlier pair, 3 and 4 of the later.
struct StepParameterRecord {
    std::array<std::string, 4> label_chains;
    std::array<std::string, 4> auth_chains;
    std::array<std::string, 4> residue_names;
    std::array<std::string, 4> ins_codes;
    std::array<std::string, 4> symmetries;
    // residue number and author number of bases 1, 3, 2, 4 in that order
    std::array<int, 8> numbers{};
    // shift, slide, rise, tilt, roll, twist
    std::array<double, 6> parameters{};
    std::array<double, 6> extra{};
};

// --- filled by the picture builder

// One cross-section of a ribbon.
struct RibbonPiece {
    COORD position;
    COORD guide;
    COORD side;
    std::array<COORD, 8> work;  // corners and face normals in view coordinates
    int colour = 0;
};

// One continuous piece of ribbon.
struct RibbonSegment {
    int piece_count = 0;
    std::vector<RibbonPiece> pieces;
};

// One stick between two bonded atoms, coloured per half.
struct BondLine {
    Atom* first = nullptr;  // owned by the model
    Atom* second = nullptr;
    int first_colour = 0;
    int second_colour = 0;
};
