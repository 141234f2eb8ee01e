// Stand-ins for steps that other branches are building (the crystal record,
// the text reader, the SEQRES records, the nomenclature steps); each goes
// when its real definition is merged.
#include "input/PendingSteps.h"

#include "model/AnalysisSteps.h"
#include "model/Structure.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

void ReadCrystalInfo(Structure&) {}
void import_remark350_biol_units(Structure&) {}
int Structure::ReadTextFile(int, int) { return 0; }
void Structure::CollectSeqres() {}
void Structure::WriteSeqresRecords(int) {}
void Structure::ClassifySequences() {
    for (auto& sequence : seqres) sequence->type = kind_ATOMP;
}
int remediate_hydrogen_names(Residue&, int, int, int, int) { return 0; }
void match_residue_to_component(Residue&, std::string&) {}
