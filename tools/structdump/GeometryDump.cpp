/*
 * Prints the backbone-geometry results of a validation entry as tab-separated lines. dump_geometry
 * runs ComputeBackboneGeometry on the entry first, then prints the entry's bond deviations, angle
 * deviations and four-atom values in that order. Bond and angle records share print_deviations,
 * which differs between them only in the kind label and in how many atom slots atom_specs reads
 * from each record: two for bonds, three for angles. Torsion lines carry a label and a value but
 * no atom list, standard or sigma.
 */
#include "GeometryDump.h"

#include <cstdio>
#include <string>

#include "analysis/BackboneGeometry.h"
#include "model/ValidationEntry.h"

namespace {

// "<number><insertion code>/<name>[/<alternate location>]" per atom, blank-separated.
std::string atom_specs(const GeometryDeviation& record, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const Atom* atom = record.atoms[static_cast<size_t>(i)];
        // Null slots are skipped, and the blank goes in only before a later spec, so a missing
        // atom leaves no double or leading blank.
        if (atom == nullptr) continue;
        if (!text.empty()) text += ' ';
        // Example: residue 12, insertion code A, atom CA, alternate location B gives "12A/CA/B";
        // with no alternate location it gives "12A/CA".
        text += std::to_string(atom->GetAuthSeqId()) + atom->GetInsCode() + "/" + atom->GetLabelAtomId();
        if (atom->GetLabelAltId()[0] != '\0') text += std::string("/") + atom->GetLabelAltId();
    }
    return text;
}

// atoms is the number of leading atom slots read from each record; the last three columns are the
// value, the standard and the sigma, to four decimals.
void print_deviations(const char* kind, const ValidationEntry::List<GeometryDeviation>& list, int atoms) {
    for (const auto& r : list) {
        std::printf("%s\t%d\t%s\t%s\t%d\t%s\t%s\t%s\t%.4f\t%.4f\t%.4f\n", kind, r->model_number, r->chain_id.c_str(),
                    r->residue_name.c_str(), r->residue_number, r->ins_code.c_str(), r->short_label.c_str(),
                    atom_specs(*r, atoms).c_str(), r->value, r->standard, r->sigma);
    }
}

}  // namespace

void dump_geometry(ValidationEntry& entry) {
    // Runs before anything is printed, so the lists below are read as they stand after this step.
    ComputeBackboneGeometry(entry);
    print_deviations("bond", entry.bond_deviations, 2);
    print_deviations("angle", entry.angle_deviations, 3);
    // Torsion lines have eight columns, not eleven: only the label and the value follow the
    // residue fields.
    for (const auto& r : entry.four_atom_values) {
        std::printf("torsion\t%d\t%s\t%s\t%d\t%s\t%s\t%.4f\n", r->model_number, r->chain_id.c_str(),
                    r->residue_name.c_str(), r->residue_number, r->ins_code.c_str(), r->label.c_str(), r->value);
    }
}
