// structdump --geometry: the backbone-geometry records of an entry, one
// tab-separated line each.
#pragma once

class ValidationEntry;

// Runs the geometry step and prints its bond, angle and torsion records.
void dump_geometry(ValidationEntry& entry);
