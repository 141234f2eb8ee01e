// The picture model and the PostScript renderer on protein models of 2,000
// to 64,000 residues (ideal helices of 200 residues on a grid, so every
// model is above the atom limit for sticks and gets ribbons only):
//
//   BM_BuildMoleculeModel: the ribbon segments of every chain.
//   BM_DrawGraphicsModel: corners, faces and lines of those segments,
//     sorted by depth and written into a document in memory.
//
// Counters: ribbon pieces, the document's bytes, and the time per piece
// (`ns_per_piece`): the depth sort is the only step above linear, so the
// time per piece grows with log K at most.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/ColorTable.h"
#include "graphics/MoleculeModel.h"
#include "graphics/PSPlot.h"
#include "graphics/Renderer3D.h"
#include "model/Atom.h"
#include "model/Model.h"
#include "model/Residue.h"
#include "model/ValidationEntry.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

constexpr int kChainLength = 200;

bool LoadLibrary() {
    static const bool loaded = [] {
        const char* env = std::getenv("VORNROOT");
        return init_filter_library(env != nullptr ? env : DATAROOT_DIR) != 0;
    }();
    return loaded;
}

COORD HelixPoint(int i, const COORD& origin) {
    const double turn = i * 100.0 * M_PI / 180.0;
    return COORD(origin.x + 2.3 * std::cos(turn), origin.y + 2.3 * std::sin(turn), origin.z + 1.5 * i);
}

std::unique_ptr<Atom> MakeAtom(const char* name, const char* element, const char* chain, int number,
                               const COORD& at) {
    auto atom = std::make_unique<Atom>();
    atom->SetLabelAtomId(name);
    atom->SetAuthAtomId(name);
    atom->SetTypeSymbol(element);
    atom->SetLabelCompId("ALA");
    atom->SetLabelAsymId(chain);
    atom->SetAuthAsymId(chain);
    atom->SetLabelSeqId(number);
    atom->SetAuthSeqId(number);
    atom->SetCoord(at.x, at.y, at.z);
    return atom;
}

// Chains of kChainLength residues (N, CA, C, O): the CA atoms on an ideal
// helix, C a third of the way to the next CA and N a third of the way from
// the previous one, so consecutive residues are bonded C-N.
std::unique_ptr<ValidationEntry> MakeEntry(int residues) {
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    Model* model = entry->AddModel();
    const int chains = residues / kChainLength;
    const int side = static_cast<int>(std::ceil(std::sqrt(chains)));
    std::string report;
    for (int c = 0; c < chains; ++c) {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        chain->visible = 1;
        chain->colour_slot = (2 * c) % 28;
        const std::string id = std::to_string(c);
        chain->label_asym_id = chain->auth_asym_id = id;
        const COORD origin(12.0 * (c % side), 12.0 * (c / side), 0);
        for (int i = 0; i < kChainLength; ++i) {
            const COORD ca = HelixPoint(i, origin);
            COORD c_atom = HelixPoint(i + 1, origin);
            c_atom.Subtract(ca).Scale(1.0 / 3.0).Add(ca);
            COORD n_atom = HelixPoint(i - 1, origin);
            n_atom.Subtract(ca).Scale(1.0 / 3.0).Add(ca);
            COORD o_atom = c_atom;
            o_atom.z += 1.23;
            auto residue = std::make_unique<Residue>();
            residue->SetName("ALA");
            residue->SetNumber(i + 1);
            residue->AddAtom(MakeAtom("N", "N", id.c_str(), i + 1, n_atom), report);
            residue->AddAtom(MakeAtom("CA", "C", id.c_str(), i + 1, ca), report);
            residue->AddAtom(MakeAtom("C", "C", id.c_str(), i + 1, c_atom), report);
            residue->AddAtom(MakeAtom("O", "O", id.c_str(), i + 1, o_atom), report);
            chain->AddResidue(std::move(residue));
        }
        model->AddChain(std::move(chain));
    }
    return entry;
}

long PieceCount(const ValidationEntry& entry) {
    long pieces = 0;
    for (const auto& segment : entry.ribbons) pieces += segment->piece_count;
    return pieces;
}

void BM_BuildMoleculeModel(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("the filter library does not load");
        return;
    }
    auto entry = MakeEntry(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        entry->ClearGraphics();
        BuildMoleculeModel(*entry, *entry->models.front(), kColorByResidue, 1);
    }
    const long pieces = PieceCount(*entry);
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["bond_lines"] = static_cast<double>(entry->bond_lines.size());
    state.counters["ns_per_piece"] = benchmark::Counter(
        static_cast<double>(pieces) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DrawGraphicsModel(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("the filter library does not load");
        return;
    }
    auto entry = MakeEntry(static_cast<int>(state.range(0)));
    BuildMoleculeModel(*entry, *entry->models.front(), kColorByResidue, 1);
    double view[16];
    Matrix4RotateX(view, 0.3);
    size_t bytes = 0;
    for (auto _ : state) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        {
            PSPlot plot;
            plot.OpenStream(out, 1);
            DrawGraphicsModel(*entry, plot, view, nullptr, 50, 100, 550, 600, nullptr);
            plot.Close();
        }
        std::fclose(out);
        bytes = size;
        std::free(text);
    }
    const long pieces = PieceCount(*entry);
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["ps_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["ns_per_piece"] = benchmark::Counter(
        static_cast<double>(pieces) * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_BuildMoleculeModel)->Arg(2000)->Arg(8000)->Arg(32000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawGraphicsModel)->Arg(2000)->Arg(8000)->Arg(32000)->Arg(64000)->Unit(benchmark::kMillisecond);
