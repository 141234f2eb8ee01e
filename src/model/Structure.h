// Structure: one input file in memory: names, input kind, the record store,
// the models, the parsed CIF input, the SEQRES and residue-number
// sequences, the crystal record, the biological-unit rows, three report
// texts and the error counters of the letter and the summary line.
//
// The fields are the contract between the importers, the post-read steps,
// the letter, the analysis and the pictures, which read and write them
// directly. Pipelines create a ValidationEntry, which builds this part
// first and releases it last.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cif/CifFileObj.h"
#include "model/CrystalInfo.h"
#include "model/EntryRecords.h"
#include "model/Model.h"
#include "model/RecordStore.h"
#include "model/Sequence.h"

class FieldBlock;
class ISTable;
class TextStream;

// The summary-line phrases of the error counters, in counter order; the
// first three take the count with "%d".
inline constexpr int kErrorCounterCount = 40;
inline constexpr int kUsedErrorCounters = 36;
extern const char* const kErrorCounterPhrases[kUsedErrorCounters];

// Positions of the error counters (Structure::error_counters), one per kind
// of letter finding, in summary-line order.
enum ErrorCounter : int {
    kCountCloseContact = 0,
    kCountBadBondDistance,
    kCountBadBondAngle,
    kCountWrongTerminalAtom,
    kCountSequenceMismatch,
    kCountFeatureMismatch,
    kCountChirality,
    kCountSpaceGroup,
    kCountZValue,
    kCountKeywords,
    kCountRefinementValues,
    kCountPdbId,
    kCountSourceInformation,
    kCountPdbChainId,
    kCountDbref,
    kCountSeqadv,
    kCountRelatedEntries,
    kCountCitation,
    kCountResidueRedundancy,
    kCountSequenceLink,
    kCountLinkRecord,
    kCountExtraAtom,
    kCountProcessingRecord,
    kCountDictionaryCompliance,
    kCountMultipleSource,
    kCountAtomType,
    kCountOccupancy,
    kCountSameCoordinates,
    kCountTitle,
    kCountWrongDate,
    kCountMad,
    kCountAlternateLocation,
    kCountWavelength,
    kCountInsertionCode,
    kCountLargeCell,
    kCountPubMedId,
};
static_assert(kCountPubMedId + 1 == kUsedErrorCounters);

// Input kinds.
inline constexpr int kInputZeb = 1;
inline constexpr int kInputPdb = 2;
inline constexpr int kInputMmcif = 8;

class ISTable;

// One entry of the chain-renaming table of the post-read checks.
struct ChainRename {
    std::string old_id;
    std::string new_id;
};

class Structure {
  public:
    // One empty record list per record template and per JRNL sub-record
    // template.
    Structure(int templates, int jrnl_templates);
    Structure(const Structure&) = delete;
    Structure& operator=(const Structure&) = delete;
    // Logs the non-empty reports, releases everything and removes the
    // temporary file.
    virtual ~Structure();

    std::string name;          // the input's base name; heads every message
    std::string output_file;
    std::string input_file;    // the cleaned work copy the importers read
    std::string temp_file;     // empty until MakeTempFile
    std::string entry_id;
    int input_kind = 0;        // 1 ZEB, 2 PDB, 8 mmCIF
    int writer_format = 0;
    int method = 1;            // experiment-method code
    int coordinate_source = 1;
    int reference_model = 0;   // index of the model the post-read steps compare with

    // Record store: records[k - 1] holds the records of kind k.
    std::vector<RecordList> records;
    std::vector<RecordList> jrnl_records;
    std::vector<std::unique_ptr<Model>> models;
    std::unique_ptr<Model> distinct_model;
    std::unique_ptr<CifFileObj> cif_file;
    std::vector<std::unique_ptr<Sequence>> seqres;
    std::vector<std::unique_ptr<Sequence>> number_sequences;
    std::unique_ptr<CrystalInfo> crystal;
    // May end in empty slots; readers skip them.
    std::vector<std::unique_ptr<BiolGenRecord>> biol_gen;
    std::string reading_report;
    // The sequence report of CheckCoordinates, the bytes it writes to
    // "validation.alignment"; the letter prints this, never the file, which
    // may be an older entry's when the write failed.
    std::string alignment_report;
    std::string nomenclature_report;
    std::string unrecognized_names;  // blank-terminated names
    int table_file_mode = 0;
    std::array<int, kErrorCounterCount> error_counters{};
    std::vector<ChainRename> chain_renames;
    int new_chain_ids = 1;  // apply the biological units' new author chain ids

    void SetName(const char* text) { name = text != nullptr ? text : ""; }
    void SetInputFile(const char* text) { input_file = text != nullptr ? text : ""; }
    void SetFormat(int kind) { input_kind = kind; }
    void SetOutputFile(const char* text) { output_file = text != nullptr ? text : ""; }
    void SetEntryId(const char* text) { entry_id = text != nullptr ? text : ""; }
    void SetWriterFormat(int value) { writer_format = value; }
    void SetMethod(int value) { method = value; }
    void SetCoordinateSource(int value) { coordinate_source = value; }
    void SetTableFileMode(int value) { table_file_mode = value; }

    int ModelCount() const { return static_cast<int>(models.size()); }
    // Appends a new model (model number 1) and returns it.
    Model* AddModel();
    Sequence* AddSequence();
    Sequence* AddNumberSequence();
    // Room for at least one more element.
    static void GrowSequence(Sequence& sequence);
    void ClearSequences();
    // Reserves a fresh "./XXXXXX" file once per structure (mkstemp); it is
    // removed when the structure goes.
    void MakeTempFile();

    // --- steps between reading and reporting (defined in src/validation)
    // Gives each polymer chain the first untaken SEQRES sequence of its label
    // chain id and kind, and aligns the two.
    void AlignAllChains();
    // One MISRES record per gap of the alignment, unless the input had some.
    void BuildMisresRecords();
    // The distinct-chain model, the C-OXT check, the sequence report with
    // the alignment blocks (written to "validation.alignment"), the chain
    // renaming of the biological units and the Z check.
    void CheckCoordinates();

    // The record list of a template index, or null out of range.
    RecordList* Records(int token_index);
    RecordList* JrnlRecords(int jrnl_index);
    int CountRecords(int token_index) const;
    // Atoms of every visible chain of every model (alternate locations
    // included).
    int CountAtoms() const;
    int CountPolymerChains() const;
    // One MASTER line in the template's fixed columns.
    void WriteMasterRecord(FILE* out, int remark_count) const;
    // Drops records that carry no data.
    void RemoveEmptyRecords();
    void ConvertFirstModel(int direction);
    void SetCoordinateFlags();
    void MergeWaterChains();

    // --- mmCIF input (defined in src/input)
    // Parses the input into cif_file (repairs made, -exchange translation
    // applied) and takes the entry id from the first data block. 1, or 0
    // when the file cannot be read (the reason is in the error log).
    int OpenCifFile(int exchange);
    // Reads an mmCIF input: crystal record, chain-id remapping, SEQRES,
    // coordinates (atom_site, or a deposited-coordinate text), method code
    // and release revision. coordinate_format gets 0 (atom_site), 2 or 7
    // (deposited PDB or ZEB text). 1, or 0 when the file failed.
    int ReadMmcifFile(int* coordinate_format, int dummy_atoms, int exchange, int header_only,
                      int biol_units, int sequence_flag);
    // Models, residues and atoms from atom_site and atom_site_anisotrop;
    // false (logged) when the table lacks coordinates or atom names or holds
    // a coordinate that is no number: such a file is not read.
    bool ReadAtomSite(int dummy_atoms);
    void RemapChainIds();
    // SEQRES sequences from zeb_poly_seq_scheme, entity_poly_seq or
    // entity_poly (each also under its public name).
    void ReadPolySeqScheme(int sequence_flag);
    void ReadEntityPolySeq(int sequence_flag);
    void ReadEntityPoly(int sequence_flag);
    void AddEntitySequences(const ISTable* struct_asym, const std::string& entity,
                            const std::vector<std::string>& names, int* counter, int regenerate);
    // Aligns the entity's struct_ref sequence with the names and writes
    // struct_ref_seq / struct_ref_seq_dif rows for each chain; the first call
    // of a reader (*counter not 0) replaces both tables.
    void AlignReferenceSequence(int entity, const std::vector<std::string>& names, int first_number,
                                const std::vector<std::string>& chains, int* counter, int protein);
    // The deposited coordinate text of that category, read as PDB (2) or
    // ZEB (7) text; the category is removed afterwards. False when the text
    // could not be handed to the text reader.
    bool ReadDepositedCoordinates(const char* category, int text_format);

    // --- defined with the structure file input (src/input)
    // PDB text (format 2) or ZEB text (1; 7 the ZEB text of an mmCIF file)
    // from the input file: 1 after reading, 0 when it cannot be read.
    int ReadTextFile(int format, int conversion_mode);
    // ZEB input in its text or CIF form: 1 after reading, 0 on failure.
    int ReadZebFile();
    int ReadZebCifFile();
    void ReadRecordTable(ISTable* table, int token_index, int journal);
    void ReadZebAtomSite(ISTable* table);
    // One line's fields merged into the pending record, which is stored
    // first when the line starts a new record.
    void ReadRecord(TextStream& in, int* token_index, int* pending_index, const std::string& key,
                    int* jrnl_read, int jrnl_pending, const std::string& record_name, FieldBlock& pending,
                    int citation, int pending_citation, int layout, int force);
    void StoreRecord(int token_index, int jrnl_index, FieldBlock& fields);
    void CollectSeqres();
    void ClassifySequences();
    void WriteSeqresRecords(int layout);
    // Every record of a kind in fixed columns (layout 2 PDB, else ZEB); 0,
    // or -1 when the stream failed (reported).
    int WriteRecords(FILE* out, int token_index, int layout, int* remark_count, int mark);
    int WriteCitations(FILE* out, int layout, int* remark_count);
    // Before writing: empty serial fields numbered, matrix rows named with
    // their row number, and every date in the layout convert_date's mode
    // `date_layout` selects (2 PDB, 1 ZEB text, 3 mmCIF) within its columns.
    void PrepareRecordsForOutput(int date_layout);
    // The whole structure to output_file: format 2 PDB text, 6 CIF-form
    // ZEB, else ZEB text. 0, or -1 when the file could not be written.
    int WriteFile(int format, int no_hydrogens, int derived, int numbering, int header_only);

    // Writes the reading and nomenclature reports to the error log, once;
    // the structure does so when it goes unless this was called before.
    void LogReports();

  private:
    void Release();
    bool reports_logged_ = false;
};
