// The exporter's bond graph: atom serial numbers with the serials bonded
// to them, in ascending order, from which CONECT records are made.
// Structure::WriteFile (declared with the Structure) is the exporter.
#pragma once

#include <map>
#include <set>

class ChemComponent;
class Residue;

using BondGraph = std::map<int, std::set<int>>;

void bond_graph_add_atom(BondGraph& graph, int serial);
void bond_graph_add_bond(BondGraph& graph, int serial, int partner);
// The bonds the component gives between the residue's atoms (every
// alternate location, pairs with agreeing alternate ids), from each atom
// to its partners.
void bond_graph_add_residue(BondGraph& graph, const ChemComponent& component, Residue& residue);
