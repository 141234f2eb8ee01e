// Writing the VRML world of a picture: the ribbons and bond lines of 2XHE
// (VRML_BENCH_ENTRY chooses another PDB entry) built as the asymmetric-unit
// picture builds them, then the graphics lists repeated `scale` times (an
// entry that many times larger), written by WriteVrmlScene into a file.
// Counters: ribbon pieces and bond lines written, the file's size, and the
// time per piece (`time_per_item` in seconds, flat when the writer is linear).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/ShellCommand.h"
#include "graphics/ColorTable.h"
#include "graphics/MoleculeModel.h"
#include "graphics/VrmlWriter.h"
#include "model/ValidationEntry.h"
#include "refdata/DataRoot.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

const char* Root() {
    const char* env = std::getenv("VORNROOT");
    return env != nullptr ? env : DATAROOT_DIR;
}

struct Scene {
    std::unique_ptr<ValidationEntry> entry;
    std::string dir;
    ~Scene() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

// The entry read and its picture lists built once; null on failure.
Scene* LoadScene() {
    static Scene scene;
    static bool tried = false;
    if (tried) return scene.entry ? &scene : nullptr;
    tried = true;
    if (init_filter_library(Root()) == 0) return nullptr;
    data_root = Root();
    char pattern[] = "/tmp/bench-vrml-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return nullptr;
    scene.dir = pattern;
    const char* env = std::getenv("VRML_BENCH_ENTRY");
    const std::string source = env != nullptr ? env : "/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz";
    const std::string plain = scene.dir + "/entry.pdb";
    if (run_csh_command({"gzip", "-dcf", "--", source}, ChildOutput{plain, false}) < 0) return nullptr;
    auto entry = std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count);
    entry->SetName("BENCH");
    entry->SetInputFile(plain.c_str());
    if (entry->ReadTextFile(2, 0) == 0 || entry->ModelCount() == 0) return nullptr;
    Model& model = *entry->models.front();
    for (int p = 0; p < model.ChainCount(); ++p) {
        if (Chain* chain = model.GetChain(p)) chain->visible = chain->copy_number == 1 ? 1 : 0;
    }
    BuildMoleculeModel(*entry, model, kColorByResidue, 1);
    scene.entry = std::move(entry);
    return &scene;
}

void BM_WriteVrmlScene(benchmark::State& state) {
    Scene* scene = LoadScene();
    if (scene == nullptr) {
        state.SkipWithError("the entry does not load");
        return;
    }
    ValidationEntry& entry = *scene->entry;
    const size_t ribbons = entry.ribbons.size();
    const size_t lines = entry.bond_lines.size();
    // The lists `scale` times over (copies of the same segments and lines).
    const int scale = static_cast<int>(state.range(0));
    for (int copy = 1; copy < scale; ++copy) {
        for (size_t i = 0; i < ribbons; ++i) entry.ribbons.push_back(std::make_unique<RibbonSegment>(*entry.ribbons[i]));
        for (size_t i = 0; i < lines; ++i) entry.bond_lines.push_back(std::make_unique<BondLine>(*entry.bond_lines[i]));
    }
    long pieces = 0;
    for (const auto& segment : entry.ribbons) pieces += segment->piece_count;
    const long items = pieces + static_cast<long>(entry.bond_lines.size());
    double view[16];
    Matrix4Identity(view);
    const std::string file = scene->dir + "/scene.wrl";
    for (auto _ : state) {
        if (!WriteVrmlScene(entry, file, view, kColorByResidue, nullptr, 0)) {
            state.SkipWithError("the file was not written");
            break;
        }
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(file));
    entry.ribbons.resize(ribbons);
    entry.bond_lines.resize(lines);
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["bond_lines"] = static_cast<double>(items - pieces);
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["time_per_item"] = benchmark::Counter(static_cast<double>(items),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_WriteVrmlScene)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
