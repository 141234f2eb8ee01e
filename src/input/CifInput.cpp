// The parse step that the mmCIF and the CIF-form ZEB readers share.
#include <string>

#include "cif/CifFileObj.h"
#include "core/ErrorLog.h"
#include "core/OutputFiles.h"
#include "input/InputSteps.h"
#include "model/Structure.h"
#include "table/TblFileObj.h"

bool parse_cif_input(CifFileObj& file, const Structure& structure) {
    char* message = nullptr;
    int errors = 0;
    int warnings = 0;
    const int status = file.ParseCif(structure.input_file.c_str(), &message, errors, warnings);
    const std::string text = message != nullptr ? message : "";
    delete[] message;
    if (!file.LastLogWritten()) report_output_failure(kCifParserLog);
    if (status < 0 || errors > 0 || file.LastParseResult() != 0) {
        error_log_printf(1, "%s: Read cif file failed\n%s\n", structure.name.c_str(), text.c_str());
        return false;
    }
    // Warnings (a repeated item, an odd loop) leave the tables usable.
    if (!text.empty()) error_log_printf(2, "%s: Read cif file\n%s\n", structure.name.c_str(), text.c_str());
    // The tables are whole and stay for the whole entry: the room their
    // columns grew into and left empty goes back (up to 2 MB a column).
    file.ReleaseSpareRoom();
    return true;
}

std::string first_block_name(TblFileObj& file) {
    int count = 0;
    char** names = file.GetBlockNames(count);
    std::string first = count > 0 && names != nullptr ? names[0] : "";
    for (int i = 0; names != nullptr && i < count; ++i) delete[] names[i];
    delete[] names;
    return first;
}
