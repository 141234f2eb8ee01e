// The PDB and ZEB text reader: every record line into the record store,
// atom lines into residues and models, then sequences, identifier,
// experiment method and crystal record.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "input/FixedColumn.h"
#include "input/CrystalRecord.h"
#include "input/HeaderConversion.h"
#include "input/InputSteps.h"
#include "model/AnalysisSteps.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

// Kind constants count from 1 while token indexes count from 0, so kind 5 matches index 4; a kind
// of 0 or less matches nothing, not even the starting value -1 of previous.
bool is_kind(int token_index, int kind) { return kind > 0 && token_index == kind - 1; }

// The residue key of an atom line: chain, residue number, residue name,
// insertion code.
struct ResidueKeyText {
    // Each part starts as "xxx", so a fresh or reset key matches only an atom line whose four
    // fields hold that same text.
    std::string part[4] = {"xxx", "xxx", "xxx", "xxx"};

    bool Matches(const FieldBlock& fields) const {
        return part[0] == fields[kAtomChain] && part[1] == fields[kAtomResidueNumber] &&
               part[2] == fields[kAtomResidueName] && part[3] == fields[kAtomInsCode];
    }
    void Take(const FieldBlock& fields) {
        part[0] = fields[kAtomChain];
        part[1] = fields[kAtomResidueNumber];
        part[2] = fields[kAtomResidueName];
        part[3] = fields[kAtomInsCode];
    }
    void Reset() {
        for (std::string& p : part) p = "xxx";
    }
};

// What a REMARK line says before it is read: its remark number and, for
// REMARK 1, whether its text starts a new reference. The stream is put
// back where it was.
struct RemarkLookAhead {
    bool citation = false;      // a REMARK 1 line: read as a JRNL line
    bool new_reference = false;  // its text begins with "REFE"
};

// Reads field 1 (the remark number) and, when the read says the line goes on, field 2; seeking
// back to start lets the main loop read the whole line again through ReadRecord.
RemarkLookAhead look_at_remark(TextStream& in, int remark_index) {
    RemarkLookAhead seen;
    const size_t start = in.Position();
    std::string number;
    const int goes_on = read_record_field(in, remark_index, 1, number, nullptr);
    if (number == "1") {
        seen.citation = true;
        if (goes_on) {
            std::string text;
            read_record_field(in, remark_index, 2, text, nullptr);
            // The text keeps its leading blanks; "REFERENCE" starts in column 12.
            size_t at = 0;
            while (at < text.size() && text[at] == ' ') ++at;
            // When the text is all blanks, at equals its size and comparing the empty remainder
            // with "REFE" fails, so new_reference stays false.
            seen.new_reference = text.compare(at, 4, "REFE") == 0;
        }
    }
    in.Seek(start);
    return seen;
}

}  // namespace

// Returns 2 when there is no EXPDTA record or its field 2 is empty, and 1 when no phrase is found.
// Phrases are tried in table order, not by where they sit in the text: "NEUTRON DIFFRACTION; X-RAY
// DIFFRACTION" gives 2, because the X-ray entry comes first.
int experiment_method_code(Structure& structure) {
    int code = 2;
    RecordList* list = structure.Records(kind_EXPDTA - 1);
    TextRecord* record = list != nullptr ? list->First() : nullptr;
    if (record == nullptr) return code;
    const char* stored = record_get_field(record, 2);
    std::string text = stored != nullptr ? stored : "";
    // The copy is upper-cased in place, so a lower-case "nmr" still matches the phrase "NMR".
    str_to_upper(text.data());
    if (text.empty()) return code;
    static const struct {
        const char* phrase;
        int code;
    } kPhrases[] = {
        {"X-RAY DIFFRACTION", 2},     {"X-RAY POWDER DIFFRACTION", 2}, {"NMR", 4},
        {"SOLUTION SCATTERING", 128}, {"THEORETICAL MODEL", 8},        {"NEUTRON DIFFRACTION", 16},
        {"ELECTRON DIFFRACTION", 32}, {"CRYO-ELECTRON MICROSCOPY", 64}, {"ELECTRON TOMOGRAPHY", 64},
        {"ELECTRON MICROSCOPY", 64},  {"FIBER DIFFRACTION", 256},
    };
    for (const auto& entry : kPhrases) {
        if (text.find(entry.phrase) != std::string::npos) return entry.code;
    }
    return 1;
}

// A ZEBFIL identifier is used only when no entry id is set yet and field 1 holds at least one
// character.
void take_entry_id_from_zebfil(Structure& structure) {
    if (!structure.entry_id.empty()) return;
    RecordList* list = structure.Records(kind_ZEBFIL - 1);
    TextRecord* record = list != nullptr ? list->First() : nullptr;
    const char* id = record != nullptr ? record_get_field(record, 1) : nullptr;
    if (id != nullptr && id[0] != '\0') structure.entry_id = id;
}

// Format 2 selects layout 2, PDB numbering and remediation; format 7 gives numbering and
// remediation with layout 1; every other format uses layout 1 with none. With a nonzero
// conversion_mode the header lines go to HeaderConversion, and reading stops at the first line
// that ends the header. Returns 0 only when the file cannot be opened.
int Structure::ReadTextFile(int format, int conversion_mode) {
    TextStream in;
    if (!in.Open(input_file.c_str())) {
        error_log_printf(1, "Can not read file %s!\n", name.c_str());
        return 0;
    }
    models.clear();

    const int layout = format == 2 ? 2 : 1;
    const int pdb_numbering = format == 2 || format == 7 ? 1 : 0;
    const bool remediate = format == 2 || format == 7;
    const int jrnl_index = kind_JRNL - 1;
    const int remark_index = kind_REMARK - 1;

    FieldBlock fields;
    std::string key = "xxx";
    ResidueKeyText previous_residue;
    // Token index of the last record read, -1 before any; the fields of consecutive lines of one
    // kind gather in fields until StoreRecord writes them.
    int previous = -1;
    int jrnl_read = -1;
    int jrnl_pending = -1;
    int reference = -1;
    int pending_reference = -1;
    int new_chain = 0;
    int hydrogens = 0;
    int line_counter = 0;
    std::unique_ptr<Residue> residue;
    std::unordered_set<int> model_numbers;
    std::string record_name;
    std::string line;
    std::unique_ptr<HeaderConversion> conversion;
    if (conversion_mode != 0) conversion = std::make_unique<HeaderConversion>(*this, conversion_mode);
    size_t coordinates_start = std::string::npos;  // none until an atom line ends the header

    // Moves the open residue into the last model, adding a model when there is none. Remediated
    // formats first rename hydrogens, and any nonzero result sets hydrogens, and match
    // non-standard residues to components; other formats take the older nucleotide names.
    auto hand_over = [&]() {
        if (!residue) return;
        if (remediate) {
            if (remediate_hydrogen_names(*residue, format, 1, 0, 0) != 0) hydrogens = 1;
            if (!is_standard_residue(residue->GetName())) match_residue_to_component(*residue, nomenclature_report);
        } else {
            use_older_nucleotide_names(*residue);
        }
        if (models.empty()) AddModel();
        models.back()->AddResidue(new_chain, std::move(residue), reading_report, unrecognized_names);
        residue.reset();
    };

    for (;;) {
        int t = read_record_name(in, record_name, &line_counter);
        // -2 ends the input; fields still gathered from earlier lines are stored before leaving.
        if (t == -2) {
            StoreRecord(previous, jrnl_pending, fields);
            break;
        }
        const bool atom_line = (t >= 0 && get_atom_token_flags(t) != 0) || record_name == "ATOM" ||
                               record_name == "HETATM";
        if (conversion) {
            const size_t here = in.Position();
            // The current line starts just after the last line end before the cursor, or at 0 on
            // the first line: cursor 86 with the last line end at 79 gives 80.
            const size_t newline = here > 0 ? in.Text().rfind('\n', here - 1) : std::string::npos;
            const size_t line_start = newline == std::string::npos ? 0 : newline + 1;
            if (HeaderConversion::EndsHeader(record_name)) {
                // Pending fields are stored, and coordinates_start keeps the start of the
                // header-ending line for conversion->Finish.
                StoreRecord(previous, jrnl_pending, fields);
                coordinates_start = line_start;
                break;
            }
            // A line taken by the conversion is consumed there and never reaches the record store.
            if (conversion->TakeLine(in, t, record_name, line_start)) continue;
        }
        if (atom_line && t < 0) t = kind_ATOMN - 1;
        if (atom_line && models.empty()) AddModel();
        // key carries the serial field of the last record of the same kind into ReadRecord, so it
        // is reset when the kind changes.
        if (t != previous) key = "xxx";

        // Pending fields are stored, the MODEL line itself is read, and a model numbered from its
        // field 1 is added; a repeated number is logged but the model is still kept.
        if (record_name == "MODEL") {
            // The residue being filled belongs to the model before.
            hand_over();
            StoreRecord(previous, jrnl_pending, fields);
            ReadRecord(in, &t, &previous, key, &jrnl_read, jrnl_pending, record_name, fields, reference,
                       pending_reference, layout, 0);
            Model* model = AddModel();
            model->model_number = std::atoi(fields[1].c_str());
            if (!model_numbers.insert(model->model_number).second) {
                error_log_printf(1, "%s: duplicate MODEL number %d\n", name.c_str(), model->model_number);
            }
            fields.Clear();
            previous_residue.Reset();
            previous = t;
            continue;
        }
        if (record_name == "TER") {
            hand_over();
            // Set after the hand-over, so the first residue handed over after TER carries
            // new_chain 1; the next residue start sets it back to 0.
            new_chain = 1;
            skip_line(in);
            continue;
        }
        if (record_name == "ENDMDL") {
            hand_over();
            skip_line(in);
            continue;
        }
        // A line whose record name has no token and is not an atom line is skipped whole.
        if (t < 0) {
            skip_line(in);
            continue;
        }

        // Only format 2 reads REMARK 1 lines as JRNL. The first REFERENCE gets 1 when JRNL records
        // already exist and 0 otherwise; each later one adds 1. A JRNL run followed by anything
        // other than REMARK or JRNL resets the count to -1.
        if (format == 2) {
            if (is_kind(previous, kind_JRNL) && !is_kind(t, kind_REMARK) && !is_kind(t, kind_JRNL)) reference = -1;
            if (record_name == "REMARK") {
                const RemarkLookAhead seen = look_at_remark(in, remark_index);
                if (seen.new_reference) {
                    if (reference == -1) {
                        bool cited = false;
                        for (const RecordList& list : jrnl_records) cited = cited || list.First() != nullptr;
                        reference = cited ? 1 : 0;
                    } else {
                        ++reference;
                    }
                }
                if (seen.citation) {
                    t = jrnl_index;
                    record_name = "JRNL";
                }
            }
        }

        bool stored = false;
        const bool previous_is_jrnl = is_kind(previous, kind_JRNL);
        // Pending fields are stored when the previous line was a REMARK (each REMARK line is
        // stored on its own), when the line is PREMRK, PCOMPN or PSOURC, when the kind changed
        // from a kind other than JRNL, or when a JRNL run ends; otherwise consecutive lines of one
        // kind gather into one record.
        if (is_kind(previous, kind_REMARK) || is_kind(t, kind_PREMRK) || is_kind(t, kind_PCOMPN) ||
            is_kind(t, kind_PSOURC) || (previous != -1 && !previous_is_jrnl && previous != t) ||
            (previous_is_jrnl && !is_kind(t, kind_JRNL))) {
            StoreRecord(previous, jrnl_pending, fields);
            fields[0] = record_name;
            stored = true;
        }
        ReadRecord(in, &t, &previous, key, &jrnl_read, jrnl_pending, record_name, fields, reference,
                   pending_reference, layout, stored ? 1 : 0);

        if (atom_line) {
            const bool auxiliary = (get_atom_token_flags(t) & kAtomTokenAuxiliary) != 0;
            // A new residue starts when none is open or when chain, number, name or insertion code
            // differ from the atom line before; a matching auxiliary record attaches to the open
            // residue.
            if (!residue || !previous_residue.Matches(fields)) {
                if (auxiliary) {
                    // An auxiliary record belongs to the atom line before it;
                    // without one it is reported and passed over.
                    // The line as read: its own serial and numbering.
                    int serial = std::atoi(fields[kAtomSerial].c_str());
                    FieldBlock copy = fields;
                    format_atom_line(line, t, &serial, copy, 4, -1, nullptr);
                    error_log_printf(1, "No coordinate record for following auxiliary record:\n%s\n", line.c_str());
                    fields.Clear();
                    previous = t;
                    continue;
                }
                if (residue) {
                    hand_over();
                    new_chain = 0;
                }
                residue = std::make_unique<Residue>();
                residue->SetName(fields[kAtomResidueName].c_str());
                const int number = std::atoi(fields[kAtomResidueNumber].c_str());
                residue->SetNumber(number);
                // The author number comes from field 15 when it is set: number 5 with field 15
                // "12" gives 12; an empty field 15 gives 5.
                residue->SetAuthNumber(fields[15].empty() ? number : std::atoi(fields[15].c_str()));
            }
            auto pointers = fields.Pointers();
            residue->AddAtomFromRecord(t, pointers.data(), pdb_numbering, reading_report);
            previous_residue.Take(fields);
            fields.Clear(kAtomElement + 1);
        }

        if (record_name == "END") {
            hand_over();
            break;
        }
        if (is_kind(t, kind_JRNL)) {
            // A JRNL sub-record is stored on a later StoreRecord through jrnl_pending; other kinds
            // remember their serial field (serial_no counts from 1) as the key, and an empty
            // serial keeps the old key.
            jrnl_pending = jrnl_read;
        } else {
            const int s = record_tokens[t].serial_no - 1;
            if (s >= 0 && s < kFieldBlockSize && !fields[s].empty()) key = fields[s];
        }
        previous = t;
        // Holds the reference number that was current when the last line was read, for the next
        // ReadRecord.
        pending_reference = reference;
    }

    take_entry_id_from_zebfil(*this);
    if (entry_id.empty()) {
        // Without a ZEBFIL id, the file name gives one: the directory is cut off, then everything
        // from the first dot, then it is upper-cased, so "data/1abc.pdb" gives "1ABC".
        std::string base = name;
        const size_t slash = base.rfind('/');
        if (slash != std::string::npos) base.erase(0, slash + 1);
        const size_t dot = base.find('.');
        if (dot != std::string::npos) base.resize(dot);
        str_to_upper(base.data());
        entry_id = base;
    }
    if (conversion) {
        // coordinates_start is still npos when no header-ending line was met.
        conversion->Finish(in, coordinates_start);
    } else {
        hand_over();
        // SEQRES are collected before the models are finished against them; when there are none,
        // WriteSeqresRecords(1) runs and the sequences are collected again.
        CollectSeqres();
        for (auto& model : models) model->Finish(seqres);
        if (seqres.empty()) {
            WriteSeqresRecords(1);
            CollectSeqres();
        }
    }
    // A COORDH record gets field 1 set to "Y", and one is appended when its list is empty; nothing
    // is set when there is no list for that token.
    if (hydrogens) {
        const int coordh = get_token_index("COORDH");
        if (RecordList* list = Records(coordh)) {
            TextRecord* record = list->First();
            if (record == nullptr) record = list->Append(record_tokens[coordh]);
            record_set_field(record, "Y", 1);
        }
    }
    method = experiment_method_code(*this);
    ReadCrystalInfo(*this);
    return 1;
}
