// Reading a large mmCIF entry into the structure model: the parse, the
// repairs, the sequences and the atom_site reader, all told.
//
//   BM_ReadMmcif/0: without -exchange; BM_ReadMmcif/1: with the alias
//   translation of -exchange.
//
// The input is made once: the atom_site rows of a biopython entry (2XHE by
// default, or MMCIF_BENCH_ENTRY) repeated with new serial numbers until the
// file holds MMCIF_BENCH_MB megabytes (20). Each run reports the file's
// MB/s, and the peak resident memory the read added (`peak_x_file`, from
// the process's high-water mark, reset before the read) as a multiple of
// the file size; the filter library loaded at start-up is not counted.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ShellCommand.h"
#include "model/ValidationEntry.h"
#include "refdata/DataRoot.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"

namespace {

const char* Root() {
    const char* env = std::getenv("VORNROOT");
    return env != nullptr ? env : DATAROOT_DIR;
}

bool LoadLibrary() {
    static const bool loaded = init_filter_library(Root()) != 0;
    return loaded;
}

// The value of a "Vm..." line of /proc/self/status, in kB.
long StatusKb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1);
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Start and end of the n-th blank-separated value of a row; the values
// before the serial number (group_PDB) are never quoted.
std::pair<size_t, size_t> NthValue(const std::string& line, int n) {
    size_t start = line.find_first_not_of(" \t");
    for (int k = 0; k < n && start != std::string::npos; ++k)
        start = line.find_first_not_of(" \t", line.find_first_of(" \t", start));
    if (start == std::string::npos) return {line.size(), line.size()};
    const size_t end = line.find_first_of(" \t", start);
    return {start, end == std::string::npos ? line.size() : end};
}

// Writes the large entry; its path, empty on failure.
std::string MakeInput(const std::string& dir) {
    const char* env = std::getenv("MMCIF_BENCH_ENTRY");
    const std::string entry = env != nullptr ? env : "/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.cif.gz";
    const char* mbText = std::getenv("MMCIF_BENCH_MB");
    const size_t target = static_cast<size_t>(mbText != nullptr ? std::atof(mbText) : 20.0) * 1000000;
    const std::string plain = dir + "/entry.cif";
    if (run_csh_command({"gzip", "-dcf", "--", entry}, ChildOutput{plain, false}) < 0) return {};
    std::ifstream in(plain);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    size_t first = 0;
    while (first < lines.size() && lines[first].rfind("_atom_site.", 0) != 0) ++first;
    int idItem = -1;
    size_t rows = first;
    for (; rows < lines.size() && lines[rows].rfind("_atom_site.", 0) == 0; ++rows)
        if (lines[rows].rfind("_atom_site.id ", 0) == 0 || lines[rows] == "_atom_site.id") idItem = static_cast<int>(rows - first);
    size_t end = rows;
    while (end < lines.size() && !lines[end].empty() && lines[end][0] != '#' && lines[end][0] != '_' &&
           lines[end].rfind("loop_", 0) != 0)
        ++end;
    if (idItem < 0 || end == rows) return {};

    const std::string path = dir + "/big.cif";
    std::ofstream out(path);
    for (size_t i = 0; i < rows; ++i) out << lines[i] << '\n';
    size_t written = 0;
    long serial = 0;
    while (written < target) {
        for (size_t i = rows; i < end; ++i) {
            const auto [from, to] = NthValue(lines[i], idItem);
            const std::string line = lines[i].substr(0, from) + std::to_string(++serial) + lines[i].substr(to);
            out << line << '\n';
            written += line.size() + 1;
        }
    }
    for (size_t i = end; i < lines.size(); ++i) out << lines[i] << '\n';
    return out ? path : std::string();
}

void BM_ReadMmcif(benchmark::State& state) {
    if (!LoadLibrary()) {
        state.SkipWithError("the filter library does not load");
        return;
    }
    data_root = Root();
    char pattern[] = "/tmp/bench-mmcif-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = pattern;
    const std::string input = MakeInput(dir);
    if (input.empty()) {
        state.SkipWithError("cannot make the input");
        std::filesystem::remove_all(dir);
        return;
    }
    const double bytes = static_cast<double>(std::filesystem::file_size(input));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    double peakAdded = 0;
    int atoms = 0;
    for (auto _ : state) {
        // Every read starts as in a fresh process: freed memory goes back
        // to the system first, so the read pays its page faults and the
        // high-water mark shows what it added.
        state.PauseTiming();
        malloc_trim(0);
        const long before = StatusKb("VmRSS:");
        ResetPeak();
        state.ResumeTiming();
        {
            ValidationEntry entry(record_token_count, jrnl_token_count);
            entry.SetName("BENCH");
            entry.SetInputFile(input.c_str());
            entry.SetFormat(kInputMmcif);
            int format = 0;
            if (entry.ReadMmcifFile(&format, 0, static_cast<int>(state.range(0)), 0, 0, 1) != 1) {
                state.SkipWithError("the read failed");
                break;
            }
            atoms = entry.CountAtoms();
            peakAdded = std::max(peakAdded, static_cast<double>(StatusKb("VmHWM:") - before) * 1024.0);
        }
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["atoms"] = atoms;
    state.counters["peak_x_file"] = peakAdded / bytes;
}
BENCHMARK(BM_ReadMmcif)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
