// Biological units and chain renaming on synthetic entries of thousands of
// chains (2,000 and 4,000; the time should double with the chains):
//
//   BM_ReadBiolGenFromCif: struct_biol_gen with an identity row and one
//     symmetry copy per chain, and struct_asym with the blank-chain flags.
//   BM_AssignBiolGenChainIds: the same rows as STBIOL records leave them,
//     copies after all identity rows.
//   BM_WriteChainTokens: the rebuild from a model of that many aligned
//     chains with one copy each, the renaming and the SEQIFO records.
//
// The record templates come from the data root in VORNROOT, else the
// build's own root.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/BiolUnits.h"
#include "cif/CifFileObj.h"
#include "model/ValidationEntry.h"
#include "refdata/DataRoot.h"
#include "refdata/RecordToken.h"

namespace {

// The record templates alone: the component dictionary would leave the
// heap in a state that the timings of these small allocations would show.
bool LoadLibrary() {
    static const bool loaded = [] {
        const char* env = std::getenv("VORNROOT");
        data_root = env != nullptr ? env : DATAROOT_DIR;
        return load_token_tables() != 0;
    }();
    return loaded;
}

std::string Label(int i) { return "c" + std::to_string(i); }

std::unique_ptr<ValidationEntry> NewEntry() {
    auto e = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    e->SetEntryId("BENCH");
    return e;
}

std::unique_ptr<CifFileObj> BiolGenFile(int chains) {
    std::string text = "data_BENCH\nloop_\n_struct_biol_gen.biol_id\n_struct_biol_gen.asym_id\n"
                       "_struct_biol_gen.symmetry\n_struct_biol_gen.zeb_new_asym_id\n"
                       "_struct_biol_gen.zeb_new_pdb_asym_id\n_struct_biol_gen.vorn_pdb_order\n";
    for (int i = 0; i < chains; ++i) {
        text += "1 " + Label(i) + " 1_555 " + Label(i) + " " + Label(i) + " " + std::to_string(2 * i + 1) + "\n";
        text += "1 " + Label(i) + " 2_555 ? " + Label(i) + "x " + std::to_string(2 * i + 2) + "\n";
    }
    text += "loop_\n_struct_asym.id\n_struct_asym.vorn_blank_PDB_chainid_flag\n";
    for (int i = 0; i < chains; ++i) text += Label(i) + " N\n";
    char name[] = "/tmp/bench-biol-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return nullptr;
    close(fd);
    std::ofstream(name) << text;
    auto file = std::make_unique<CifFileObj>("bench.odb", 2);
    char* message = nullptr;
    const int status = file->ParseCif(name, &message);
    delete[] message;
    unlink(name);
    return status == 0 ? std::move(file) : nullptr;
}

void FillRows(ValidationEntry& e, int chains, bool renamed) {
    e.biol_gen.clear();
    for (int i = 0; i < chains; ++i) {
        auto row = std::make_unique<BiolGenRecord>();
        row->old_chain_id = row->new_chain_id = Label(i);
        row->order_value = i + 1;
        e.biol_gen.push_back(std::move(row));
    }
    for (int i = 0; i < chains; ++i) {
        auto row = std::make_unique<BiolGenRecord>();
        row->old_chain_id = Label(i);
        row->new_chain_id = renamed ? Label(i) + "x" : "";
        row->symmetry_code = "2_555";
        row->order_value = chains + i + 1;
        e.biol_gen.push_back(std::move(row));
    }
}

void BM_ReadBiolGenFromCif(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("no filter library under the data root");
    const int chains = static_cast<int>(state.range(0));
    auto e = NewEntry();
    e->cif_file = BiolGenFile(chains);
    if (!e->cif_file) return state.SkipWithError("the generated CIF text did not parse");
    for (auto _ : state) {
        e->ReadBiolGenFromCif();
        benchmark::DoNotOptimize(e->biol_gen.data());
    }
    state.counters["rows"] = static_cast<double>(e->biol_gen.size());
    state.SetComplexityN(chains);
}

void BM_AssignBiolGenChainIds(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("no filter library under the data root");
    const int chains = static_cast<int>(state.range(0));
    auto e = NewEntry();
    for (auto _ : state) {
        state.PauseTiming();
        FillRows(*e, chains, false);
        state.ResumeTiming();
        e->AssignBiolGenChainIds();
    }
    state.counters["last_id_length"] = static_cast<double>(e->biol_gen.back()->new_chain_id.size());
    state.SetComplexityN(chains);
}

void BM_WriteChainTokens(benchmark::State& state) {
    if (!LoadLibrary()) return state.SkipWithError("no filter library under the data root");
    const int chains = static_cast<int>(state.range(0));
    auto e = NewEntry();
    Model* model = e->AddModel();
    std::string report;
    for (int i = 0; i < chains; ++i) {
        auto chain = std::make_unique<Chain>();
        chain->type = kind_ATOMP;
        chain->aligned = 1;
        chain->first_position = i + 1;
        chain->copy_group = 1;
        auto residue = std::make_unique<Residue>();
        residue->SetName("GLY");
        chain->AddResidue(std::move(residue));
        model->AddChain(std::move(chain));
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < chains; ++i) model->ChainAtOrder(i)->label_asym_id = Label(i);
        FillRows(*e, chains, true);
        state.ResumeTiming();
        e->WriteChainTokens();
    }
    state.counters["rows"] = static_cast<double>(e->biol_gen.size());
    state.SetComplexityN(chains);
}

// One call per run: the steps run once per entry, on the heap that reading
// left. bench/biol_units.sh runs each size in a process of its own.
#define BIOL_SIZES ->Arg(2000)->Arg(4000)->Arg(8000)->Iterations(1)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ReadBiolGenFromCif) BIOL_SIZES;
BENCHMARK(BM_AssignBiolGenChainIds) BIOL_SIZES;
BENCHMARK(BM_WriteChainTokens) BIOL_SIZES;

}  // namespace
