// Records whose residue references the letter checks verify: for each record
// kind, which template fields name the atom, chain, residue name, residue
// number and insertion code of each residue it refers to.
#pragma once

inline constexpr int kResidueReferenceRows = 12;

struct ResidueReferenceRecord {
    const char* record_name;
    int template_index;  // -1 until completed; -1 also when there is no such template
    int end_count;       // 1 to 4 references per record
    int group;
    // Per end: atom name, chain, residue name, residue number, insertion
    // code field numbers; 0 when the record has no such field.
    int ends[4][5];
};

extern ResidueReferenceRecord residue_reference_records[kResidueReferenceRows];

// Fills each row's template index from the loaded record templates.
void complete_residue_reference_table();
