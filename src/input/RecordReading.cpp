// Records of the text formats: lines joined into records by the templates'
// continuation rules, records stored in the record store, and SEQRES
// records turned into per-chain sequences.
#include <algorithm>
#include <cstring>

#include "input/FixedColumn.h"
#include "model/Structure.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

// Kinds are numbered from 1 and token indexes from 0, so kind k matches index k-1. A kind of 0 or
// less never matches.
bool is_kind(int token_index, int kind) { return kind > 0 && token_index == kind - 1; }

// A continued text takes the next piece directly after a hyphen, else after
// one blank.
void append_continued(std::string& pending, const std::string& piece) {
    // An empty piece adds nothing, so a blank continuation line leaves no stray blank. Example:
    // "ABC-" and "DEF" give "ABC-DEF", while "ABC" and "DEF" give "ABC DEF".
    if (piece.empty()) return;
    if (!pending.empty() && pending.back() != '-') pending += ' ';
    pending += piece;
}

// Field number (counted from 1, 0 none) as a block position, -1 for none.
int position_of(int field_number) { return field_number - 1; }

// A PDB atom line carries its element symbol in columns 77-78, past the
// ZEB-only columns that the PDB layout leaves out; it goes to the
// template's last field, type_symbol.
void take_pdb_element(const TextStream& in, const RecordToken& token, FieldBlock& line) {
    const int last = token.field_count - 1;
    if (last < 1 || last >= kFieldBlockSize || token.fields[static_cast<size_t>(last)].name != "type_symbol") return;
    const std::string& text = in.Text();
    // The stream position is clamped to the text and walked back to just after the previous
    // newline. That gives the start of the line being read.
    size_t start = std::min(in.Position(), text.size());
    while (start > 0 && text[start - 1] != '\n') --start;
    std::string symbol;
    // Offsets 76 and 77 from the line start are columns 77 and 78. Blanks are dropped, so " C"
    // gives "C", and a line shorter than 77 columns gives an empty symbol.
    for (size_t i = start + 76; i < start + 78 && i < text.size() && text[i] != '\n'; ++i) {
        if (text[i] != ' ') symbol += text[i];
    }
    line[last] = symbol;
}

}  // namespace

// Atom-like tokens and MODEL lines are not stored here. Each copied field is cleared in the block,
// which ReadRecord depends on: it fills only empty pending fields, so the next record starts
// fresh.
void Structure::StoreRecord(int token_index, int jrnl_index, FieldBlock& fields) {
    if (token_index >= 0 && (get_atom_token_flags(token_index) != 0 || is_kind(token_index, kind_MODEL))) return;
    const bool journal = token_index < 0 || is_kind(token_index, kind_JRNL);
    if (!journal) {
        RecordList* list = Records(token_index);
        if (list == nullptr) return;
        const RecordToken& token = record_tokens[token_index];
        TextRecord* record = list->Append(token);
        for (int i = 0; i < token.field_count && i < kFieldBlockSize; ++i) {
            record_set_field(record, fields[i].c_str(), i);
            fields[i].clear();
        }
        return;
    }
    RecordList* list = JrnlRecords(jrnl_index);
    if (list == nullptr) return;
    const RecordToken& token = jrnl_tokens[jrnl_index];
    TextRecord* record = list->Append(token, 1);
    for (int i = 0; i < token.field_count && i < kFieldBlockSize; ++i) {
        // Field 0 is "JRNL" for every citation, also one read from REMARK 1.
        if (i != 0) record_set_field(record, fields[i].c_str(), i);
        fields[i].clear();
    }
}

// Reads one line for template *token_index and merges it into the pending block. Before merging,
// it stores the pending block if that block already holds a finished record. An index outside the
// table skips the line.
void Structure::ReadRecord(TextStream& in, int* token_index, int* pending_index, const std::string& key,
                           int* jrnl_read, int jrnl_pending, const std::string& record_name, FieldBlock& pending,
                           int citation, int pending_citation, int layout, int force) {
    const int t = *token_index;
    if (t < 0 || t >= record_token_count) {
        skip_line(in);
        return;
    }
    std::string text;
    if (is_kind(t, kind_JRNL)) {
        if (jrnl_tokens == nullptr || jrnl_token_count == 0) {
            skip_line(in);
            return;
        }
        std::string number;
        if (read_subrecord_field(in, 0, 1, number) == 0) return;
        std::string tag;
        const int j = read_subrecord_tag(in, tag);
        *jrnl_read = j;
        // The line continues the pending citation only when three things hold: the sub-record kind
        // is unset or unchanged, the number matches, and citation equals pending_citation.
        // Otherwise the pending block is stored first, under the previous sub-record kind.
        const bool same_citation = (jrnl_pending == -1 || jrnl_pending == j) &&
                                   (citation != -1 || pending[1] == number) && citation == pending_citation;
        if (!same_citation) {
            pending[0] = "JRNL";
            StoreRecord(kind_JRNL - 1, jrnl_pending, pending);
            pending[0] = record_name;
        }
        if (citation == -1) {
            pending[1] = number;
        } else if (citation > 0) {
            pending[1] = std::to_string(citation);
        } else {
            pending[1].clear();
        }
        if (j < 0) {
            pending.Clear(3);
            skip_line(in);
            return;
        }
        pending[2] = jrnl_tokens[j].name;
        const RecordToken& sub = jrnl_tokens[j];
        const int c = position_of(sub.continuation);
        // Sub-record fields start at 3. The continuation field gathers every line's text, while
        // any other field keeps the first value it got. A zero return from the reader ends the
        // line.
        for (int f = 3; f < sub.field_count && f < kFieldBlockSize; ++f) {
            const int goes_on = read_subrecord_field(in, j, f, text);
            if (f == c) {
                append_continued(pending[f], text);
            } else if (pending[f].empty()) {
                pending[f] = text;
            }
            if (goes_on == 0) break;
        }
        return;
    }

    const RecordToken& token = record_tokens[t];
    const int count = std::min(token.field_count, kFieldBlockSize);
    // The line's fields go into a block of their own, kept between calls so
    // that its texts keep their storage; only this template's fields are
    // touched.
    static FieldBlock line;
    line.Clear(count);
    line[0] = record_name;
    for (int f = 1; f < count; ++f) {
        // In the PDB layout, the first ZEB-only field ends the line. The element symbol comes from
        // columns 77-78 and the rest is skipped, so later fields stay empty.
        if (layout == 2 && token.fields[static_cast<size_t>(f)].zeb_only) {
            take_pdb_element(in, token, line);
            skip_line(in);
            break;
        }
        if (read_record_field(in, t, f, line[f], nullptr) == 0) break;
    }

    const int s = position_of(token.serial_no);
    const int c = position_of(token.continuation);
    const int n = position_of(token.continuation_no);
    const int p = position_of(token.pdb_continued_no_field);
    const int kind = t + 1;
    bool store;
    // store is true when this line starts a new record. No store happens when the read is forced,
    // when nothing is pending, or for REMARK-like kinds. Otherwise serials are compared: pending
    // "1" and line "2" store the first record, and two empty serials also store.
    if (force || *pending_index == -1) {
        store = false;
    } else if (kind == kind_REMARK || kind == kind_PREMRK || kind == kind_PCOMPN || kind == kind_PSOURC) {
        store = false;
    } else if (n >= 0 && p < 0 && s >= 0 && line[s] == key) {
        store = false;
    } else if (p >= 0) {
        if (s >= 0 && line[s].empty()) {
            store = c >= 0 && line[c].find(": ") != std::string::npos;
        } else if (s < 0) {
            store = false;
        } else {
            store = line[s] != key;
        }
    } else if (c < 0 || token.matrix_field != 0) {
        store = true;
    } else if (kind == kind_HETNAM || kind == kind_HETSYN) {
        store = line[2] != pending[2];
    } else if (s < 0) {
        store = false;
    } else if (line[s].empty() && pending[s].empty()) {
        store = true;
    } else {
        store = line[s] != pending[s];
    }
    if (store) {
        StoreRecord(t, jrnl_pending, pending);
        pending[0] = record_name;
    }
    // The continuation field is appended. Any other field fills only an empty pending slot, by
    // swap, so the text is not copied; after a store, the new line's values take over.
    for (int k = 0; k < count; ++k) {
        if (k == c) {
            append_continued(pending[k], line[k]);
        } else if (pending[k].empty()) {
            pending[k].swap(line[k]);
        }
    }
}

void Structure::CollectSeqres() {
    // Runs only while no sequence exists. Each change of chain id opens a new sequence, so records
    // of one chain that are not adjacent give two sequences. Residues start at field 4, and "..."
    // is skipped.
    if (!seqres.empty()) return;
    RecordList* list = Records(kind_SEQRES - 1);
    if (list == nullptr) return;
    std::string chain = "XXX";
    Sequence* sequence = nullptr;
    for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
        const char* id = record_get_field(record, 2);
        const std::string chain_id = id != nullptr ? id : "";
        if (sequence == nullptr || chain_id != chain) {
            sequence = AddSequence();
            sequence->chain_id = chain_id;
            chain = chain_id;
        }
        for (int f = 4; f < record->field_count; ++f) {
            const char* residue = record_get_field(record, f);
            if (residue == nullptr || residue[0] == '\0') break;
            if (std::strcmp(residue, "...") == 0) continue;
            GrowSequence(*sequence);
            sequence->Append(residue);
        }
    }
    ClassifySequences();
}

void Structure::ClassifySequences() {
    const int kinds[] = {kind_ATOMN, kind_ATOMP, kind_ATOMS, kind_HETAIN};
    for (auto& sequence : seqres) {
        int counts[4] = {0, 0, 0, 0};
        for (const std::string& residue : sequence->elements) {
            int unknown = 0;
            const int kind = residue_token(residue.c_str(), &unknown);
            for (int k = 0; k < 4; ++k) {
                if (kind == kinds[k]) ++counts[k];
            }
        }
        // The kind with the most residues wins, and a tie goes to the earlier kind in the list.
        // Example: 10 ATOMP and 3 HETAIN residues give ATOMP. A sequence with none of these kinds
        // counts as ATOMN.
        int best = 0;
        for (int k = 1; k < 4; ++k) {
            if (counts[k] > counts[best]) best = k;
        }
        sequence->type = counts[best] > 0 ? kinds[best] : kind_ATOMN;
    }
}

void Structure::WriteSeqresRecords(int layout) {
    if (models.empty()) return;
    for (const char* kind : {"SEQRES", "PDBSQN", "PDBSQR", "ALTSQN", "ALTSQR"}) {
        if (RecordList* list = Records(get_token_index(kind))) list->Clear();
    }
    RecordList* list = Records(kind_SEQRES - 1);
    if (list == nullptr) return;
    Model& first = *models.front();
    for (int i = 0; i < first.OrderedChainCount(); ++i) {
        first.ChainAtOrder(i)->WriteSequenceRecords(layout, kind_SEQRES - 1, *list);
    }
    std::string chain = "XXX";
    int number = 0;
    // Field 1 is numbered per chain and restarts at 1 when the chain id changes, so chains A, A, B
    // give 1, 2, 1.
    for (TextRecord* record = list->First(); record != nullptr; record = record->next) {
        const char* id = record_get_field(record, 2);
        const std::string chain_id = id != nullptr ? id : "";
        number = chain_id == chain ? number + 1 : 1;
        chain = chain_id;
        record_set_field_int(record, number, 1);
    }
}
