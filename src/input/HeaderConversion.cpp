/*
 * Converts the header of a fixed-column text file while the reader walks its records, then writes
 * CIF tables from what it gathered. The reader hands each named line to TakeLine. SEQRES lines
 * build one-letter sequences per chain, plus a SEQRES record in mode 2. COMPND and SOURCE lines
 * are copied into header_text_ and rewound so the reader parses them. Other converted kinds are
 * copied into coordinate_text_. Finish must follow the last TakeLine: it groups chains with equal
 * sequences into entities for entity_poly and, in mode 1, stores the gathered text with the
 * rewritten coordinate section as one cell; StoreTable opens the CIF file object on first use.
 */
#include "input/HeaderConversion.h"

#include <cstring>
#include <memory>

#include "cif/CifFileObj.h"
#include "core/CifString.h"
#include "core/TextUtil.h"
#include "input/FixedColumn.h"
#include "model/Structure.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

namespace {

// The kinds whose lines are taken whole: COMPND and SOURCE go to the header
// text and are read as records too; the others go to the coordinate text.
bool is_converted(const std::string& name) {
    // The match is exact and case-sensitive, so a lower-case name is not converted and TakeLine
    // hands it back to the reader.
    static const char* const kKinds[] = {"SEQRES", "COMPND", "SOURCE", "HELIX",  "SHEET", "TURN",
                                         "LINK",   "HYDBND", "MODRES", "SSBOND", "SITE",  "SLTBRG"};
    for (const char* kind : kKinds) {
        if (name == kind) return true;
    }
    return false;
}

// Takes up to `count` characters from zero-based column `first` through compact_text; a line
// shorter than `first` yields the compacted empty string. Example: columns(line, 11, 1) takes the
// twelfth character, where the chain identifier sits.
std::string columns(const std::string& line, size_t first, size_t count) {
    return compact_text(first < line.size() ? line.substr(first, count) : std::string());
}

std::string strip_line_end(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

bool HeaderConversion::EndsHeader(const std::string& record_name) {
    return record_name == "ATOM" || record_name == "HETATM" || record_name == "MODEL";
}

bool HeaderConversion::TakeLine(TextStream& in, int token_index, const std::string& record_name,
                                size_t line_start) {
    if (!is_converted(record_name)) return false;
    // Remembered so COMPND and SOURCE lines can be rewound to just after their name once their
    // text has been copied.
    const size_t after_name = in.Position();
    std::string rest;
    read_rest_of_line(rest, in);
    rest = strip_line_end(rest);
    if (record_name == "SEQRES") {
        // SEQRES is cut from the raw text, not from `rest`, because its columns count from the
        // line's first byte; without a following newline the line runs to the end of the text.
        const size_t line_end = in.Text().find('\n', line_start);
        const std::string line = in.Text().substr(line_start, line_end == std::string::npos
                                                                  ? std::string::npos
                                                                  : line_end - line_start);
        AddSeqresLine(line);
        // Only mode 2 with a known token keeps a record: field 1 from columns 8-9, field 2 from
        // 11, field 3 from 13-16, then fields 4 to 16 from four-column slots at 19, 23, ... up to
        // 67 for k = 12.
        if (mode_ == 2 && token_index >= 0) {
            if (RecordList* list = s_.Records(token_index)) {
                TextRecord* record = list->Append(record_tokens[token_index]);
                record_set_field(record, columns(line, 8, 2).c_str(), 1);
                record_set_field(record, columns(line, 11, 1).c_str(), 2);
                record_set_field(record, columns(line, 13, 4).c_str(), 3);
                for (int k = 0; k < 13; ++k) {
                    record_set_field(record, columns(line, static_cast<size_t>(19 + 4 * k), 4).c_str(), 4 + k);
                }
            }
        }
        return true;
    }
    const std::string entry = format_text("%-6s%s\n", record_name.c_str(), rest.c_str());
    if (record_name == "COMPND" || record_name == "SOURCE") {
        header_text_ += entry;
        // Returning false after the rewind makes the reader parse this line as a COMPND or SOURCE
        // record too.
        in.Seek(after_name);
        return false;
    }
    coordinate_text_ += entry;
    return true;
}

void HeaderConversion::AddSeqresLine(const std::string& line) {
    seqres_seen_ = true;
    // A blank column 11, or a line too short to have one, gives the empty identifier, so all such
    // lines add to one unnamed chain.
    const std::string chain_id = line.size() > 11 && line[11] != ' ' ? line.substr(11, 1) : std::string();
    SeqresChain* chain = nullptr;
    for (SeqresChain& c : chains_) {
        if (c.chain_id == chain_id) chain = &c;
    }
    if (chain == nullptr) {
        chains_.push_back(SeqresChain{chain_id, 0, std::string(), 0});
        chain = &chains_.back();
    }
    const std::string names = columns(line, 19, std::string::npos);
    char word[64];
    for (const char* at = names.c_str(); at != nullptr;) {
        at = next_word(at, word, sizeof word);
        if (word[0] == '\0') break;
        const std::string code = amino_acid_three_to_one(word);
        // A one-character result is appended as it is; any other result is wrapped in parentheses,
        // e.g. "XYZ" becomes "(XYZ)".
        const std::string piece = code.size() == 1 ? code : "(" + code + ")";
        chain->sequence += piece;
        // Once the count passes 70 a newline follows the piece: 71 one-letter codes fill a line,
        // while a parenthesized piece can end a line a few characters later.
        chain->line_count += static_cast<int>(piece.size());
        if (chain->line_count > 70) {
            chain->sequence += '\n';
            chain->line_count = 0;
        }
    }
}

void HeaderConversion::StoreTable(ISTable* table, const char* name) {
    if (!s_.cif_file) {
        s_.MakeTempFile();
        s_.cif_file = std::make_unique<CifFileObj>(s_.temp_file.c_str(), 2, 80, "?");
    }
    s_.cif_file->WriteTable(table, s_.entry_id.c_str(), name);
}

void HeaderConversion::Finish(TextStream& in, size_t coordinates_start) {
    // Without any SEQRES line the COMPND and SOURCE lists are emptied (kinds are one-based, hence
    // kind - 1) and no entity_poly table is written.
    if (!seqres_seen_) {
        for (int kind : {kind_COMPND, kind_SOURCE}) {
            if (RecordList* list = s_.Records(kind - 1)) list->Clear();
        }
    } else {
        // With SEQRES present the copied COMPND and SOURCE text is dropped, so in mode 1 the
        // stored cell holds only coordinate text.
        header_text_.clear();
        // Chains with the same sequence share an entity.
        int entities = 0;
        // Each chain takes the entity of the first earlier chain with an identical sequence, else
        // the next new number. Example: chains A, B, C with sequences s1, s2, s1 get entities 1,
        // 2, 1, giving two rows, the first listing "A,C".
        for (size_t i = 0; i < chains_.size(); ++i) {
            for (size_t j = 0; j < i && chains_[i].entity == 0; ++j) {
                if (chains_[j].sequence == chains_[i].sequence) chains_[i].entity = chains_[j].entity;
            }
            if (chains_[i].entity == 0) chains_[i].entity = ++entities;
        }
        auto table = std::make_unique<ISTable>("entity_poly");
        table->AddColumn("entity_id", 16);
        table->AddColumn("zeb_seq_one_letter_code", 16);
        table->AddColumn("zeb_chain_id", 16);
        for (int entity = 1; entity <= entities; ++entity) {
            const int row = table->NumRows();
            std::string chain_ids;
            for (const SeqresChain& chain : chains_) {
                if (chain.entity != entity) continue;
                if (chain_ids.empty()) {
                    table->AddRow();
                    table->UpdateCell(CifString(std::to_string(entity).c_str()), 0, row);
                    table->UpdateCell(CifString(chain.sequence.c_str()), 1, row);
                    chain_ids = chain.chain_id;
                } else {
                    chain_ids += "," + chain.chain_id;
                }
            }
            table->UpdateCell(CifString(chain_ids.c_str()), 2, row);
        }
        StoreTable(table.release(), "entity_poly");
    }
    if (mode_ != 1) return;
    ConvertCoordinates(in, coordinates_start);
    auto table = std::make_unique<ISTable>("zeb_original_zeb_coordinates");
    table->AddColumn("coord_section", 16);
    table->AddRow();
    table->UpdateCell(CifString((header_text_ + coordinate_text_).c_str()), 0, 0);
    StoreTable(table.release(), "zeb_original_zeb_coordinates");
}

void HeaderConversion::ConvertCoordinates(TextStream& in, size_t start) {
    if (start >= in.Size()) return;
    in.Seek(start);
    std::string name;
    std::string text;
    std::string line;
    int line_counter = 0;
    int serial = 0;
    FieldBlock fields;
    for (;;) {
        int t = read_record_name(in, name, &line_counter);
        if (t == -2) break;
        if (name == "END") break;
        const bool atom = name == "ATOM" || name == "HETATM" || name == "SIGATM" || name == "ANISOU" ||
                          name == "SIGUIJ";
        // Non-atom records, and unknown names other than HETATM, are copied as text; a HETATM
        // without its own token is read with the ATOM layout.
        if (!atom || (t < 0 && name != "HETATM")) {
            read_rest_of_line(text, in);
            coordinate_text_ += format_text("%-6s%s\n", name.c_str(), strip_line_end(text).c_str());
            continue;
        }
        if (t < 0) t = kind_ATOMN - 1;
        fields.Clear();
        fields[kAtomRecordName] = name;
        const RecordToken& token = record_tokens[t];
        bool line_ended = false;
        // Field reading stops at the first field starting at column 72 or later, at the end of the
        // token's fields or the field block, or when read_record_field reports the line ended.
        for (int f = 1; f < token.field_count && f < kFieldBlockSize; ++f) {
            if (token.fields[static_cast<size_t>(f)].start_column >= 72) break;
            if (read_record_field(in, t, f, fields[f], nullptr) == 0) {
                line_ended = true;
                break;
            }
        }
        if (!line_ended) skip_line(in);
        const int numbered[] = {kAtomResidueNumber, kAtomResidueName, kAtomChain, kAtomName};
        // The residue number, residue name, chain and atom name are copied into slots 15-18 and
        // again into 19-22 for the named-record layout.
        for (int k = 0; k < 4; ++k) {
            fields[15 + k] = fields[numbered[k]];
            fields[19 + k] = fields[numbered[k]];
        }
        format_atom_line(line, t, &serial, fields, kLayoutZebNamedRecord, -1, nullptr);
        coordinate_text_ += line + "\n";
    }
}
