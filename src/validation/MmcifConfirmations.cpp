// Passages that ask the depositor to confirm: the sequence conflicts of
// struct_ref_seq_dif as SEQADV records, and how the biological units of an
// X-ray entry are built from its polymer chains.
#include <strings.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "model/CrystalInfo.h"
#include "model/RecordStore.h"
#include "refdata/RecordToken.h"
#include "table/ISTable.h"
#include "validation/MmcifCheckSteps.h"

namespace mmcif_checks {

namespace {

// The identity symmetry operator code.
constexpr int kMethodXray = 2;
constexpr int kPdbColumns = 2;
const char* const kIdentity = "1_555";

// Types of the struct_asym rows treated as polymer chains.
bool is_polymer_type(const std::string& type) {
    return type == "ATOMP" || type == "ATOMN" || type == "NA" || type == "PR";
}

// A symmetry code other than the identity.
bool is_other_symmetry(const std::string& code) {
    // "?" and "." are CIF null values, so they name no operator.
    return !code.empty() && code != "?" && code != "." && code != kIdentity;
}

}  // namespace

// Appends one SEQADV record per CONFLICT row of struct_ref_seq_dif, then writes the whole SEQADV
// list. The passage therefore follows whatever the list already held before these rows.
void WriteSequenceConflicts(Context& c) {
    ISTable* t = c.Present("struct_ref_seq_dif");
    if (t == nullptr || t->GetColumnIndex("details") < 0) return;
    const int token = get_token_index("SEQADV");
    RecordList* records = token >= 0 ? c.entry.Records(token) : nullptr;
    if (records == nullptr) return;
    struct ColumnField {
        const char* column;
        int field;
    };
    // Maps columns to record fields. seq_num and zeb_auth_seq_num both fill field 4, so when both
    // are set the later one, zeb_auth_seq_num, stays.
    static const ColumnField kFields[] = {
        {"zeb_pdb_id_code", 1}, {"mon_id", 2},           {"zeb_pdb_chain_id", 3},
        {"seq_num", 4},         {"zeb_auth_seq_num", 4}, {"zeb_pdb_ins_code", 5},
        {"zeb_seq_db_name", 6}, {"zeb_seq_db_accession_code", 7},
        {"db_mon_id", 8},       {"zeb_seq_db_seq_num", 9},
    };
    for (int row = 0; row < live_rows(t); ++row) {
        std::string details;
        stored_cell(t, "details", row, details);
        // Case does not matter: "conflict" counts too.
        if (strcasecmp(details.c_str(), "CONFLICT") != 0) continue;
        TextRecord* record = records->Append(record_tokens[token]);
        record_set_field(record, details.c_str(), 10);
        for (const ColumnField& f : kFields) {
            std::string value;
            // Empty, "." and "?" cells leave the field unset.
            if (stored_cell(t, f.column, row, value) && !value.empty() && value != "." && value != "?")
                record_set_field(record, value.c_str(), f.field);
        }
    }
    // Any record in the list brings the passage, including records stored before this step.
    if (records->First() == nullptr) return;
    c.Write("Please note that the following residues given in your SEQRES conflict\n"
            "with the sequence given in the  database. Do these conflicts represent\n"
            "mutations in the deposited sequence?  Please advise.\n\n");
    int lines = 0;
    c.entry.WriteRecords(c.letter, token, kPdbColumns, &lines, 0);
    c.Write("\n");
}

// Only X-ray entries get the confirmation. Rows of struct_biol_gen for polymer asyms are grouped
// by biological unit. Each unit lists its chains and, where other symmetry codes exist, the
// operators that copy each chain.
void WriteBiologicalUnits(Context& c) {
    if (c.entry.method != kMethodXray) return;
    ISTable* gen = c.Present("struct_biol_gen");
    ISTable* asym = c.Present("struct_asym");
    if (gen == nullptr || asym == nullptr) return;

    std::set<std::string> polymers;
    for (int row = 0; row < live_rows(asym); ++row) {
        std::string type, id;
        // Only asyms whose type is a polymer type are kept.
        if (stored_cell(asym, "zeb_type", row, type) && is_polymer_type(type) && stored_cell(asym, "id", row, id))
            polymers.insert(id);
    }
    // A missing column leaves the passage out entirely.
    for (const char* column : {"symmetry", "biol_id", "asym_id", "zeb_new_pdb_asym_id"})
        if (gen->GetColumnIndex(column) < 0) return;

    struct Row {
        std::string symmetry, unit, asym, chain;
    };
    std::vector<Row> rows;
    for (int row = 0; row < live_rows(gen); ++row) {
        Row r;
        stored_cell(gen, "asym_id", row, r.asym);
        // Rows of non-polymer asyms are dropped before units are counted.
        if (polymers.count(r.asym) == 0) continue;
        stored_cell(gen, "symmetry", row, r.symmetry);
        stored_cell(gen, "biol_id", row, r.unit);
        stored_cell(gen, "zeb_new_pdb_asym_id", row, r.chain);
        rows.push_back(std::move(r));
    }
    // Units in byte order; an asym's identity row names its chain (the
    // first one counts).
    std::set<std::string> units;
    std::map<std::string, std::string> identity_chain;
    bool other_symmetry = false;
    for (const Row& r : rows) {
        units.insert(r.unit);
        if (is_other_symmetry(r.symmetry)) other_symmetry = true;
        // emplace keeps the first identity row of an asym; later ones do not replace its chain.
        if (r.symmetry == kIdentity) identity_chain.emplace(r.asym, r.chain);
    }
    if (units.empty()) return;
    const int n = static_cast<int>(units.size());
    // One unit built only from identity rows gives the single asymmetric-unit sentence.
    if (n == 1 && !other_symmetry) {
        c.Write("Please confirm, the biological unit is identical to the asymmetric unit.\n\n");
        return;
    }
    char buffer[128];
    // With other symmetry codes and one unit, no count sentence is written. The unit's line below
    // opens with "Please confirm" instead.
    if (!other_symmetry) {
        std::snprintf(buffer, sizeof buffer, "Please confirm there are %d biological units in the asymmetric unit.\n", n);
        c.Write(buffer);
    } else if (n > 1) {
        std::snprintf(buffer, sizeof buffer, "Please confirm there are %d biological units.\n", n);
        c.Write(buffer);
    }

    for (const std::string& unit : units) {
        // Chains of the unit in byte order, each with the operators that
        // copy it; equal chain ids stay apart, in insertion order.
        std::multimap<std::string, std::string> chains;
        for (const Row& r : rows) {
            if (r.unit != unit) continue;
            auto identity = identity_chain.find(r.asym);
            if (r.symmetry == kIdentity) {
                chains.emplace(identity != identity_chain.end() ? identity->second : r.chain, std::string());
            } else if (is_other_symmetry(r.symmetry)) {
                // A copy of an asym whose identity row is missing or has not
                // come yet has no chain to join: it is left out.
                if (identity == identity_chain.end()) continue;
                // lower_bound finds the first chain of that id. Operators attach to it even when
                // several entries share the id.
                auto pair = chains.lower_bound(identity->second);
                if (pair == chains.end() || pair->first != identity->second) continue;
                std::string& ops = pair->second;
                if (!ops.empty()) ops += ",";
                // Starts a new line when the operator text's length modulo 80 is past 70. At 75
                // characters, the next operator begins on a new line.
                if (ops.size() % 80 > 70) ops += "\n";
                ops += symmetry_code_to_text(c.entry.crystal.get(), r.symmetry.c_str()) + " (" + r.symmetry + ")";
            }
        }
        if (chains.empty()) continue;
        std::size_t column = 0;
        if (!other_symmetry) {
            c.Write("      The biological unit " + unit + " consists of chain(s) ");
            // The column is the length of the text just written: 26 for the indented "The
            // biological unit " plus 22 for " consists of chain(s) ", plus the unit id.
            column = 48 + unit.size();
        } else if (n > 1) {
            c.Write("      The biological unit " + unit + " is generated by ");
            column = 43 + unit.size();
        } else {
            c.Write("Please confirm that the biological unit is generated by ");
            column = 56;
        }
        bool first = true;
        for (const auto& [chain, ops] : chains) {
            if (!first) {
                c.Write(", ");
                column += 2;
                // With other symmetry codes, each chain after the first starts its own line
                // indented to column 7.
                if (other_symmetry) {
                    c.Write("\n       ");
                    column = 7;
                }
                // A chain list that would run past column 75 goes on to a new line.
                if (column > 75) {
                    c.Write("\n");
                    column = 0;
                }
            }
            first = false;
            if (!other_symmetry) {
                c.Write(chain);
                column += chain.size();
            } else {
                c.Write("chain " + chain);
                column += 6 + chain.size();
            }
            if (!ops.empty()) {
                // The identity operator comes first, before the chain's other operators.
                c.Write(" (x,y,z (1_555),");
                column += 15;
                if (column > 75) {
                    c.Write("\n");
                    column = 0;
                }
                c.Write(ops + ")");
                column += ops.size() + 1;
            }
        }
        c.Write(".\n");
    }
    c.Write("\n");
}

}  // namespace mmcif_checks
