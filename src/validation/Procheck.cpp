/*
 * Prepares and runs the PROCHECK scripts for an entry. write_procheck_coordinates turns the
 * protein chains of a Structure into fixed-column PDB lines through AtomLineWriter, which keeps a
 * running counter shared by its ATOM and TER lines. RunProcheck registers every scratch name as a
 * temporary before writing anything, and writes the coordinate file. It creates the report only
 * when at least one protein chain was written, then starts either the NMR or the X-ray script. In
 * every path it removes the files it made and unregisters the names again.
 */
#include "validation/Procheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "core/ShellCommand.h"
#include "core/RunTemporaries.h"
#include "model/Structure.h"
#include "refdata/DataRoot.h"
#include "refdata/RecordToken.h"

namespace {

// Method code of an NMR entry.
constexpr int kMethodNmr = 4;

// The scripts' report, in the working folder.
constexpr const char* kReport = "procheck.out";

// The work files the scripts may leave beside "<base>.PDB".
constexpr const char* kWorkFiles[] = {".lan", ".nb", ".new", ".out", ".pln",
                                      ".rin", ".sco", ".sdh", ".sum"};

// A null or empty string yields a blank, so one-character columns always get exactly one
// character.
char first_or_blank(const char* text) {
    return text != nullptr && text[0] != '\0' ? text[0] : ' ';
}

// A number that does not fit `columns` digits keeps its last ones, so the
// columns stay aligned.
int fit(int value, int modulus, int lowest) {
    // In-range values pass through; otherwise the value is reduced modulo modulus and kept
    // non-negative, e.g. fit(123456, 100000, 1) = 23456, fit(100000, 100000, 1) = 0, and
    // fit(-1200, 10000, -999) = 8800.
    if (value >= lowest && value < modulus) return value;
    const int wrapped = value % modulus;
    return wrapped < 0 ? wrapped + modulus : wrapped;
}

// Atom names of four characters start in column 13, shorter ones in 14.
std::string name_columns(const std::string& name) {
    // Eight bytes hold four characters plus the terminator. Longer names are cut to four, and a
    // three-letter name "CA " becomes " CA ".
    char buffer[8];
    if (name.size() >= 4)
        std::snprintf(buffer, sizeof buffer, "%.4s", name.c_str());
    else
        std::snprintf(buffer, sizeof buffer, " %-3s", name.c_str());
    return buffer;
}

struct AtomLineWriter {
    FILE* out;
    int running = 0;  // serials of atoms whose own does not fit

    // The counter advances for every atom, even one whose own id is used, so a fallback serial is
    // this atom's 1-based position among the lines written so far, TER lines included.
    int serial_of(const Atom& atom) {
        ++running;
        const int id = atom.GetId();
        // Ids from 1 to 99999 are written unchanged; any other id takes the running count, wrapped
        // to five digits.
        return id >= 1 && id <= 99999 ? id : fit(running, 100000, 1);
    }

    void atom(const Atom& a, int* last_serial) {
        const COORD p = a.GetCoord();
        const int serial = serial_of(a);
        // The residue number is wrapped to four columns, allowing down to -999.
        std::fprintf(out, "ATOM  %5d %s%c%-3.3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2.2s\n",
                     serial, name_columns(a.GetLabelAtomId()).c_str(), first_or_blank(a.GetLabelAltId()),
                     a.GetAuthCompId(), first_or_blank(a.GetAuthAsymId()),
                     fit(a.GetAuthSeqId(), 10000, -999), first_or_blank(a.GetInsCode()), p.x, p.y, p.z,
                     static_cast<double>(a.GetOccupancy()), static_cast<double>(a.GetBIso()),
                     a.GetTypeSymbol());
        *last_serial = serial;
    }

    void ter(const Atom& last, int last_serial) {
        // TER also takes a running slot, keeping fallback serials in step with its line; its own
        // serial is the last atom's plus one, wrapped to five digits.
        ++running;
        std::fprintf(out, "TER   %5d      %-3.3s %c%4d%c\n", fit(last_serial + 1, 100000, 1),
                     last.GetAuthCompId(), first_or_blank(last.GetAuthAsymId()),
                     fit(last.GetAuthSeqId(), 10000, -999), first_or_blank(last.GetInsCode()));
    }
};

bool file_exists(const std::string& path) {
    struct stat info {};
    // Any successful stat counts as existing, whatever kind of file it is.
    return ::stat(path.c_str(), &info) == 0;
}

void remove_file(const std::string& name) {
    std::remove(name.c_str());
}

}  // namespace

int write_procheck_coordinates(const Structure& s, FILE* out) {
    const bool several = s.models.size() > 1;
    int chains = 0;
    AtomLineWriter writer{out};
    for (const auto& model : s.models) {
        if (several) std::fprintf(out, "MODEL     %4d\n", model->model_number);
        for (int c = 0; c < model->OrderedChainCount(); ++c) {
            const Chain* chain = model->ChainAtOrder(c);
            // Only kind_ATOMP chains are written and counted; null entries are skipped.
            if (chain == nullptr || chain->type <= 0 || chain->type != kind_ATOMP) continue;
            // Counted before any atom is seen, and counted again in every model, e.g. 2 models × 3
            // protein chains returns 6.
            ++chains;
            const Atom* last = nullptr;
            // Reset for each chain, so a TER never carries a serial from an earlier chain.
            int last_serial = 0;
            for (int r = 0; r < chain->OrderedResidueCount(); ++r) {
                const Residue* residue = chain->ResidueAtOrder(r);
                if (residue == nullptr) continue;
                for (int a = 0; a < residue->OrderCount(); ++a) {
                    const Atom* atom = residue->AtomAtOrder(a);
                    if (atom == nullptr) continue;
                    writer.atom(*atom, &last_serial);
                    last = atom;
                }
            }
            // A chain whose residues gave no atoms gets no TER line.
            if (last != nullptr) writer.ter(*last, last_serial);
        }
        if (several) std::fprintf(out, "ENDMDL\n");
    }
    // END is written even when no chain was written.
    std::fprintf(out, "END\n");
    return chains;
}

void RunProcheck(const Structure& s, const std::string& base_name) {
    const std::string folder = data_root + "/procheck/";
    const std::string xray_script = folder + "procheck1.scr";
    // Without the X-ray script nothing is done, NMR entries included, although they run a
    // different script.
    if (!file_exists(xray_script)) return;

    const std::string coordinates = base_name + ".PDB";
    // Scratch files all: a run stopped while the script works removes them.
    std::vector<std::string> scratch = {coordinates};
    for (const char* suffix : kWorkFiles) scratch.push_back(base_name + suffix);
    // Every name is registered before any file is created, so a stop at any later point removes
    // whatever exists.
    for (const std::string& name : scratch) register_temporary(name.c_str());
    // Made afresh, as the report is: whatever stood at the names is replaced.
    FILE* out = create_fresh_stream(coordinates);
    if (out == nullptr) {
        error_log_printf(1, "Can not create file %s; PROCHECK is not run.", coordinates.c_str());
        report_output_failure(coordinates);
        // Nothing was created, so the names are only unregistered.
        for (const std::string& name : scratch) unregister_temporary(name.c_str());
        return;
    }
    const int chains = write_procheck_coordinates(s, out);
    // The error flag is read before fclose, which ends the stream.
    const bool lost = std::ferror(out) != 0;
    const bool written = std::fclose(out) == 0 && !lost;
    if (!written) {
        error_log_printf(1, "Can not write file %s; PROCHECK is not run.", coordinates.c_str());
        report_output_failure(coordinates);
    }
    int report = -1;
    // The report is created, and the script started, only if at least one protein chain was
    // written and the coordinate file closed cleanly.
    if (chains > 0 && written) {
        report = create_fresh_file(kReport);
        if (report < 0) report_output_failure(kReport);
    }

    if (report >= 0) {
        close(report);  // the runner opens it again by name for the script
        // Several models, or the NMR method code, select the NMR script; the X-ray script also
        // receives a fourth argument.
        const bool nmr = s.models.size() > 1 || s.method == kMethodNmr;
        std::vector<std::string> argv;
        if (nmr)
            argv = {folder + "procheck_nmr1.scr", coordinates, data_root};
        else
            argv = {xray_script, coordinates, data_root, "2.0"};
        // A failing script is logged by the runner; its report stays.
        run_csh_command(argv, ChildOutput{kReport, false});
        // After a run, every scratch name is removed, since the script may have left any of the
        // work files.
        for (const std::string& name : scratch) remove_file(name);
    } else {
        // Without a run, only the coordinate file can exist, so it alone is removed.
        remove_file(coordinates);
    }
    // Reached on both paths after the removals, so no name stays registered once the files are
    // gone.
    for (const std::string& name : scratch) unregister_temporary(name.c_str());
}
