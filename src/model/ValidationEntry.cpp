#include "model/ValidationEntry.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

std::string Text(const char* text) { return text != nullptr ? text : ""; }

std::unique_ptr<GeometryDeviation> MakeDeviation(const char* chain_id, const char* residue_name,
                                                 int residue_number, const char* ins_code,
                                                 const char* label, const char* short_label,
                                                 double value, int model_number) {
    auto record = std::make_unique<GeometryDeviation>();
    record->model_number = model_number;
    record->chain_id = chain_id;
    record->residue_name = residue_name;
    record->residue_number = residue_number;
    record->ins_code = ins_code;
    record->label = label;
    record->short_label = short_label;
    record->value = value;
    return record;
}

}  // namespace

ValidationEntry::ValidationEntry(int templates, int jrnl_templates)
    : Structure(templates, jrnl_templates) {}

ValidationEntry::~ValidationEntry() {
    links.clear();
    pair_keys.clear();
    ClearBasePairs();
    ClearContacts();
    bond_deviations.clear();
    angle_deviations.clear();
    four_atom_values.clear();
    torsions.clear();
    for (auto& list : scatter) list.clear();
    pair_parameters.clear();
    step_parameters.clear();
    ClearGraphics();
    for (TblIndexObj& index : name_indexes) index.Clear();
}

void ValidationEntry::ReindexChains(int mode) {
    for (auto& model : models) {
        for (int i = 0; i < model->OrderedChainCount(); ++i) model->ChainAtOrder(i)->Reindex(mode);
    }
}

void ValidationEntry::AddPairKey(int first_chain, int first_number, int second_chain,
                                 int second_number) {
    for (const auto& key : pair_keys) {
        if (key->first_chain == first_chain && key->first_number == first_number &&
            key->second_chain == second_chain && key->second_number == second_number) {
            return;
        }
    }
    pair_keys.push_back(
        std::make_unique<PairKey>(PairKey{first_chain, first_number, second_chain, second_number}));
}

void ValidationEntry::AddBasePair(const char* first_id, int first_chain, int first_number,
                                  const char* second_id, int second_chain, int second_number,
                                  const char* symmetry, const char* pair_name) {
    auto key_of = [](const BasePairRecord& r) {
        const char sep = '\x1f';
        return r.first_id + sep + std::to_string(r.first_chain) + sep + std::to_string(r.first_number) + sep +
               r.second_id + sep + std::to_string(r.second_chain) + sep + std::to_string(r.second_number) + sep +
               r.symmetry + sep + r.name;
    };
    // Records put into the list directly are keyed on the next call.
    if (base_pair_keys_.size() != base_pairs.size()) {
        base_pair_keys_.clear();
        for (const auto& pair : base_pairs) base_pair_keys_.insert(key_of(*pair));
    }
    const BasePairRecord wanted{Text(first_id),  first_chain,    first_number, Text(second_id),
                                second_chain,    second_number,  Text(symmetry), Text(pair_name)};
    if (!base_pair_keys_.insert(key_of(wanted)).second) return;
    base_pairs.push_back(std::make_unique<BasePairRecord>(wanted));
}

// The keys of an open geometry batch, per index, each text made once and
// shared by its copies.
struct ValidationEntry::KeyBatch {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    std::array<std::vector<CifString>, kNameIndexCount> keys;
    std::unordered_map<std::string, CifString, Hash, std::equal_to<>> texts;
    std::array<std::unordered_set<std::string, Hash, std::equal_to<>>, kNameIndexCount> unique;
    std::string scratch;

    const CifString& Intern(std::string_view text) {
        auto found = texts.find(text);
        if (found == texts.end()) found = texts.emplace(std::string(text), CifString(std::string(text).c_str())).first;
        return found->second;
    }
    // Filed once per text (the residue indexes), first sight first.
    void AddUnique(NameIndex index, std::string_view text) {
        if (unique[index].find(text) != unique[index].end()) return;
        unique[index].emplace(text);
        keys[index].push_back(Intern(text));
    }
};

void ValidationEntry::BeginGeometryBatch() {
    if (!key_batch_) key_batch_ = std::make_unique<KeyBatch>();
}

void ValidationEntry::EndGeometryBatch() {
    if (!key_batch_) return;
    const std::unique_ptr<KeyBatch> batch = std::move(key_batch_);
    for (int i = 0; i < kNameIndexCount; ++i) {
        TblIndexObj& index = name_indexes[static_cast<size_t>(i)];
        const std::vector<CifString>& keys = batch->keys[static_cast<size_t>(i)];
        const bool residues = i == kBondResidues || i == kAngleResidues;
        if (residues && index.NodeCount() > 0) {
            for (const CifString& key : keys)
                if (index.Search(key) < 0) index.Insert(key);
        } else {
            index.InsertAll(keys);
        }
    }
}

void ValidationEntry::AddGeometry(List<GeometryDeviation>& list, NameIndex residues,
                                  NameIndex classes, NameIndex residue_classes,
                                  std::unique_ptr<GeometryDeviation> record) {
    if (key_batch_) {
        KeyBatch& batch = *key_batch_;
        batch.AddUnique(residues, record->residue_name);
        batch.scratch.assign(record->residue_name).append(record->label);
        batch.keys[residue_classes].push_back(batch.Intern(batch.scratch));
        batch.keys[classes].push_back(batch.Intern(record->label));
        list.push_back(std::move(record));
        return;
    }
    const CifString residue(record->residue_name.c_str());
    TblIndexObj& residue_index = name_indexes[residues];
    if (residue_index.Search(residue) < 0) residue_index.Insert(residue);
    name_indexes[residue_classes].Insert(CifString((record->residue_name.str() + record->label.str()).c_str()));
    name_indexes[classes].Insert(CifString(record->label.c_str()));
    list.push_back(std::move(record));
}

void ValidationEntry::AddBondDeviation(const char* chain_id, const char* residue_name,
                                       int residue_number, const char* ins_code, const char* label,
                                       const char* short_label, double value, double standard,
                                       double sigma, int model_number, Atom* first, Atom* second) {
    auto record = MakeDeviation(chain_id, residue_name, residue_number, ins_code, label, short_label,
                                value, model_number);
    record->standard = standard;
    record->sigma = sigma;
    record->atoms = {first, second, nullptr, nullptr};
    AddGeometry(bond_deviations, kBondResidues, kBondClasses, kBondResidueClasses, std::move(record));
}

void ValidationEntry::AddAngleDeviation(const char* chain_id, const char* residue_name,
                                        int residue_number, const char* ins_code, const char* label,
                                        const char* short_label, double value, double standard,
                                        double sigma, int model_number, Atom* first, Atom* second,
                                        Atom* third) {
    auto record = MakeDeviation(chain_id, residue_name, residue_number, ins_code, label, short_label,
                                value, model_number);
    record->standard = standard;
    record->sigma = sigma;
    record->atoms = {first, second, third, nullptr};
    AddGeometry(angle_deviations, kAngleResidues, kAngleClasses, kAngleResidueClasses,
                std::move(record));
}

void ValidationEntry::AddFourAtomValue(const char* chain_id, const char* residue_name,
                                       int residue_number, const char* ins_code, const char* label,
                                       const char* short_label, double value, int model_number,
                                       Atom* a1, Atom* a2, Atom* a3, Atom* a4) {
    auto record = MakeDeviation(chain_id, residue_name, residue_number, ins_code, label, short_label,
                                value, model_number);
    record->atoms = {a1, a2, a3, a4};
    if (key_batch_)
        key_batch_->keys[kFourAtomLabels].push_back(key_batch_->Intern(record->label));
    else
        name_indexes[kFourAtomLabels].Insert(CifString(record->label.c_str()));
    four_atom_values.push_back(std::move(record));
}

void ValidationEntry::AddTorsion(const char* chain_id, const char* residue_name, int residue_number,
                                 const char* ins_code, double first, double second,
                                 int model_number) {
    auto record = std::make_unique<TorsionRecord>();
    record->model_number = model_number;
    record->chain_id = Text(chain_id);
    record->residue_name = Text(residue_name);
    record->residue_number = residue_number;
    record->ins_code = Text(ins_code);
    record->first = first;
    record->second = second;
    torsions.push_back(std::move(record));
}

void ValidationEntry::AddPoint(ScatterList list, int residue_number, double first, double second) {
    scatter[list].push_back(std::make_unique<ScatterPoint>(ScatterPoint{residue_number, first, second}));
}

void ValidationEntry::AddZetaAlphaPoint(int residue_number, double first, double second) {
    AddPoint(kZetaAlpha, residue_number, first, second);
}
void ValidationEntry::AddZetaBetaPoint(int residue_number, double first, double second) {
    AddPoint(kZetaBeta, residue_number, first, second);
}
void ValidationEntry::AddZetaEpsilonPoint(int residue_number, double first, double second) {
    AddPoint(kZetaEpsilon, residue_number, first, second);
}
void ValidationEntry::AddAlphaGammaPoint(int residue_number, double first, double second) {
    AddPoint(kAlphaGamma, residue_number, first, second);
}
void ValidationEntry::AddZetaChiPoint(int residue_number, double first, double second) {
    AddPoint(kZetaChi, residue_number, first, second);
}
void ValidationEntry::AddDeltaChiPoint(int residue_number, double first, double second) {
    AddPoint(kDeltaChi, residue_number, first, second);
}

void ValidationEntry::ClearContacts() {
    for (auto& list : contacts) List<CloseContact>().swap(list);
}

void ValidationEntry::ClearBasePairs() {
    List<BasePairRecord>().swap(base_pairs);
    base_pair_keys_.clear();
}

void ValidationEntry::ClearGraphics() {
    List<RibbonSegment>().swap(ribbons);
    List<BondLine>().swap(bond_lines);
    List<BaseBlock>().swap(base_blocks);
}
