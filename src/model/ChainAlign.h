// The score of the alignment of a chain with its SEQRES (Chain::AlignSequence,
// Chain::CheckSequence and Chain::PrintAlignment are members of Chain).
#pragma once

// 5 when the SEQRES name and the coordinate residue name are the same
// residue (a leading "+" is ignored), else 0.
int align_score_residue_names(const char* seqres_name, const char* coord_name);

// Text of a SEQRES position that the coordinates lack, or of a coordinate
// residue that SEQRES does not list.
inline constexpr const char* kSequenceGap = "...";
