// The mmCIF importer's driver: parsing the input into the structure's CIF
// file object, the repairs of the parsed tables, and the order of the
// reading steps.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "core/ErrorLog.h"
#include "core/RunTemporaries.h"
#include "input/MmcifTables.h"
#include "input/CrystalRecord.h"
#include "input/InputSteps.h"
#include "input/Remark350.h"
#include "model/Structure.h"
#include "refdata/Alias.h"
#include "table/ISTable.h"

namespace {

// Writes the whole text to the descriptor.
bool write_all(int fd, const std::string& text) {
    // Loops because write may take only part of the text. EINTR retries, and a zero return counts
    // as failure so the loop cannot spin.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Leaves cif_file null and returns 0 on any failure, else returns 1 with entry_id set to the first
// block's name, which every later reader uses as its block. table_file_mode 1 opens the input
// itself, 0 parses into a fresh temporary file, and any other value parses into output_file.
int Structure::OpenCifFile(int exchange) {
    cif_file.reset();
    if (table_file_mode == 1) {
        // The input is a table file already: nothing to parse.
        cif_file = std::make_unique<CifFileObj>(input_file.c_str(), 3, 80, "?", nullptr);
    } else {
        if (table_file_mode == 0) MakeTempFile();
        const std::string fileName = table_file_mode == 0 ? temp_file : output_file;
        cif_file = std::make_unique<CifFileObj>(fileName.c_str(), 2, 80, "?", nullptr);
        if (!parse_cif_input(*cif_file, *this)) {
            cif_file.reset();
            return 0;
        }
    }
    const std::string block = first_block_name(*cif_file);
    if (block.empty()) {
        error_log_printf(1, "%s: Read cif file failed\nno data block\n", name.c_str());
        cif_file.reset();
        return 0;
    }
    entry_id = block;
    rename_refine_items(*cif_file, block.c_str());
    if (exchange != 0) {
        alias_set_direction(kDictionaryToAlias);
        const std::string fileName = cif_file->GetFileName() != nullptr ? cif_file->GetFileName() : "";
        // release hands the parsed object to alias_translate_file, and reset adopts the object it
        // returns. The name is copied into a string first because it belongs to the released
        // object.
        cif_file.reset(alias_translate_file(cif_file.release(), fileName.c_str()));
        cif_file->ReleaseSpareRoom();  // the translated tables are whole too
    }
    mark_unpublished_citation(*cif_file, block.c_str());
    return 1;
}

int Structure::ReadMmcifFile(int* coordinate_format, int dummy_atoms, int exchange, int header_only,
                             int biol_units, int sequence_flag) {
    // Set before anything else, so a failed open reports no deposited text format.
    if (coordinate_format != nullptr) *coordinate_format = 0;
    if (OpenCifFile(exchange) == 0) return 0;
    const char* block = entry_id.c_str();

    // coordinate_source stays 2 unless a deposited-coordinates table exists; it then becomes 3,
    // and coordinate_format takes that table's text format. The pdb table is checked first and
    // wins when both are present.
    coordinate_source = 2;
    const char* deposited = nullptr;
    int textFormat = 0;
    if (cif_file->IsTablePresent(block, "zeb_original_pdb_coordinates")) {
        deposited = "zeb_original_pdb_coordinates";
        textFormat = 2;
    } else if (cif_file->IsTablePresent(block, "zeb_original_zeb_coordinates")) {
        deposited = "zeb_original_zeb_coordinates";
        textFormat = 7;
    }
    if (deposited != nullptr) {
        coordinate_source = 3;
        if (coordinate_format != nullptr) *coordinate_format = textFormat;
    }

    ReadCrystalInfo(*this);
    if (biol_units != 0) import_remark350_biol_units(*this);
    // Chain ids are remapped before any sequence reader runs, and each later sequence source is
    // read only while seqres is still empty.
    RemapChainIds();
    ReadPolySeqScheme(sequence_flag);
    if (seqres.empty()) ReadEntityPolySeq(sequence_flag);
    if (seqres.empty()) ReadEntityPoly(sequence_flag);

    // header_only skips the coordinates. A failure there returns 0 after the header parts are
    // already stored.
    if (header_only == 0) {
        if (deposited != nullptr) {
            if (!ReadDepositedCoordinates(deposited, textFormat)) return 0;
        } else {
            if (!ReadAtomSite(dummy_atoms)) return 0;
        }
    }
    // The last sequence fallback runs only after the coordinates have been read.
    if (seqres.empty()) {
        WriteSeqresRecords(1);
        CollectSeqres();
    }
    method = experiment_method_from_exptl(*cif_file, block);
    add_release_revision(*cif_file, block);
    return 1;
}

bool Structure::ReadDepositedCoordinates(const char* category, int text_format) {
    const ISTable* table = cif_file->GetTable(entry_id.c_str(), category);
    CifString text;
    // A missing table leaves the text empty, and a file holding only a line end is still written
    // and read.
    if (table != nullptr) table->GetCell(text, 0, 0);
    // A scratch file of our own (never a fixed name that a concurrent run or
    // a planted link could share), removed as soon as it is read.
    char scratch[] = "./special_cif_XXXXXX";
    // Every exit after this point unregisters the name, and unlinks the file whenever it was
    // created.
    const int fd = make_temporary(scratch, 0);
    bool written = fd >= 0 && write_all(fd, std::string(text.View()) + "\n");
    // A failed close counts as a failed write.
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) {
        error_log_printf(1, "%s: cannot write the deposited coordinates to %s: %s", name.c_str(), scratch,
                         std::strerror(errno));
        if (fd >= 0) unlink(scratch);
        unregister_temporary(scratch);
        return false;
    }
    // ReadTextFile reads input_file, so input_file points at the scratch file only for this call
    // and is restored afterwards.
    const std::string saved = input_file;
    input_file = scratch;
    ReadTextFile(text_format, 0);
    input_file = saved;
    unlink(scratch);
    unregister_temporary(scratch);
    // The deposited table is removed from the block once its text has been passed to ReadTextFile.
    cif_file->DeleteTable(entry_id.c_str(), category);
    return true;
}

void Structure::RemapChainIds() {
    // Does nothing before a file is open.
    if (cif_file) remap_chain_ids(*cif_file, entry_id.c_str());
}
