// ValidationEntry: the object each pipeline creates for one input file: a
// Structure plus the result lists that the checks, the structural analysis
// and the pictures fill and read. The entry owns every record in them.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "model/EntryRecords.h"
#include "model/Structure.h"
#include "table/TblIndexObj.h"

class ISTable;

class ValidationEntry : public Structure {
  public:
    // The counts of the loaded record templates and JRNL sub-record templates.
    ValidationEntry(int templates, int jrnl_templates);
    ~ValidationEntry() override;

    template <class T>
    using List = std::vector<std::unique_ptr<T>>;

    // The five contact lists, in the order the contact search fills them.
    enum ContactList {
        kAsymContacts = 0,     // below 2.2 A within the asymmetric unit
        kSymmetryContacts,     // below 2.2 A to symmetry mates
        kIsolatedWaters,
        kMovedWaters,
        kSpecialPositions,
        kContactListCount
    };
    // The six torsion scatter lists.
    enum ScatterList {
        kZetaAlpha = 0,
        kZetaBeta,
        kZetaEpsilon,
        kAlphaGamma,
        kZetaChi,
        kDeltaChi,
        kScatterListCount
    };
    // The seven name indexes the bond and angle plots walk.
    enum NameIndex {
        kBondResidues = 0,      // residue names of bond deviations
        kBondClasses,           // bond class labels, one entry per deviation
        kBondResidueClasses,    // residue name followed by class label
        kAngleResidues,
        kAngleClasses,
        kAngleResidueClasses,
        kFourAtomLabels,
        kNameIndexCount
    };

    List<LinkRecord> links;
    List<PairKey> pair_keys;
    List<BasePairRecord> base_pairs;
    std::array<List<CloseContact>, kContactListCount> contacts;
    std::array<ContactSearchNote, kContactListCount> contact_notes;
    List<GeometryDeviation> bond_deviations;
    List<GeometryDeviation> angle_deviations;
    List<FourAtomValue> four_atom_values;
    List<TorsionRecord> torsions;
    std::array<List<ScatterPoint>, kScatterListCount> scatter;
    int geometry_done = 0;  // the backbone geometry runs once per entry
    List<PairParameterRecord> pair_parameters;
    List<StepParameterRecord> step_parameters;
    List<RibbonSegment> ribbons;
    List<BondLine> bond_lines;
    List<BaseBlock> base_blocks;
    std::array<TblIndexObj, kNameIndexCount> name_indexes;
    int base_pair_flags = 0;

    // Chain::Reindex with the mode on every visible chain of every model.
    void ReindexChains(int mode);

    // Pair keys and base pairs are kept unique (all fields equal).
    void AddPairKey(int first_chain, int first_number, int second_chain, int second_number);
    void AddBasePair(const char* first_id, int first_chain, int first_number, const char* second_id,
                     int second_chain, int second_number, const char* symmetry, const char* pair_name);
    void AddBondDeviation(const char* chain_id, const char* residue_name, int residue_number,
                          const char* ins_code, const char* label, const char* short_label,
                          double value, double standard, double sigma, int model_number,
                          Atom* first, Atom* second);
    void AddAngleDeviation(const char* chain_id, const char* residue_name, int residue_number,
                           const char* ins_code, const char* label, const char* short_label,
                           double value, double standard, double sigma, int model_number,
                           Atom* first, Atom* second, Atom* third);
    void AddFourAtomValue(const char* chain_id, const char* residue_name, int residue_number,
                          const char* ins_code, const char* label, const char* short_label,
                          double value, int model_number, Atom* a1, Atom* a2, Atom* a3, Atom* a4);
    void AddTorsion(const char* chain_id, const char* residue_name, int residue_number,
                    const char* ins_code, double first, double second, int model_number);
    void AddZetaAlphaPoint(int residue_number, double first, double second);
    void AddZetaBetaPoint(int residue_number, double first, double second);
    void AddZetaEpsilonPoint(int residue_number, double first, double second);
    void AddAlphaGammaPoint(int residue_number, double first, double second);
    void AddZetaChiPoint(int residue_number, double first, double second);
    void AddDeltaChiPoint(int residue_number, double first, double second);

    void ClearContacts();
    void ClearBasePairs();
    void ClearGraphics();

    // Between these calls the bond, angle and four-atom adders keep their
    // name-index keys aside; the end files them as the adders would have
    // one by one (same slots, same walk order), an empty index in one pass.
    void BeginGeometryBatch();
    void EndGeometryBatch();

    // --- defined with the structural analysis and the pictures
    // Appends a link unless it is present in either partner order.
    void AddLink(const char* atom_name1, const char* alt_id1, int chain_number1,
                 int residue_position1, const char* atom_name2, const char* alt_id2,
                 int chain_number2, int residue_position2, const char* symmetry1,
                 const char* symmetry2, const char* link_type);
    void ReadLinkRecords();
    // flag 1: the table is vorn_struct_link, 0: struct_conn.
    void ReadStructConn(ISTable* table, int flag);
    void ReadBiolGenFromCif();
    void ReadBiolGenFromTokens();
    void AssignBiolGenChainIds();
    void WriteChainTokens();
    void ExpandSymmetryCopies(int flag);
    void AnalyzeBasePairs();
    void AddBaseBlocks(Chain* chain, int colour_mode);
    void AddBondLine(Atom* first, int first_colour, Atom* second, int second_colour);

  private:
    struct KeyBatch;
    std::unique_ptr<KeyBatch> key_batch_;
    // The base pairs' keys, so that adding one stays fast on large entries.
    std::unordered_set<std::string> base_pair_keys_;

    void AddPoint(ScatterList list, int residue_number, double first, double second);
    void AddGeometry(List<GeometryDeviation>& list, NameIndex residues, NameIndex classes,
                     NameIndex residue_classes, std::unique_ptr<GeometryDeviation> record);
};
