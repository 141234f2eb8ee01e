/*
 * Runs the two checks the letter makes after its template. CheckLinkRecords looks up each declared
 * link's chains and residues in the first model and pairs the atoms of matching name and alt id.
 * It writes every pair farther apart than the limit, and every link where no pair exists, under a
 * heading written once per call. CheckTerminalAtoms builds text, instead of writing it, listing
 * chain-terminal atom names found on interior residues of protein and nucleic chains in every
 * model. Each finding of either check adds one to the matching error counter of the entry.
 */
#include "validation/LinkChecks.h"

#include <array>
#include <vector>

#include "input/FixedColumn.h"
#include "model/Model.h"
#include "refdata/RecordToken.h"

namespace {

// Terminal atom names looked up on the interior residues of protein chains.
constexpr std::array<const char*, 5> kProteinTerminalAtoms = {"OXT", "HXT", "1H", "2H", "3H"};
// Terminal atom names looked up on the interior residues of nucleic-acid chains.
constexpr std::array<const char*, 3> kNucleicTerminalAtoms = {"O3P", "3HOP", "H3T"};
// Links longer than this are reported. The distance is compared in single
// precision, so a link of exactly 2.2 (2.2000000477 as a float) is reported.
constexpr double kLongestLink = 2.2;

// An empty chain id or alt id prints as one blank in the incorrect-link line.
const char* blank_if_empty(const std::string& text) {
    return text.empty() ? " " : text.c_str();
}

// The flag starts false in CheckLinkRecords, so the heading comes once, just before the first
// finding of the call.
void write_link_heading(FILE* letter, bool& written) {
    if (written) return;
    written = true;
    std::fputs("\n    CHECK 'LINK' RECORDS\n", letter);
    std::fputs("    --------------------\n\n", letter);
}

// Keeps the atoms of that name whose label alt id compares equal to `alt` as text.
std::vector<Atom*> atoms_with_alt(Residue& residue, const std::string& name, const std::string& alt) {
    std::vector<Atom*> atoms;
    for (Atom* atom : residue.FindAtomsByName(name.c_str())) {
        if (alt == atom->GetLabelAltId()) atoms.push_back(atom);
    }
    return atoms;
}

}  // namespace

void CheckLinkRecords(ValidationEntry& entry, FILE* letter) {
    // Without a model or a letter, nothing is counted or written.
    if (entry.models.empty() || letter == nullptr) return;
    const Model& model = *entry.models.front();
    bool heading = false;
    for (const auto& link : entry.links) {
        Chain* chain1 = model.FindChainByNumber(link->chain_number1);
        Chain* chain2 = model.FindChainByNumber(link->chain_number2);
        // A link whose chain, residue key or residue cannot be found is skipped without counting.
        if (chain1 == nullptr || chain2 == nullptr) continue;
        const ResidueKey* key1 = chain1->FindResidueKeyByPosition(link->residue_position1);
        const ResidueKey* key2 = chain2->FindResidueKeyByPosition(link->residue_position2);
        if (key1 == nullptr || key2 == nullptr || key1->residue == nullptr || key2->residue == nullptr)
            continue;
        Residue& residue1 = *key1->residue;
        Residue& residue2 = *key2->residue;

        // Set by any atom pair, short or long, so a link is reported as incorrect only when one
        // side has no atom of that name and alt id.
        bool matched = false;
        for (const Atom* a : atoms_with_alt(residue1, link->atom_name1, link->alt_id1)) {
            for (const Atom* b : atoms_with_alt(residue2, link->atom_name2, link->alt_id2)) {
                matched = true;
                // Each long pair is counted and written on its own. If both residues hold two
                // atoms of the name with the same alt id, up to four lines come from one link.
                const float distance = static_cast<float>(a->Distance(*b));
                if (distance <= kLongestLink) continue;
                ++entry.error_counters[kCountLinkRecord];
                write_link_heading(letter, heading);
                std::fprintf(letter, "The distance %.6f between '%s %s %s %d %s'", distance,
                             a->GetLabelAtomId(), a->GetAuthCompId(), a->GetAuthAsymId(),
                             a->GetAuthSeqId(), a->GetInsCode());
                std::fprintf(letter, " and '%s %s %s %d %s' is larger than 2.2 Angstroms\n",
                             b->GetLabelAtomId(), b->GetAuthCompId(), b->GetAuthAsymId(),
                             b->GetAuthSeqId(), b->GetInsCode());
            }
        }
        // Reached only when no atom pair existed; this adds one count and one line per link.
        if (matched) continue;
        ++entry.error_counters[kCountLinkRecord];
        write_link_heading(letter, heading);
        std::fprintf(letter, "incorrect LINK record between (%s %d %s %s %s) --- (%s %d %s %s %s)\n",
                     residue1.GetAuthName(), residue1.GetAuthNumber(), blank_if_empty(chain1->auth_asym_id),
                     link->atom_name1.c_str(), blank_if_empty(link->alt_id1), residue2.GetAuthName(),
                     residue2.GetAuthNumber(), blank_if_empty(chain2->auth_asym_id),
                     link->atom_name2.c_str(), blank_if_empty(link->alt_id2));
    }
}

// Each terminal atom found on a residue appends one line and one count. The same atom in several
// models is listed once per model.
void CheckTerminalAtoms(ValidationEntry& entry, std::string& text) {
    text.clear();
    for (auto& model : entry.models) {
        for (int c = 0; c < model->OrderedChainCount(); ++c) {
            const Chain& chain = *model->ChainAtOrder(c);
            const bool protein = chain.type == kind_ATOMP;
            if (!protein && chain.type != kind_ATOMN) continue;
            // Starting at 1 and stopping before KeyCount() - 1 leaves out the chain's first and
            // last keys. For 5 keys, k is 1, 2 and 3; a chain of two keys or fewer is not checked.
            for (int k = 1; k < chain.KeyCount() - 1; ++k) {
                const ResidueKey* key = chain.GetResidueKey(k);
                // Keys marked skip and keys with no residue are passed over.
                if (key == nullptr || key->skip != 0 || key->residue == nullptr) continue;
                Residue& residue = *key->residue;
                auto look_up = [&](const char* name) {
                    const Atom* atom = residue.FindAtom(name);
                    if (atom == nullptr) return;
                    // The heading goes in with the first atom found, so the text stays empty when
                    // there is nothing to report.
                    if (text.empty()) {
                        text += "\n    CHECK TERMINAL ATOMS\n";
                        text += "    --------------------\n\n";
                        text += "Terminal atom(s) showed in";
                        text += " middle of sequence will be deleted:\n\n";
                    }
                    text += format_text("%s %s %d%s %s\n", atom->GetLabelAtomId(), atom->GetAuthCompId(),
                                        atom->GetAuthSeqId(), atom->GetInsCode(), atom->GetAuthAsymId());
                    ++entry.error_counters[kCountWrongTerminalAtom];
                };
                if (protein) {
                    for (const char* name : kProteinTerminalAtoms) look_up(name);
                } else {
                    for (const char* name : kNucleicTerminalAtoms) look_up(name);
                }
            }
        }
    }
}
