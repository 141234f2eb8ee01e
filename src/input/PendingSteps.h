// Steps of other parts of the input that the mmCIF importer calls.
#pragma once

class Structure;

void ReadCrystalInfo(Structure& structure);
void import_remark350_biol_units(Structure& structure);
