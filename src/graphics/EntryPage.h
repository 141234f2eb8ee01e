// The HTML entry page "<base>.html": identifiers, the nucleic-acid features
// line, the compound name, the SEQRES sequences in one-letter code, the
// citation, space group and cell, the crystallization conditions and the
// refinement sentence. Gathering the page also writes "SEQUENCE.DAT".
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "graphics/EntryPageTexts.h"

class Structure;

struct EntryPageData {
    int nucleic_acid = 0;                // heading "Nucleic acid features"
    std::string heading;                 // "VORN ID: ..." line
    std::string features;                // empty when absent
    std::string compound;                // with its modifier line; empty when absent
    std::vector<std::string> sequences;  // one HTML text per SEQRES sequence
    EntryCitation citation;
    std::string space_group;             // empty when unknown
    std::string cell;                    // preformatted; empty when unknown
    std::optional<CrystallizationText> crystallization;
    std::string refinement;              // empty when absent
};

// Letter kinds: 0 default, 1 after -p, 2 after -zota. Writes the page whole
// into "<base>.html".
void WriteEntryPage(const Structure& s, const std::string& base_name, int letter_kind);
// The same page into an open stream, which the pictures then extend with
// their links; with a null stream only "SEQUENCE.DAT" is written.
void WriteEntryPage(const Structure& s, FILE* out, int letter_kind);

// `identifier` as stored; `pdb_id` may be empty.
EntryPageData GatherEntryPageData(const Structure& s, const std::string& identifier,
                                  const std::string& pdb_id);

// The sections in their fixed order.
void WriteEntryPageBody(FILE* out, const EntryPageData& data, int letter_kind, int method);

// The page line of one SEQRES sequence (codes wrapped 55 to a line) and its
// plain one-letter line for "SEQUENCE.DAT" (chain id, blank, the codes of
// the three-letter amino-acid names).
struct SequenceLines {
    std::string html;
    std::string plain;
};
SequenceLines format_sequence(const std::string& chain_id, const std::vector<std::string>& names);
