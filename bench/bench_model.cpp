// Building the structure model: residues placed into chains by
// Model::AddResidue, then Model::Finish (saccharide merging, chain types,
// atom order by component, chain order).
//
//   BM_BuildLargeModel: 165,000 atoms, the size of a large ribosome entry:
//     polymer chains of leucines with their C-N links, and waters.
//   BM_ManySmallChains: thousands of one-atom residues under one label
//     chain id, each becoming a chain of its own.
//   BM_ManyGlycans: thousands of two-residue saccharide chains, each under
//     its own label (merged at Finish) or all under one label.
//   BM_ManyAtomsOfOneName: one residue given N atoms of one name (a water
//     "residue" of a damaged file): Residue::AddAtom must stay linear.
//
// Residues are made before the clock runs; each run reports the heap that
// the finished model holds per atom (`heap_bytes_per_atom`, from mallinfo2).
// The component dictionary comes from the data root in VORNROOT, else the
// build's own root.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Atom.h"
#include "model/Model.h"
#include "model/Residue.h"
#include "model/Sequence.h"
#include "refdata/FilterLibrary.h"

namespace {

bool LoadLibrary() {
    static const bool loaded = [] {
        const char* env = std::getenv("VORNROOT");
        return init_filter_library(env != nullptr ? env : DATAROOT_DIR) != 0;
    }();
    return loaded;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

struct AtomPlace {
    const char* name;
    const char* element;
    double x, y, z;
};

std::unique_ptr<Residue> MakeResidue(const char* name, const char* chain, int number, const char* group,
                                     const std::vector<AtomPlace>& atoms, double dx, double dy,
                                     double dz) {
    auto residue = std::make_unique<Residue>();
    residue->SetName(name);
    residue->SetNumber(number);
    residue->SetAuthNumber(number);
    std::string report;
    for (const AtomPlace& place : atoms) {
        auto atom = std::make_unique<Atom>();
        atom->SetGroupPDB(group);
        atom->SetLabelAtomId(place.name);
        atom->SetAuthAtomId(place.name);
        atom->SetZebAuthAtomName(place.name);
        atom->SetTypeSymbol(place.element);
        atom->SetLabelCompId(name);
        atom->SetAuthCompId(name);
        atom->SetZebAuthCompId(name);
        atom->SetLabelAsymId(chain);
        atom->SetAuthAsymId(chain);
        atom->SetZebAuthAsymId(chain);
        atom->SetLabelSeqId(number);
        atom->SetAuthSeqId(number);
        atom->SetZebAuthSeqId(number);
        atom->SetCoord(place.x + dx, place.y + dy, place.z + dz);
        atom->SetOccupancy(1.0f);
        residue->AddAtom(std::move(atom), report);
    }
    return residue;
}

// A leucine whose C is 1.33 angstroms from the N of the next one 3.8 along x.
const std::vector<AtomPlace> kLeucine = {
    {"N", "N", 0.0, 0.0, 0.0},     {"CA", "C", 1.2, 0.8, 0.0},   {"C", "C", 2.47, 0.0, 0.0},
    {"O", "O", 2.47, -1.23, 0.0},  {"CB", "C", 1.2, 2.3, 0.0},   {"CG", "C", 1.2, 3.8, 0.0},
    {"CD1", "C", 0.2, 4.9, 0.0},   {"CD2", "C", 2.2, 4.9, 0.0},
};
const std::vector<AtomPlace> kWater = {{"O", "O", 0.0, 0.0, 0.0}};
const std::vector<AtomPlace> kIon = {{"NA", "NA", 0.0, 0.0, 0.0}};
// Two linked sugars: the O4 of the first 1.4 angstroms from the C1 of the second.
const std::vector<AtomPlace> kSugarA = {{"C1", "C", 0.0, 0.0, 0.0}, {"C4", "C", 2.5, 0.0, 0.0},
                                        {"O4", "O", 3.4, 1.0, 0.0}, {"O5", "O", 1.0, 1.0, 0.0}};
const std::vector<AtomPlace> kSugarB = {{"C1", "C", 4.8, 1.0, 0.0}, {"C4", "C", 7.3, 1.0, 0.0},
                                        {"O4", "O", 8.2, 2.0, 0.0}, {"O5", "O", 5.8, 2.0, 0.0}};

std::string ChainId(int i) {
    std::string id;
    do {
        id += static_cast<char>('A' + i % 26);
        i /= 26;
    } while (i > 0);
    return id;
}

struct Input {
    std::vector<std::unique_ptr<Residue>> residues;
    long atoms = 0;
};

void Place(benchmark::State& state, const std::function<Input()>& make) {
    if (!LoadLibrary()) {
        state.SkipWithError("no filter library under the data root");
        return;
    }
    const std::vector<std::unique_ptr<Sequence>> no_seqres;
    double bytes_per_atom = 0;
    long atoms = 0;
    int chains = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t heap_before = HeapInUse();
        Input input = make();
        atoms = input.atoms;
        auto model = std::make_unique<Model>();
        std::string report;
        std::string unrecognized;
        state.ResumeTiming();
        for (auto& residue : input.residues) model->AddResidue(0, std::move(residue), report, unrecognized);
        model->Finish(no_seqres);
        state.PauseTiming();
        input.residues.clear();
        const size_t heap_after = HeapInUse();
        bytes_per_atom = (static_cast<double>(heap_after) - static_cast<double>(heap_before)) /
                         static_cast<double>(atoms);
        chains = model->VisibleChainCount();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["visible_chains"] = chains;
    state.counters["heap_bytes_per_atom"] = bytes_per_atom;
    state.SetItemsProcessed(state.iterations() * atoms);
}

Input LargeModel() {
    Input input;
    const int chain_count = 24;
    const int residues_per_chain = 850;
    for (int c = 0; c < chain_count; ++c) {
        const std::string id = ChainId(c);
        for (int r = 0; r < residues_per_chain; ++r) {
            input.residues.push_back(MakeResidue("LEU", id.c_str(), r + 1, "ATOM", kLeucine, 3.8 * r,
                                                 20.0 * c, 0.0));
            input.atoms += static_cast<long>(kLeucine.size());
        }
    }
    for (int w = 0; input.atoms < 165000; ++w) {
        input.residues.push_back(MakeResidue("HOH", "W", w + 1, "HETATM", kWater, 3.1 * (w % 100),
                                             -50.0 - 3.1 * (w / 100), 40.0));
        ++input.atoms;
    }
    return input;
}

Input SmallChains(int count) {
    Input input;
    for (int i = 0; i < count; ++i) {
        input.residues.push_back(MakeResidue("NA", "A", i + 1, "HETATM", kIon, 5.0 * (i % 100),
                                             5.0 * (i / 100), 0.0));
        ++input.atoms;
    }
    return input;
}

// Each glycan under its own label (the mmCIF way), or all under one.
Input Glycans(int count, bool one_label) {
    Input input;
    for (int g = 0; g < count; ++g) {
        const std::string id = one_label ? "C" : ChainId(g);
        const double dx = 12.0 * (g % 60);
        const double dy = 12.0 * (g / 60);
        input.residues.push_back(MakeResidue("NAG", id.c_str(), 2 * g + 1, "ATOMS", kSugarA, dx, dy, 0));
        input.residues.push_back(MakeResidue("NAG", id.c_str(), 2 * g + 2, "ATOMS", kSugarB, dx, dy, 0));
        input.atoms += 8;
    }
    return input;
}

void BM_BuildLargeModel(benchmark::State& state) { Place(state, LargeModel); }
void BM_ManySmallChains(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Place(state, [count] { return SmallChains(count); });
}
void BM_ManyGlycans(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const bool one_label = state.range(1) != 0;
    Place(state, [count, one_label] { return Glycans(count, one_label); });
}

}  // namespace

void BM_ManyAtomsOfOneName(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<Atom>> atoms;
        atoms.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            auto atom = std::make_unique<Atom>();
            atom->SetLabelCompId("UNK");
            atom->SetLabelAtomId("CA");
            atom->SetAuthAtomId("CA");
            atom->SetCoord(i * 0.01, 0.0, 0.0);
            atoms.push_back(std::move(atom));
        }
        Residue residue;
        std::string report;
        state.ResumeTiming();
        for (auto& atom : atoms) residue.AddAtom(std::move(atom), report);
        benchmark::DoNotOptimize(residue.AtomCount());
    }
}

BENCHMARK(BM_ManyAtomsOfOneName)->Arg(20000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLargeModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManySmallChains)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyGlycans)->Args({1000, 0})->Args({4000, 0})->Args({16000, 0})->Args({1000, 1})->Args({4000, 1})->Args({16000, 1})->Unit(benchmark::kMillisecond);
