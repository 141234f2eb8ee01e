// The structure exporter: a whole Structure written back as PDB text, ZEB
// text or CIF-form ZEB (the forms the readers take), with CONECT records
// rebuilt from links and component bonds on request.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "cif/CifFileObj.h"
#include "core/CifString.h"
#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "input/Exporter.h"
#include "input/FixedColumn.h"
#include "input/InputSteps.h"
#include "model/Structure.h"
#include "refdata/ChemComponent.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"
#include "table/ISTable.h"

namespace {

// Format codes: 2 is PDB text and 6 the CIF-form ZEB. Any other value takes the ZEB text path, a
// plain file without the PDB-only rules.
constexpr int kPdbText = 2;
constexpr int kCifZeb = 6;

// Absent fields read as an empty string.
std::string text_of(const TextRecord* record, int field) {
    const char* text = record_get_field(record, field);
    return text != nullptr ? text : "";
}

// An empty alt id on either side matches anything; "" and "A" agree, "A" and "B" do not.
bool alt_ids_agree(const Atom& a, const Atom& b) {
    const char* x = a.GetLabelAltId();
    const char* y = b.GetLabelAltId();
    return x[0] == '\0' || y[0] == '\0' || std::strcmp(x, y) == 0;
}

std::string block_name(const Structure& structure) {
    return structure.entry_id.empty() ? std::string("unnamed") : structure.entry_id;
}

// One export: the file, the table being filled and the running counters.
class StructureExporter {
  public:
    // A numbering of 0 picks the layout from the format: the PDB layout for PDB text, the ZEB
    // layout otherwise.
    StructureExporter(Structure& structure, int format, int no_hydrogens, int derived, int numbering)
        : s_(structure), format_(format), no_hydrogens_(no_hydrogens), derived_(derived) {
        numbering_ = numbering != 0 ? numbering : (format == kPdbText ? kLayoutPdb : kLayoutZeb);
    }

    int Run(int header_only);

  private:
    bool Cif() const { return format_ == kCifZeb; }
    bool Pdb() const { return format_ == kPdbText; }

    void WriteRecordTable(int token_index, int journal);
    void WriteCitationTables();
    void WriteCoordinates();
    void WriteModelAtoms(Model& model, ISTable* table, bool gather);
    void WriteAtom(ISTable* table, int token_index, Atom& atom, FieldBlock& fields, int model_number);
    void WriteAtomRow(ISTable* table, int token_index, FieldBlock& fields, int model_number);
    void BuildConectRecords();
    // ok_ turns false at the first negative status and stays false; Run checks it after closing
    // the file.
    void Check(int status) { ok_ = ok_ && status >= 0; }

    Structure& s_;
    int format_;
    int no_hydrogens_;
    int derived_;
    int numbering_;
    // Open only for the text formats; the CIF path builds tables in s_.cif_file instead.
    FILE* out_ = nullptr;
    // The running atom serial is shared by write_atom_line, write_ter_record and the CIF
    // renumbering in WriteAtom, so TER records also take serial numbers in text output.
    int serial_ = 0;
    // Counted across all record writes and passed to WriteMasterRecord at the end.
    int remark_lines_ = 0;
    bool ok_ = true;
    // Maps an atom serial to its bonded partners. It is filled from component bonds of the first
    // model and from LINK and SSBOND, turned into CONECT records, then cleared.
    BondGraph bonds_;
};

int StructureExporter::Run(int header_only) {
    // Stored on the structure before any record is written.
    s_.writer_format = format_;
    if (Pdb()) {
        for (auto& model : s_.models) model->ReindexByOriginalOrder();
    }
    if (derived_ && !header_only) s_.WriteSeqresRecords(format_);
    if (Cif()) {
        // The structure's current CIF object is dropped and a new one is built on a fresh
        // temporary file, so only tables written below end up in the output.
        s_.cif_file.reset();
        s_.MakeTempFile();
        s_.cif_file = std::make_unique<CifFileObj>(s_.temp_file.c_str(), 2, 80, "?");
    } else {
        out_ = std::fopen(s_.output_file.c_str(), "w");
        if (out_ == nullptr) {
            error_log_printf(1, "%s: can not write file %s: %s\n", s_.name.c_str(), s_.output_file.c_str(),
                             std::strerror(errno));
            return -1;
        }
    }

    std::vector<int> order(static_cast<size_t>(record_token_count));
    for (int t = 0; t < record_token_count; ++t) order[static_cast<size_t>(t)] = t;
    // Record kinds are emitted by their table row; stable_sort keeps token order for equal rows.
    // The kind is the token index plus one.
    std::stable_sort(order.begin(), order.end(),
                     [](int a, int b) { return record_tokens[a].row < record_tokens[b].row; });
    for (int t : order) {
        const int kind = t + 1;
        // Coordinates are written when the ATOMN position is reached, before the record-count
        // test, so they appear even when that record list is empty.
        if (kind == kind_ATOMN && !header_only) WriteCoordinates();
        const bool journal = kind == kind_JRNL;
        // JRNL is handled even without records, because citations come from their own lists.
        if (!journal && s_.CountRecords(t) == 0) continue;
        if (kind == kind_ZEBSQN || kind == kind_SYMTRA) continue;
        // PDB output leaves out ZEB-only kinds, MASTER, and REMARK at its own row. REMARK is
        // written right after the citations instead, and MASTER at the end.
        if (Pdb() && (record_tokens[t].zeb_only || kind == kind_REMARK || kind == kind_MASTER)) continue;
        if (journal) {
            if (Cif()) {
                WriteCitationTables();
            } else {
                Check(s_.WriteCitations(out_, format_, &remark_lines_));
                if (Pdb()) Check(s_.WriteRecords(out_, kind_REMARK - 1, kPdbText, &remark_lines_, 0));
            }
        } else if (Cif()) {
            WriteRecordTable(t, 0);
        } else {
            Check(s_.WriteRecords(out_, t, format_, &remark_lines_, 0));
        }
    }

    if (Cif()) {
        const int status = s_.cif_file->Write(s_.output_file.c_str(), 0, 0);
        if (status < 0) {
            error_log_printf(1, "%s: can not write file %s\n", s_.name.c_str(), s_.output_file.c_str());
            return -1;
        }
        return 0;
    }
    if (Pdb()) {
        s_.WriteMasterRecord(out_, remark_lines_);
        // "END" plus 77 spaces pads the line to 80 columns.
        std::fprintf(out_, "END%77s\n", "");
    } else {
        std::fprintf(out_, "END\n");
    }
    ok_ = ok_ && std::ferror(out_) == 0;
    // fclose is called before ok_ is tested, so the file is closed even after an earlier failure.
    ok_ = std::fclose(out_) == 0 && ok_;
    out_ = nullptr;
    if (!ok_) {
        error_log_printf(1, "%s: writing file %s failed\n", s_.name.c_str(), s_.output_file.c_str());
        return -1;
    }
    return 0;
}

// The table is named ZEB_ plus the token name, with one column per field from field 1 on; field f
// goes to column f - 1.
void StructureExporter::WriteRecordTable(int token_index, int journal) {
    RecordList* list = journal ? s_.JrnlRecords(token_index) : s_.Records(token_index);
    if (list == nullptr || list->First() == nullptr) return;
    const RecordToken& token = journal ? jrnl_tokens[token_index] : record_tokens[token_index];
    const std::string table_name = format_text("ZEB_%s", token.name);
    auto table = std::make_unique<ISTable>(table_name.c_str());
    for (int f = 1; f < token.field_count; ++f) table->AddColumn(token.fields[static_cast<size_t>(f)].name.c_str(), 0);
    // serial_no is a 1-based field number. Records with an empty serial field get their 1-based
    // position in the list, written into the record itself; for example, serial_no 2 fills field
    // 1.
    const bool numbered = !journal && token.matrix_field == 0 && token.serial_no > 0;
    int ordinal = 0;
    for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
        ++ordinal;
        if (numbered && text_of(record, token.serial_no - 1).empty()) {
            record_set_field_int(record, ordinal, token.serial_no - 1);
        }
        // The new row's position is the row count before it.
        const int row = table->NumRows();
        table->AddRow();
        for (int f = 1; f < token.field_count; ++f) {
            std::string text = text_of(record, f);
            // Fields not marked mixed_cases are uppercased, but journal fields never are.
            // strip_trailing returns the length without trailing blanks, which the resize then
            // keeps.
            if (!journal && !token.fields[static_cast<size_t>(f)].mixed_cases) str_to_upper(text.data());
            text.resize(static_cast<size_t>(strip_trailing(text.data())));
            table->UpdateCell(CifString(text.c_str()), f - 1, row);
        }
    }
    // The table's ownership passes to the CIF object.
    s_.cif_file->WriteTable(table.release(), block_name(s_).c_str(), table_name.c_str());
}

void StructureExporter::WriteCitationTables() {
    // Citation defaults are filled in before the JRNL tables are written, in table-row order like
    // the records.
    apply_citation_defaults(s_);
    std::vector<int> kinds(static_cast<size_t>(jrnl_token_count));
    for (int j = 0; j < jrnl_token_count; ++j) kinds[static_cast<size_t>(j)] = j;
    std::stable_sort(kinds.begin(), kinds.end(), [](int a, int b) { return jrnl_tokens[a].row < jrnl_tokens[b].row; });
    for (int j : kinds) WriteRecordTable(j, 1);
}

void StructureExporter::WriteCoordinates() {
    int exported = 0;
    for (const auto& model : s_.models) exported += model->export_flag != 0 ? 1 : 0;
    // Nothing is written when no model is marked for export or the ATOMN token is undefined.
    if (exported == 0 || kind_ATOMN <= 0) return;
    std::unique_ptr<ISTable> table;
    if (Cif()) {
        // Column 0 holds the model number and every ATOMN field from field 0 on follows, so field
        // f lands in column f + 1, as in WriteAtomRow.
        table = std::make_unique<ISTable>("ZEB_atom_site");
        table->AddColumn("zeb_model", 0);
        const RecordToken& atom = record_tokens[kind_ATOMN - 1];
        for (int f = 0; f < atom.field_count; ++f) table->AddColumn(atom.fields[static_cast<size_t>(f)].name.c_str(), 0);
    }
    bonds_.clear();
    bool first = true;
    for (auto& model : s_.models) {
        if (model->export_flag == 0) continue;
        if (Pdb()) model->ReindexByOriginalOrder();
        // MODEL and ENDMDL frames appear only in text output with more than one exported model.
        // PDB pads both to 80 columns: 10 + 4 + 26 + 40 for MODEL, and 6 + 34 + 40 for ENDMDL.
        const bool framed = exported > 1 && !Cif();
        if (framed) {
            if (Pdb()) {
                std::fprintf(out_, "MODEL     %4d%26s%40s\n", model->model_number, "", "");
            } else {
                std::fprintf(out_, "MODEL     %4d\n", model->model_number);
            }
        }
        // Component bonds are gathered only from the first exported model, and only for PDB text
        // with derived records on.
        WriteModelAtoms(*model, table.get(), first && Pdb() && derived_);
        first = false;
        if (framed) {
            if (Pdb()) {
                std::fprintf(out_, "ENDMDL%34s%40s\n", "", "");
            } else {
                std::fprintf(out_, "ENDMDL\n");
            }
        }
    }
    if (Pdb() && derived_) BuildConectRecords();
    if (Cif()) s_.cif_file->WriteTable(table.release(), block_name(s_).c_str(), "ZEB_atom_site");
}

// Chains with visible 0 are skipped. A chain type is a 1-based kind, and type 0 writes its atoms
// as HETAIN.
void StructureExporter::WriteModelAtoms(Model& model, ISTable* table, bool gather) {
    FieldBlock fields;
    FieldBlock last_atom;
    for (Chain* chain = model.GetFirstChain(); chain != nullptr; chain = model.GetNextChain()) {
        if (chain->visible == 0) continue;
        const int t = chain->type > 0 ? chain->type - 1 : kind_HETAIN - 1;
        bool any = false;
        for (Residue* residue = chain->GetFirstResidue(); residue != nullptr; residue = chain->GetNextResidue()) {
            for (Atom* atom = residue->GetFirstAtom(); atom != nullptr; atom = residue->GetNextAtom()) {
                if (no_hydrogens_ && atom->IsHydrogen()) continue;
                WriteAtom(table, t, *atom, fields, model.model_number);
                // The last written atom's fields are kept for the chain's TER record.
                last_atom = fields;
                any = true;
            }
            const std::string name = residue->GetName();
            // Non-standard residues other than HOH and DOD add their component's bonds when the
            // component is found.
            if (gather && !is_standard_residue(name.c_str()) && name != "HOH" && name != "DOD") {
                if (const ChemComponent* component = find_component(name.c_str())) {
                    bond_graph_add_residue(bonds_, *component, *residue);
                }
            }
        }
        const int kind = chain->type;
        // TER is written only in text output for a chain that wrote at least one atom, and only
        // for ATOMN or ATOMP chains, plus ATOMS chains outside PDB.
        const bool ter = !Cif() && any &&
                         (kind == kind_ATOMN || kind == kind_ATOMP || (!Pdb() && kind == kind_ATOMS));
        if (ter) Check(write_ter_record(out_, &serial_, numbering_, last_atom));
    }
}

void StructureExporter::WriteAtom(ISTable* table, int token_index, Atom& atom, FieldBlock& fields,
                                  int model_number) {
    // In CIF output atoms are renumbered 1, 2, 3 in write order. In text output write_atom_line
    // assigns the serial, and the atom takes it afterwards.
    if (Cif()) atom.SetId(++serial_);
    // kAbsentResidueNumber is written as an empty field.
    auto number = [](int value) { return value == kAbsentResidueNumber ? std::string() : std::to_string(value); };
    fields.Clear();
    fields[kAtomRecordName] = record_tokens[token_index].name;
    fields[kAtomSerial] = std::to_string(atom.GetId());
    fields[kAtomName] = atom.GetLabelAtomId();
    fields[kAtomAltLoc] = atom.GetLabelAltId();
    fields[kAtomResidueName] = atom.GetLabelCompId();
    fields[kAtomChain] = atom.GetLabelAsymId();
    fields[kAtomResidueNumber] = number(atom.GetLabelSeqId());
    fields[kAtomInsCode] = atom.GetInsCode();
    const COORD p = atom.GetCoord();
    fields[kAtomX] = format_text("%.4f", p.x);
    fields[kAtomY] = format_text("%.4f", p.y);
    fields[kAtomZ] = format_text("%.4f", p.z);
    fields[kAtomOccupancy] = format_text("%6.2f", static_cast<double>(atom.GetOccupancy()));
    fields[kAtomBIso] = format_text("%6.2f", static_cast<double>(atom.GetBIso()));
    if (atom.GetFootnoteId() != kAbsentFootnote) fields[kAtomFootnote] = std::to_string(atom.GetFootnoteId());
    fields[kAtomNotInAsym] = atom.GetNotInAsym();
    fields[15] = number(atom.GetAuthSeqId());
    fields[16] = atom.GetAuthCompId();
    fields[17] = atom.GetAuthAsymId();
    fields[18] = atom.GetAuthAtomId();
    fields[19] = number(atom.GetZebAuthSeqId());
    fields[20] = atom.GetZebAuthCompId();
    fields[21] = atom.GetZebAuthAsymId();
    fields[22] = atom.GetZebAuthAtomName();
    fields[kAtomElement] = atom.GetTypeSymbol();
    // The ATOM fields are kept so each SIGATM, ANISOU or SIGUIJ record starts from them with only
    // the record name, serial and values replaced. `fields` is restored at the end so the caller's
    // TER copy holds the ATOM line.
    const FieldBlock atom_fields = fields;
    if (Cif()) {
        WriteAtomRow(table, token_index, fields, model_number);
    } else {
        Check(write_atom_line(out_, token_index, &serial_, fields, numbering_, atom.GetAlign(), nullptr));
        atom.SetId(serial_);
    }
    auto write_auxiliary = [&](int kind, const char* name, const std::vector<std::string>& values) {
        if (kind <= 0) return;
        FieldBlock aux = atom_fields;
        aux[kAtomRecordName] = name;
        aux[kAtomSerial] = std::to_string(atom.GetId());
        // The values overwrite consecutive fields starting at kAtomX: five for SIGATM and six for
        // the anisotropic records.
        for (size_t i = 0; i < values.size(); ++i) aux[kAtomX + static_cast<int>(i)] = values[i];
        if (Cif()) {
            WriteAtomRow(table, kind - 1, aux, model_number);
        } else {
            Check(write_atom_line(out_, kind - 1, &serial_, aux, numbering_, atom.GetAlign(), nullptr));
        }
    };
    if (atom.HasEsd()) {
        const Atom::EsdBlock esd = atom.GetEsd();
        write_auxiliary(kind_SIGATM, "SIGATM",
                        {format_text("%8.3f", static_cast<double>(esd[0])), format_text("%8.3f", static_cast<double>(esd[1])),
                         format_text("%8.3f", static_cast<double>(esd[2])), format_text("%6.2f", static_cast<double>(esd[3])),
                         format_text("%6.2f", static_cast<double>(esd[4]))});
    }
    auto six = [](const Atom::AnisoBlock& u) {
        std::vector<std::string> values;
        for (int32_t v : u) values.push_back(std::to_string(v));
        return values;
    };
    if (atom.HasAniso()) write_auxiliary(kind_ANISOU, "ANISOU", six(atom.GetAniso()));
    if (atom.HasAnisoEsd()) write_auxiliary(kind_SIGUIJ, "SIGUIJ", six(atom.GetAnisoEsd()));
    fields = atom_fields;
}

// A null table, as in text output, writes nothing. Column 0 gets the model number and field f goes
// to column f + 1, up to kAtomElement and the table's width.
void StructureExporter::WriteAtomRow(ISTable* table, int token_index, FieldBlock& fields, int model_number) {
    (void)token_index;
    if (table == nullptr) return;
    const int row = table->NumRows();
    table->AddRow();
    table->UpdateCell(CifString(std::to_string(model_number).c_str()), 0, row);
    for (int f = 0; f <= kAtomElement && f + 1 < table->NumColumns(); ++f) {
        table->UpdateCell(CifString(fields[f].c_str()), f + 1, row);
    }
}

void StructureExporter::BuildConectRecords() {
    // Only the first exported model is searched, the same one whose component bonds were gathered.
    Model* model = nullptr;
    for (auto& m : s_.models) {
        if (m->export_flag != 0) {
            model = m.get();
            break;
        }
    }
    if (model != nullptr) {
        auto atom_of = [&](TextRecord* record, int atom, int residue, int chain, int number, int ins,
                           int alt) -> Atom* {
            const std::vector<Atom*> atoms =
                model->FindAtomsByAuthChain(text_of(record, atom).c_str(), text_of(record, chain).c_str(),
                                            text_of(record, residue).c_str(), std::atoi(text_of(record, number).c_str()),
                                            text_of(record, ins).c_str());
            // The alt id must match exactly, so an empty LINK alt id picks only atoms without one.
            const std::string wanted = text_of(record, alt);
            for (Atom* a : atoms) {
                if (wanted == a->GetLabelAltId()) return a;
            }
            return nullptr;
        };
        if (RecordList* links = s_.Records(kind_LINK - 1)) {
            for (TextRecord* link = links->First(); link != nullptr; link = link->next) {
                const std::string s1 = text_of(link, 13);
                const std::string s2 = text_of(link, 14);
                // Links with a symmetry operator other than identity (blank, "1_555" or "1555") on
                // either side are skipped, since both atoms must be in the written model.
                if (!(s1.empty() || s1 == "1_555" || s1 == "1555") || !(s2.empty() || s2 == "1_555" || s2 == "1555")) {
                    continue;
                }
                Atom* a = atom_of(link, 1, 3, 4, 5, 6, 2);
                Atom* b = atom_of(link, 7, 9, 10, 11, 12, 8);
                if (a != nullptr && b != nullptr) {
                    bond_graph_add_bond(bonds_, a->GetId(), b->GetId());
                    bond_graph_add_bond(bonds_, b->GetId(), a->GetId());
                }
            }
        }
        if (RecordList* ssbonds = s_.Records(kind_SSBOND - 1)) {
            for (TextRecord* ss = ssbonds->First(); ss != nullptr; ss = ss->next) {
                // SSBOND fields 2 to 5 and 6 to 9 hold residue name, chain, number and insertion
                // code. Every SG pair with agreeing alt ids closer than 3.0 Å is bonded both ways.
                const std::vector<Atom*> first = model->FindAtomsByAuthChain(
                    "SG", text_of(ss, 3).c_str(), text_of(ss, 2).c_str(), std::atoi(text_of(ss, 4).c_str()),
                    text_of(ss, 5).c_str());
                const std::vector<Atom*> second = model->FindAtomsByAuthChain(
                    "SG", text_of(ss, 7).c_str(), text_of(ss, 6).c_str(), std::atoi(text_of(ss, 8).c_str()),
                    text_of(ss, 9).c_str());
                for (Atom* a : first) {
                    for (Atom* b : second) {
                        if (!alt_ids_agree(*a, *b) || a->Distance(*b) >= 3.0) continue;
                        bond_graph_add_bond(bonds_, a->GetId(), b->GetId());
                        bond_graph_add_bond(bonds_, b->GetId(), a->GetId());
                    }
                }
            }
        }
    }
    const int conect = get_token_index("CONECT");
    // The CONECT list is cleared and rebuilt from bonds_.
    RecordList* list = s_.Records(conect);
    if (list != nullptr) {
        list->Clear();
        for (const auto& [serial, partners] : bonds_) {
            TextRecord* record = nullptr;
            int f = 0;
            for (int partner : partners) {
                // Field 1 holds the serial and fields 2 to 5 up to four partners; six partners
                // give one record of four and one of two. Serials without partners produce no
                // record.
                if (record == nullptr || f > 5) {
                    record = list->Append(record_tokens[conect]);
                    record_set_field_int(record, serial, 1);
                    f = 2;
                }
                record_set_field_int(record, partner, f++);
            }
        }
    }
    // Emptied so the next export starts without these bonds.
    bonds_.clear();
}

}  // namespace

// Adds an empty partner set without touching an existing one.
void bond_graph_add_atom(BondGraph& graph, int serial) { graph.try_emplace(serial); }

// Creates the entry when the serial is new.
void bond_graph_add_bond(BondGraph& graph, int serial, int partner) { graph[serial].insert(partner); }

void bond_graph_add_residue(BondGraph& graph, const ChemComponent& component, Residue& residue) {
    // Single-atom components or residues have no internal bonds to add.
    if (component.atomCount <= 1 || residue.AtomCount() <= 1) return;
    for (int i = 0; i < component.atomCount; ++i) {
        const ComponentAtom* atom = component.GetAtom(i);
        if (atom == nullptr || atom->BondCount() == 0) continue;
        // All atoms with the component atom's name take part, one per alt conformation. Each bond
        // is added from this atom only, so the reverse appears only when the component also lists
        // it from the partner.
        const std::vector<Atom*> own = residue.FindAtomsByName(atom->name.c_str());
        for (int k = 0; k < atom->BondCount(); ++k) {
            const std::vector<Atom*> partners = residue.FindAtomsByName(atom->BondedAtom(k));
            for (Atom* a : own) {
                for (Atom* b : partners) {
                    if (!alt_ids_agree(*a, *b)) continue;
                    bond_graph_add_atom(graph, a->GetId());
                    bond_graph_add_bond(graph, a->GetId(), b->GetId());
                }
            }
        }
    }
}

// Returns Run's result: 0 on success, -1 when the file could not be opened or written.
int Structure::WriteFile(int format, int no_hydrogens, int derived, int numbering, int header_only) {
    StructureExporter exporter(*this, format, no_hydrogens, derived, numbering);
    return exporter.Run(header_only);
}
