// Biological-unit rows and the chain identifiers given to chains and their
// symmetry copies. The row readers and the renaming are ValidationEntry
// methods (model/ValidationEntry.h); the list searches and the identifier
// sequence are here so the pictures and the tests can use them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/EntryRecords.h"

using BiolGenList = std::vector<std::unique_ptr<BiolGenRecord>>;

// The chain identifiers in renaming order: A .. Z, AA, BA .. ZA, AB .. ZZ,
// then AAA, BAA, ... (the first letter runs fastest; after two letters a
// third one follows, so no identifier comes twice).
class ChainIdSequence {
  public:
    const std::string& Current() const { return current_; }
    void Advance();
    // The identifier at that 0-based place of the sequence.
    static std::string At(long index);

  private:
    long index_ = 0;
    std::string current_ = "A";
};

// The first non-empty row after `start` (-1: from the first) whose symmetry
// code is "1_555"; -1 when none.
int next_identity_record(int count, const BiolGenList& records, int start);
// The first non-empty row after `start` that copies the chain of row `model`
// (same old chain identifier, code not "1_555"); -1 when none or when the
// model slot is empty.
int next_symmetry_copy(int count, const BiolGenList& records, int model, int start);
// The first copy after `start` of the chain whose first row (in list order)
// carries `chain_id` as its new chain identifier; -1 when none.
int next_copy_of_chain(int count, const BiolGenList& records, int start, const std::string& chain_id);
