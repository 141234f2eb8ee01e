// structdump: what a reader made of a structure file, one tab-separated line
// per entry, model, chain, SEQRES sequence, crystal record and record kind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GeometryDump.h"
#include "contacts.h"
#include "core/ErrorLog.h"
#include "core/TextUtil.h"
#include "input/HeaderImport.h"
#include "model/ValidationEntry.h"
#include "refdata/FilterLibrary.h"
#include "refdata/RecordToken.h"
#include "validation/Pipelines.h"
#include "validation/WorkCopy.h"

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "Usage: structdump [--root DIR] [-o 0|1|2] [-exchange] [--contacts | --geometry] FILE\n"
                 "  -o 0  PDB text (default), 1 ZEB (text or CIF form), 2 mmCIF\n"
                 "  --root DIR  the data root (default: $VORNROOT)\n"
                 "  --contacts  the five contact lists of the letter\n"
                 "  --geometry  bond, angle and torsion records after the post-read steps\n");
}

// AtomCount gives the number of slots; empty slots and slots marked removed are not counted.
int count_atoms(Residue& residue) {
    int atoms = 0;
    for (int slot = 0; slot < residue.AtomCount(); ++slot) {
        if (residue.GetAtom(slot) != nullptr && !residue.IsRemoved(slot)) ++atoms;
    }
    return atoms;
}

// Kinds are 1-based indices into record_tokens: kind 1 names record_tokens[0], while 0, negatives
// and anything past record_token_count print "?".
const char* kind_name(int kind) {
    return kind > 0 && kind <= record_token_count ? record_tokens[kind - 1].name : "?";
}

// Prints one entry line, then for each model a model line followed by its chain lines, then the
// SEQRES, crystal and record-count lines.
void dump(ValidationEntry& entry) {
    std::printf("entry\t%s\t%d\t%d\n", entry.entry_id.c_str(), entry.method, entry.ModelCount());
    for (auto& model : entry.models) {
        int chains = 0;
        int residues = 0;
        int atoms = 0;
        // Chain lines are buffered because the model line, which carries the totals, must print
        // before them, and the totals are known only after every chain has been walked.
        std::string lines;
        // The first/next calls take no cursor argument, so the walk position is kept outside this
        // loop.
        for (Chain* chain = model->GetFirstChain(); chain != nullptr; chain = model->GetNextChain()) {
            int chain_residues = 0;
            int chain_atoms = 0;
            for (Residue* r = chain->GetFirstResidue(); r != nullptr; r = chain->GetNextResidue()) {
                ++chain_residues;
                chain_atoms += count_atoms(*r);
            }
            ++chains;
            residues += chain_residues;
            atoms += chain_atoms;
            // snprintf cuts a chain line at 511 bytes rather than overrunning the buffer.
            char line[512];
            std::snprintf(line, sizeof line, "chain\t%d\t%s\t%s\t%s\t%d\t%d\n", model->model_number,
                          chain->label_asym_id.c_str(), chain->auth_asym_id.c_str(), kind_name(chain->type),
                          chain_residues, chain_atoms);
            lines += line;
        }
        std::printf("model\t%d\t%d\t%d\t%d\n%s", model->model_number, chains, residues, atoms, lines.c_str());
    }
    for (const auto& sequence : entry.seqres) {
        std::printf("seqres\t%s\t%d\n", sequence->chain_id.c_str(), sequence->Count());
    }
    // The crystal line appears only when the entry has crystal data.
    if (const CrystalInfo* c = entry.crystal.get()) {
        std::printf("crystal\t%.3f\t%.3f\t%.3f\t%.2f\t%.2f\t%.2f\t%s\t%d\t%d\t%d\n", c->a, c->b, c->c, c->alpha,
                    c->beta, c->gamma, c->space_group.c_str(), c->OperatorCount(), c->z, c->placeholder);
    }
    // t is 0-based, while kind_JRNL is 1-based like the kinds in kind_name, hence kind_JRNL - 1.
    for (int t = 0; t < record_token_count; ++t) {
        const int count = entry.CountRecords(t);
        if (t == kind_JRNL - 1) {
            int citations = 0;
            // JRNL is counted over the citation lists instead of through CountRecords. Example:
            // lists of 3 and 1 records print "records\tJRNL\t4"; a total of 0 prints nothing.
            for (const RecordList& list : entry.jrnl_records) citations += list.Count();
            if (citations > 0) std::printf("records\tJRNL\t%d\n", citations);
        } else if (count > 0) {
            std::printf("records\t%s\t%d\n", record_tokens[t].name, count);
        }
    }
}

}  // namespace

// Exits 0 on success or help, 2 on a usage error, and 1 when the reference data or the input
// cannot be loaded or read.
int main(int argc, char** argv) {
    std::string root;
    // VORNROOT gives the default data root, and --root overrides it.
    if (const char* env = std::getenv("VORNROOT")) root = env;
    int format = 0;
    int exchange = 0;
    int contacts = 0;
    bool geometry = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        // A trailing "--root" or "-o" with no value falls through to the dash check below and ends
        // in a usage error.
        if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            // Example: "-o 3" or "-o x" sets format to -1.
            long value = -1;
            format = parse_whole_number(argv[++i], &value) && value >= 0 && value <= 2 ? static_cast<int>(value)
                                                                                      : -1;  // refused below
        } else if (std::strcmp(argv[i], "-exchange") == 0) {
            exchange = 1;  // item-name aliases: mmCIF input only
        } else if (std::strcmp(argv[i], "--contacts") == 0) {
            contacts = 1;
        } else if (std::strcmp(argv[i], "--geometry") == 0) {
            geometry = true;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        } else if (argv[i][0] == '-' || file != nullptr) {
            usage(stderr);
            return 2;
        } else {
            file = argv[i];
        }
    }
    // Reached with no file name, or with a refused -o value.
    if (file == nullptr || format < 0 || format > 2) {
        usage(stderr);
        return 2;
    }
    // Messages about the input (unrecognized records, duplicate models) go
    // to standard error.
    open_error_log("structdump", "/dev/stderr");
    // A return of 0 from init_filter_library means the data root failed to load.
    if (init_filter_library(root.c_str()) == 0) {
        std::fprintf(stderr, "structdump: the reference data in \"%s\" does not load\n", root.c_str());
        return 1;
    }
    // The same cleaned work copy the validation run reads: .gz and .Z
    // inflated, CR line ends, tabs and control bytes cleaned.
    Compression compression = Compression::kNone;
    // Takes the structure name and the compression kind from the path; the work copy below is
    // inflated according to that kind.
    const std::string name = structure_name_of(file, &compression);
    TempFile work;
    // Both failure paths release the library and the error log before exiting, the same teardown
    // as the end of main.
    if (!work.Create() || make_work_copy(file, compression, work) != WorkCopyStatus::kOk) {
        std::fprintf(stderr, "structdump: %s could not be read\n", file);
        free_filter_library();
        close_error_log();
        return 1;
    }

    int status = 0;
    {
        // The entry is sized by the token counts, which are known only once the library has been
        // initialized.
        ValidationEntry entry(record_token_count, jrnl_token_count);
        entry.SetName(name.c_str());
        entry.SetInputFile(work.name().c_str());
        int read = 0;
        if (format == 0) {
            entry.SetFormat(kInputPdb);
            read = entry.ReadTextFile(2, 0);
        } else if (format == 1) {
            entry.SetFormat(kInputZeb);
            read = entry.ReadZebFile();
        } else {
            entry.SetFormat(kInputMmcif);
            int coordinates = 0;
            read = entry.ReadMmcifFile(&coordinates, 0, exchange, 0, 0, 1);
            // The mmCIF header is imported only after a successful read.
            if (read != 0) ImportCifHeader(entry);
        }
        // For all three readers, a result of 0 means the read failed.
        if (read == 0) {
            std::fprintf(stderr, "structdump: %s could not be read\n", file);
            status = 1;
        } else if (contacts != 0) {
            dump_contacts(entry, format);
        } else if (geometry) {
            // PrepareEntry runs the post-read steps for the given format before the geometry
            // records are computed and printed.
            PrepareEntry(format, entry);
            dump_geometry(entry);
        } else {
            dump(entry);
        }
    }
    free_filter_library();
    close_error_log();
    return status;
}
