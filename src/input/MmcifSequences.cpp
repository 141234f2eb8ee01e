// SEQRES sequences from the mmCIF sequence categories, and the alignment of
// an entity's reference sequence with them.
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "input/MmcifItems.h"
#include "input/MmcifSequenceText.h"
#include "input/MmcifTables.h"
#include "model/SeqAlign.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// The count the table reports minus its deleted rows; every reader loop here runs to this count.
int live_rows(const ISTable* table) { return table->NumRows() - table->DeletedCount(); }

// The cell as stored; empty for a missing column or row.
std::string raw_cell(const ISTable* table, int column, int row) {
    CifString out;
    // A nonzero GetCell result is treated as a missing cell.
    if (table == nullptr || column < 0 || table->GetCell(out, column, row) != 0) return {};
    return std::string(out.View());
}

// "?" and "." read as empty.
std::string plain_cell(const ISTable* table, int column, int row) {
    std::string text = raw_cell(table, column, row);
    // Both CIF null markers become empty, so an id of "?" groups with an id of ".".
    if (text == "?" || text == ".") text.clear();
    return text;
}

std::string value_cell(const ISTable* table, int column, int row) {
    CifString out;
    get_cif_cell(out, table, column, row);
    return std::string(out.View());
}

// The integer of a get_cif_cell value; `absent` when it is empty.
int value_int(const ISTable* table, int column, int row, int absent) {
    const std::string text = value_cell(table, column, row);
    // strtol stops at the first non-digit, so "12A" gives 12.
    return text.empty() ? absent : static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

// Reads per-chain residue sequences from zeb_poly_seq_scheme or, when that is absent, from its
// pdbx_poly_seq_scheme twin. The sequences are left untouched when the table or its id or mon_id
// column is missing. Reference alignment runs only when struct_ref_seq holds no data and
// sequence_flag is 0.
void Structure::ReadPolySeqScheme(int sequence_flag) {
    if (!cif_file) return;
    const char* block = entry_id.c_str();
    const ISTable* refSeq = cif_file->GetTable(block, "struct_ref_seq");
    const int regenerate = table_has_no_data(refSeq) && sequence_flag == 0 ? 1 : 0;
    const char* category = "zeb_poly_seq_scheme";
    const ISTable* scheme = local_category_table(*cif_file, block, category);
    const int idColumn = local_item_column(scheme, category, "id");
    const int monColumn = local_item_column(scheme, category, "mon_id");
    if (table_has_no_data(scheme) || idColumn < 0 || monColumn < 0) return;
    const int numColumn = local_item_column(scheme, category, "pdb_num");
    // Rows of one position under microheterogeneity: the first one counts.
    const int positionColumn = scheme->GetColumnIndex("seq_id");

    ClearSequences();
    // Rows are grouped by runs of equal ids. Each change of id opens a new sequence, plus a number
    // sequence when pdb_num is present; an id that returns after another id opens a second
    // sequence.
    std::string chain = "XXX";
    std::string position;
    for (int row = 0; row < live_rows(scheme); ++row) {
        const std::string id = plain_cell(scheme, idColumn, row);
        if (id != chain) {
            chain = id;
            position.clear();
            AddSequence()->chain_id = id;
            if (numColumn >= 0) AddNumberSequence()->chain_id = id;
        } else if (positionColumn >= 0) {
            const std::string here = raw_cell(scheme, positionColumn, row);
            // Within one chain, rows with seq_id 5, 5, 6 keep the first 5 and the 6. position is
            // reset on a new chain, so a chain's first row is always kept.
            if (!position.empty() && here == position) continue;
        }
        if (positionColumn >= 0) position = raw_cell(scheme, positionColumn, row);
        seqres.back()->Append(value_cell(scheme, monColumn, row).c_str());
        if (numColumn >= 0)
            number_sequences.back()->Append(std::to_string(value_int(scheme, numColumn, row, 0)).c_str());
    }
    ClassifySequences();

    const int entityColumn = local_item_column(scheme, category, "entity_id");
    const int pdbColumn = local_item_column(scheme, category, "pdb_id");
    // Regenerating also needs the entity and PDB chain columns.
    if (!regenerate || entityColumn < 0 || pdbColumn < 0) return;
    std::vector<int> entities;
    std::vector<std::string> pdbChains;
    chain = "XXX";
    // The second pass takes the entity and PDB chain of each run's first row, in run order; the
    // loop below pairs them with seqres[n] by index.
    for (int row = 0; row < live_rows(scheme); ++row) {
        const std::string id = plain_cell(scheme, idColumn, row);
        if (id == chain) continue;
        chain = id;
        entities.push_back(value_int(scheme, entityColumn, row, 0));
        pdbChains.push_back(value_cell(scheme, pdbColumn, row));
    }
    int counter = 1;
    for (size_t n = 0; n < seqres.size() && n < entities.size(); ++n) {
        const Sequence& sequence = *seqres[n];
        // The numbering starts at the first stored pdb_num of that chain, else at 1.
        const int first = numColumn >= 0 && n < number_sequences.size() && number_sequences[n]->Count() > 0
                              ? std::atoi(number_sequences[n]->Element(0))
                              : 1;
        // counter starts at 1, so the first call rebuilds struct_ref_seq and struct_ref_seq_dif,
        // and later calls append to them.
        AlignReferenceSequence(entities[n], sequence.elements, first, {pdbChains[n]}, &counter,
                               sequence.type == kind_ATOMP ? 1 : 0);
    }
}

// Adds one sequence with the same residue names for each struct_asym row whose entity_id text
// equals entity exactly ("1" does not match "01"). Each is aligned against the reference when
// regenerate is set.
void Structure::AddEntitySequences(const ISTable* struct_asym, const std::string& entity,
                                   const std::vector<std::string>& names, int* counter, int regenerate) {
    const int number = std::atoi(entity.c_str());
    int protein = 1;
    // The kind is computed only when aligning: any residue equal to A, C, G, I, T or U marks the
    // whole entity as not protein.
    if (regenerate) {
        for (const std::string& residue : names) {
            for (const char* base : {"A", "C", "G", "I", "T", "U"}) {
                if (residue_names_differ(residue.c_str(), base) == 0) protein = 0;
            }
        }
    }
    const int entityColumn = struct_asym->GetColumnIndex("entity_id");
    const int idColumn = struct_asym->GetColumnIndex("id");
    const int pdbColumn = local_item_column(struct_asym, "struct_asym", "zeb_pdb_id");
    for (int row = 0; row < live_rows(struct_asym); ++row) {
        if (value_cell(struct_asym, entityColumn, row) != entity) continue;
        Sequence* sequence = AddSequence();
        sequence->chain_id = plain_cell(struct_asym, idColumn, row);
        for (const std::string& residue : names) sequence->Append(residue.c_str());
        if (regenerate)
            AlignReferenceSequence(number, names, 1, {raw_cell(struct_asym, pdbColumn, row)}, counter, protein);
    }
}

// Reads entity_poly_seq grouped by runs of equal entity_id, and copies each entity's names to
// every asym of that entity.
void Structure::ReadEntityPolySeq(int sequence_flag) {
    if (!cif_file) return;
    const char* block = entry_id.c_str();
    int regenerate = table_has_no_data(cif_file->GetTable(block, "struct_ref_seq")) && sequence_flag == 0;
    const ISTable* polySeq = cif_file->GetTable(block, "entity_poly_seq");
    const ISTable* asym = cif_file->GetTable(block, "struct_asym");
    if (table_has_no_data(polySeq) || table_has_no_data(asym)) return;
    const int entityColumn = polySeq->GetColumnIndex("entity_id");
    const int monColumn = polySeq->GetColumnIndex("mon_id");
    if (entityColumn < 0 || monColumn < 0 || asym->GetColumnIndex("entity_id") < 0 ||
        asym->GetColumnIndex("id") < 0)
        return;
    // Alignment needs each asym's PDB chain, so it is turned off when struct_asym lacks that item
    // and its twin.
    if (regenerate && local_item_column(asym, "struct_asym", "zeb_pdb_id") < 0) regenerate = 0;
    // Rows of one position under microheterogeneity: the first one counts.
    const int numColumn = polySeq->GetColumnIndex("num");

    int counter = 1;
    // The start value makes the first row a change of entity; names is still empty then, so
    // nothing is flushed.
    std::string entity = "-1";
    std::string position;
    std::vector<std::string> names;
    for (int row = 0; row < live_rows(polySeq); ++row) {
        const std::string id = value_cell(polySeq, entityColumn, row);
        if (id != entity) {
            if (!names.empty()) AddEntitySequences(asym, entity, names, &counter, regenerate);
            entity = id;
            names.clear();
            position.clear();
        } else if (numColumn >= 0 && !position.empty() && raw_cell(polySeq, numColumn, row) == position) {
            continue;
        }
        if (numColumn >= 0) position = raw_cell(polySeq, numColumn, row);
        names.push_back(value_cell(polySeq, monColumn, row));
    }
    // The last entity has no following change of id, so it is flushed here.
    if (!names.empty()) AddEntitySequences(asym, entity, names, &counter, regenerate);
    ClassifySequences();
}

// Reads each entity_poly row's one-letter code, else its three-letter code, and adds one sequence
// per listed chain. Unlike the other readers, alignment here depends only on sequence_flag, not on
// struct_ref_seq being empty.
void Structure::ReadEntityPoly(int sequence_flag) {
    if (!cif_file) return;
    const char* block = entry_id.c_str();
    const int regenerate = sequence_flag == 0 ? 1 : 0;
    const char* category = "entity_poly";
    const ISTable* poly = cif_file->GetTable(block, category);
    const int oneColumn = local_item_column(poly, category, "zeb_seq_one_letter_code");
    const int threeColumn = local_item_column(poly, category, "zeb_seq_three_letter_code");
    // local_item_column returns -1 for a null table, so the columns can be looked up before this
    // data check.
    if (table_has_no_data(poly) || (oneColumn < 0 && threeColumn < 0)) return;
    const int entityColumn = poly->GetColumnIndex("entity_id");
    const int chainColumn = local_item_column(poly, category, "zeb_chain_id");
    const int beginColumn = local_item_column(poly, category, "vorn_seq_align_begin");
    const int typeColumn = poly->GetColumnIndex("type");
    const ISTable* asym = cif_file->GetTable(block, "struct_asym");

    int counter = 1;
    for (int row = 0; row < live_rows(poly); ++row) {
        std::vector<std::string> names;
        int protein = 1;
        const std::string one = raw_cell(poly, oneColumn, row);
        const std::string three = raw_cell(poly, threeColumn, row);
        // "@" counts as an absent one-letter code, as do "." and "?".
        if (oneColumn >= 0 && !one.empty() && one != "." && one != "?" && one != "@") {
            names = split_one_letter_code(one.c_str());
            const std::string type = raw_cell(poly, typeColumn, row);
            // A given type decides. Otherwise the names are upper-cased and judged by their
            // letters, so "acgu" is taken as nucleic and keeps its letters.
            if (typeColumn >= 0 && !type.empty() && type != "?" && type != ".") {
                protein = type_is_protein(type.c_str());
            } else {
                for (std::string& residue : names)
                    for (char& c : residue) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                protein = names_look_like_protein(names);
            }
            if (protein) one_letter_names_to_three(names);
        } else if (threeColumn >= 0 && !three.empty() && three != "." && three != "?") {
            std::string text = three;
            // normalize_white_space edits the buffer in place, so the string is cut back to the
            // new terminator before splitting.
            normalize_white_space(text.data());
            text.resize(std::strlen(text.c_str()));
            std::vector<char> word(text.size() + 1);
            // next_word fills word with one blank-separated residue name; an empty word ends the
            // list.
            for (const char* p = text.c_str(); p != nullptr;) {
                p = next_word(p, word.data(), word.size());
                if (word[0] == '\0') break;
                std::string residue = word.data();
                for (char& c : residue) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                names.push_back(residue);
            }
        } else {
            continue;
        }
        // A missing entity_id gives -1, which AlignReferenceSequence rejects.
        const int entity = value_int(poly, entityColumn, row, -1);
        const std::string list =
            chainColumn < 0 ? entity_chain_list(entity, asym) : value_cell(poly, chainColumn, row);
        error_log_printf(2, "WARNING: PDB Chain_ID(s) = %s\n", list.c_str());
        const std::vector<std::string> chains = split_chain_list(list);
        // -9999 marks a missing start, which AlignReferenceSequence reads as 1.
        const int begin = value_int(poly, beginColumn, row, -9999);
        // One alignment call covers all the chains of this row, and it runs before their sequences
        // are added.
        if (regenerate) AlignReferenceSequence(entity, names, begin, chains, &counter, protein);
        // An empty chain list still yields one empty id, so the row adds one sequence with an
        // empty chain id.
        for (const std::string& chain : chains) {
            Sequence* sequence = AddSequence();
            sequence->chain_id = chain;
            for (const std::string& residue : names) sequence->Append(residue.c_str());
        }
    }
    ClassifySequences();
}

int align_score_reference_names(const std::vector<std::string>& reference,
                                const std::vector<std::string>& coordinates, int i, int j) {
    // Identical names score 4, and all others score 0.
    return residue_names_differ(reference[static_cast<size_t>(i)].c_str(),
                                coordinates[static_cast<size_t>(j)].c_str()) == 0
               ? 4
               : 0;
}

namespace {

// Column order of a rebuilt struct_ref_seq; the rows written below fill only some of these
// columns.
constexpr const char* kRefSeqColumns[] = {
    "align_id", "ref_id", "zeb_pdb_id_code", "zeb_chain_id", "seq_align_beg",
    "zeb_seq_align_beg_ins_code", "seq_align_end", "zeb_seq_align_end_ins_code", "zeb_db_accession",
    "db_align_beg", "zeb_db_align_beg_ins_code", "db_align_end", "zeb_db_align_end_ins_code"};
constexpr const char* kRefSeqDifColumns[] = {
    "align_id", "zeb_pdb_id_code", "mon_id", "zeb_pdb_chain_id", "seq_num", "zeb_seq_ins_code",
    "zeb_seq_db_name", "zeb_seq_db_accession_code", "db_mon_id", "zeb_seq_db_seq_num", "details"};

// A new row of the table with the given cells (the others empty); columns
// the table lacks are added.
void append_row(ISTable& table, std::initializer_list<std::pair<const char*, std::string>> cells) {
    // NumRows before AddRow is the new row's index.
    const int row = table.NumRows();
    table.AddRow();
    for (const auto& [column, value] : cells) {
        int c = table.GetColumnIndex(column);
        // Only tables read from the file can lack a column here; every column the rows set is
        // already in the rebuilt tables' lists.
        if (c < 0) c = table.AddColumn(column, kColText);
        table.UpdateCell(CifString(value.c_str()), c, row);
    }
}

template <size_t N>
ISTable* fresh_table(TblFileObj& file, const char* block, const char* name, const char* const (&columns)[N]) {
    // An existing table of that name is deleted, so the rebuilt one starts empty.
    if (file.IsTablePresent(block, name)) file.DeleteTable(block, name);
    auto* table = new ISTable(name);
    for (const char* column : columns) table->AddColumn(column, kColText);
    file.WriteTable(table, block, name);
    return table;
}

}  // namespace

// Aligns the entity's struct_ref reference sequence with the given names and records the result:
// one struct_ref_seq row per chain, plus struct_ref_seq_dif rows for each deletion, insertion and
// conflict. It returns before touching any table when the entity is negative, or when struct_ref
// lacks the needed columns, a row for the entity or a code.
void Structure::AlignReferenceSequence(int entity, const std::vector<std::string>& names, int first_number,
                                       const std::vector<std::string>& chains, int* counter, int protein) {
    if (!cif_file || entity < 0) return;
    const char* block = entry_id.c_str();
    const ISTable* ref = cif_file->GetTable(block, "struct_ref");
    if (table_has_no_data(ref)) return;
    const int idColumn = ref->GetColumnIndex("id");
    const int dbColumn = ref->GetColumnIndex("db_name");
    const int entityColumn = ref->GetColumnIndex("entity_id");
    const int codeColumn = local_item_column(ref, "struct_ref", "vorn_seq_one_letter_code");
    if (idColumn < 0 || dbColumn < 0 || entityColumn < 0 || codeColumn < 0) return;
    if (first_number == -9999) first_number = 1;
    const ISTable* database_2 = cif_file->GetTable(block, "database_2");
    const std::string pdbId = table_has_no_data(database_2) ? std::string() : get_pdb_id(database_2);

    int refRow = -1;
    for (int row = 0; row < live_rows(ref) && refRow < 0; ++row)
        if (value_int(ref, entityColumn, row, -1) == entity) refRow = row;
    if (refRow < 0) return;
    std::string code = raw_cell(ref, codeColumn, refRow);
    if (code.empty() || code == "." || code == "?") return;
    // Upper-casing before the split also upper-cases names in parentheses.
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::vector<std::string> reference = split_one_letter_code(code.c_str());
    if (protein) one_letter_names_to_three(reference);
    // Reference numbering starts at the align-begin value, else at 1.
    const int refBegin = value_int(ref, local_item_column(ref, "struct_ref", "vorn_align_begin"), refRow, 1);
    const std::string refId = value_cell(ref, idColumn, refRow);
    const std::string dbName = value_cell(ref, dbColumn, refRow);
    const std::string accession =
        value_cell(ref, local_item_column(ref, "struct_ref", "vorn_db_accession"), refRow);

    // The aligner works on positions 0 to n-1 of each list, and the lambda maps them back to names
    // for scoring.
    std::vector<int> refPositions(reference.size());
    std::vector<int> coordPositions(names.size());
    for (size_t i = 0; i < refPositions.size(); ++i) refPositions[i] = static_cast<int>(i);
    for (size_t j = 0; j < coordPositions.size(); ++j) coordPositions[j] = static_cast<int>(j);
    const AlignmentResult alignment =
        align_sequences(refPositions, coordPositions, 2, [&](int i, int j) {
            return align_score_reference_names(reference, names, i, j);
        });

    // Step through the pairs: the first and last pair with both positions
    // give the ranges; the pairs from the first to the last coordinate
    // position are examined for differences.
    int first = -1, last = -1, firstCoord = -1, lastCoord = -1;
    // A negative index is a gap on that side. For pairs (-1,0), (0,1), (1,2), (2,-1), (-1,3),
    // first and last are 1 and 2, and firstCoord and lastCoord are 0 and 4.
    for (int p = 0; p < alignment.Count(); ++p) {
        const AlignedPair& pair = alignment.pairs[static_cast<size_t>(p)];
        if (pair.first >= 0 && pair.second >= 0) {
            if (first < 0) first = p;
            last = p;
        }
        if (pair.second >= 0) {
            if (firstCoord < 0) firstCoord = p;
            lastCoord = p;
        }
    }

    ISTable* refSeq = nullptr;
    ISTable* refSeqDif = nullptr;
    // A nonzero counter marks the first call of a reading pass. Both tables are rebuilt empty and
    // counter is set to 0, so later calls for other entities append to them.
    if (*counter != 0) {
        *counter = 0;
        refSeq = fresh_table(*cif_file, block, "struct_ref_seq", kRefSeqColumns);
        refSeqDif = fresh_table(*cif_file, block, "struct_ref_seq_dif", kRefSeqDifColumns);
    } else {
        refSeq = cif_file->GetTable(block, "struct_ref_seq");
        refSeqDif = cif_file->GetTable(block, "struct_ref_seq_dif");
        if (refSeq == nullptr) refSeq = fresh_table(*cif_file, block, "struct_ref_seq", kRefSeqColumns);
        if (refSeqDif == nullptr)
            refSeqDif = fresh_table(*cif_file, block, "struct_ref_seq_dif", kRefSeqDifColumns);
    }
    // Without any matched pair no rows are added, but the tables are still written below.
    if (first >= 0 && firstCoord >= 0) {
        const AlignedPair& begin = alignment.pairs[static_cast<size_t>(first)];
        const AlignedPair& end = alignment.pairs[static_cast<size_t>(last)];
        auto number = [](int value) { return std::to_string(value); };
        for (const std::string& chain : chains) {
            // align_id numbers rows from 1 in table order, continuing across chains and calls.
            const std::string alignId = number(refSeq->NumRows() + 1);
            append_row(*refSeq, {{"align_id", alignId},
                                 {"ref_id", refId},
                                 {"zeb_pdb_id_code", pdbId},
                                 {"zeb_chain_id", chain},
                                 {"seq_align_beg", number(first_number + begin.second)},
                                 {"seq_align_end", number(first_number + end.second)},
                                 {"zeb_db_accession", accession},
                                 {"db_align_beg", number(refBegin + begin.first)},
                                 {"db_align_end", number(refBegin + end.first)}});
            // Difference rows run from the first to the last coordinate position, so reference
            // residues beyond either end of the coordinates are not reported.
            for (int p = firstCoord; p <= lastCoord; ++p) {
                const AlignedPair& pair = alignment.pairs[static_cast<size_t>(p)];
                std::string monId, seqNum, dbMonId, dbSeqNum, details;
                // A reference residue with no coordinate partner.
                if (pair.second < 0) {
                    dbMonId = reference[static_cast<size_t>(pair.first)];
                    dbSeqNum = number(refBegin + pair.first);
                    details = "DELETION";
                } else if (pair.first < 0) {
                    monId = names[static_cast<size_t>(pair.second)];
                    seqNum = number(first_number + pair.second);
                    details = "INSERTION";
                } else if (residue_names_differ(reference[static_cast<size_t>(pair.first)].c_str(),
                                                names[static_cast<size_t>(pair.second)].c_str()) != 0) {
                    monId = names[static_cast<size_t>(pair.second)];
                    seqNum = number(first_number + pair.second);
                    dbMonId = reference[static_cast<size_t>(pair.first)];
                    dbSeqNum = number(refBegin + pair.first);
                    details = "CONFLICT";
                } else {
                    // Matching names give no row.
                    continue;
                }
                append_row(*refSeqDif, {{"align_id", alignId},
                                        {"zeb_pdb_id_code", pdbId},
                                        {"mon_id", monId},
                                        {"zeb_pdb_chain_id", chain},
                                        {"seq_num", seqNum},
                                        {"zeb_seq_db_name", dbName},
                                        {"zeb_seq_db_accession_code", accession},
                                        {"db_mon_id", dbMonId},
                                        {"zeb_seq_db_seq_num", dbSeqNum},
                                        {"details", details}});
            }
        }
    }
    // Both tables are written back under their names whether or not any rows were added.
    cif_file->WriteTable(refSeq, block, "struct_ref_seq");
    cif_file->WriteTable(refSeqDif, block, "struct_ref_seq_dif");
}
