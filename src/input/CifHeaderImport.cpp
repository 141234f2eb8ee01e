// The mmCIF header import with its link step; kept apart from the header
// records so that the records can be built and tested without the link
// reader.
#include "cif/CifFileObj.h"
#include "input/HeaderImport.h"
#include "model/ValidationEntry.h"
#include "refdata/TextHelpers.h"
#include "table/ISTable.h"

void ImportCifHeader(ValidationEntry& entry) {
    if (!entry.cif_file) return;
    const char* block = entry.entry_id.c_str();
    ISTable* vorn_links = entry.cif_file->GetTable(block, "vorn_struct_link");
    if (!table_has_no_data(vorn_links)) entry.ReadStructConn(vorn_links, 1);
    ISTable* links = entry.cif_file->GetTable(block, "struct_conn");
    if (!table_has_no_data(links)) entry.ReadStructConn(links, 0);
    import_cif_header_records(entry);
}
