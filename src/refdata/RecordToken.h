// Record templates of the fixed-column formats (PDB and ZEB text, and the
// tables of the CIF form of ZEB), loaded once at start-up from the token
// tables of "zeb_tokens.odb". No record layout is written into the program:
// names, field columns, types, widths, case rules and continuation rules all
// come from that file.
//
// A record kind is a template's index in `record_tokens` plus one; kind 0
// means no template has the name, and a kind global holds -1 until the
// templates are loaded. Field numbers in `serial_no`, `continuation_no`,
// `pdb_continued_no_field` and `continuation` count from 1 (1 is the
// record-name field), 0 meaning none; everywhere else fields count from 0.
#pragma once

#include <string>
#include <vector>

// One field of a record template.
struct TokenField {
    std::string name;      // also the column name of the CIF form
    int type = 0;          // 1 integer, 2 real, 3 or more text (odd: left, even: right); 7 date
    int width = 0;         // number of columns
    int precision = 0;     // digits after the decimal point of a real field
    int start_column = 0;  // first column, counted from 1
    int zeb_only = 0;      // the PDB layout stops before the first such field
    int mixed_cases = 0;   // 0: upper-cased before it is written
};

// One record template; fields[0] is the record name.
struct RecordToken {
    char name[12] = {};
    int serial_no = 0;               // field holding the key shared by one record's lines
    int field_count = 0;             // == fields.size()
    int continuation_no = 0;         // field numbering the lines of one record
    int pdb_continued_no_field = 0;  // line counter running over all records of the kind
    int continuation = 0;            // text field continued over several lines
    int matrix_field = 0;            // non-zero: lines are never joined
    int zeb_only = 0;                // the record exists only in the ZEB layout
    int row = 0;                     // row of the token table before sorting
    std::vector<TokenField> fields;
};

// One row of the atom-record table: the records that carry atoms (the
// coordinate kinds) and those that complete the atom before them (the
// auxiliary kinds: standard deviations, anisotropic factors).
struct AtomToken {
    int kind = 0;                // kind of the template named by the row, 0 when none
    int regular_or_aux = 0;      // non-zero: a coordinate record
    int flags = 0;               // 1 regular or 3 auxiliary, plus 4 when serial_atom is set
    int serial_atom = 0;         // the record carries an atom serial number
    std::string pdb_token_name;  // record name in the PDB layout ("ATOM", "HETATM", ...)
    std::string table_name;      // table of such records in the CIF form of ZEB
};

// Flag bits of AtomToken::flags.
constexpr int kAtomTokenRegular = 1;
constexpr int kAtomTokenAuxiliary = 2;
constexpr int kAtomTokenSerial = 4;

// The record templates and the JRNL sub-record templates, each sorted by name
// in byte order, and the atom-record rows in table order. Filled by
// load_token_tables; read-only afterwards.
inline RecordToken* record_tokens = nullptr;
inline int record_token_count = 0;
inline RecordToken* jrnl_tokens = nullptr;
inline int jrnl_token_count = 0;
inline AtomToken* atom_tokens = nullptr;
inline int atom_token_count = 0;

// The named record kinds, in the order in which they are resolved.
// clang-format off
#define VALIDATION_RECORD_KINDS(X)                                                                \
    X(ALTSQN) X(ALTSQR) X(ANISOU) X(ATOMMN) X(ATOMMP) X(ATOMN) X(ATOMP) X(ATOMS) X(AUTHOR)        \
    X(BIOMT) X(BIOUNI) X(BSPAIR) X(COMPND) X(CRMETH) X(CRSOLU) X(CRYST1) X(DBREF) X(DCHEM)        \
    X(DTMEAS) X(DTMETH) X(DTTEMP) X(DTWAVE) X(ECNUM) X(ENTAIL) X(ENTDES) X(ENTITY) X(ENTNAM)      \
    X(ENTMUT) X(EXPDTA) X(FORMUL) X(FRAGMT) X(FREERF) X(HEADER) X(HELIX) X(HET) X(HETAC)          \
    X(HETAD) X(HETAI) X(HETAIN) X(HETAS) X(HETIC) X(HETNAM) X(HETSYN) X(HYDBND) X(INHIBT)         \
    X(JRNL) X(LINK) X(MASTER) X(MISMAT) X(MISRES) X(MODEL) X(MODIFB) X(MODIFP) X(MODIFS)          \
    X(MODRES) X(MTRIX) X(NCSGRO) X(NCSMOD) X(ZEBFIL) X(ZEBPRO) X(ZEBSQN) X(NMRECD) X(NMREXP)      \
    X(NMRSMP) X(NMRSPM) X(NMRSFT) X(ORIGX) X(PCOMPN) X(PDBFIL) X(PDBSQN) X(PDBSQR) X(PHVAL)       \
    X(PREMRK) X(PROCES) X(PROTEI) X(PSOURC) X(RADIAT) X(RECVD1) X(REFMET) X(REMARK) X(RENTRY)     \
    X(REVDAT) X(RFACTR) X(SCALE) X(SEQIFO) X(SEQRES) X(SFTWAR) X(SHEET) X(SIGATM) X(SIGUIJ)       \
    X(SITE) X(SLTBRG) X(SOURCE) X(SSBOND) X(STASYM) X(STATUS) X(STBIOL) X(SYMMA) X(SYMTRA)        \
    X(TER) X(TLSGRO) X(TURN) X(WAVLEN) X(XFILES)
// clang-format on

// kind_ALTSQN, kind_ATOMN, ...: template index + 1, 0 when the templates
// lack the name, -1 before loading. Compare with a template index t as
// t == kind - 1.
#define VALIDATION_DECLARE_KIND(NAME) inline int kind_##NAME = -1;
VALIDATION_RECORD_KINDS(VALIDATION_DECLARE_KIND)
#undef VALIDATION_DECLARE_KIND

struct RecordKindGlobal {
    const char* name;
    int* kind;
};
// The 104 kind globals with their record names, in resolution order.
const std::vector<RecordKindGlobal>& record_kind_globals();

// Loads "zeb_tokens.odb" from the data root: fills the arrays above and
// resolves the kinds. 1 on success, 0 when the file or one of its five
// tables is missing (the reason goes to the error log).
int load_token_tables();

// Index of the template of that name (byte comparison), or -1. A name that
// is not found and ends in a digit 1 to 9 is tried again without it, so
// SCALE1 finds SCALE when there is no SCALE1 template. A binary search with
// no allocation.
int get_token_index(const char* name);
// Index of the JRNL sub-record template of that name, or -1 (no digit rule).
int get_jrnl_token_index(const char* name);
// Flags of the atom-record row of that template (0: not an atom record).
int get_atom_token_flags(int token_index);
// Position of that template's row in atom_tokens, or -1.
int get_atom_token_row(int token_index);
// Sets every kind global to get_token_index(name) + 1.
void resolve_record_tokens();
