#include "model/ValidationEntry.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "core/ArrayStorage.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RECORD_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define RECORD_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define RECORD_POOL_POISON(address, size) ((void)(address), (void)(size))
#define RECORD_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

// Fixed-size blocks cut from large slabs: a large entry makes hundreds of
// thousands of geometry records at once and frees them all together, so a
// heap block each costs a header and a trip through the allocator apiece.
// The first slab is small, for the usual entry; the later ones are large,
// and the shared array storage maps them on huge pages: a fault per 2 MB
// instead of one per 4 kB. Freed blocks are reused; when the last one goes,
// the slabs go back. Records hold no pointer to memory they own (the leak
// checker does not look into mapped slabs). Not for use from several
// threads.
class BlockPool {
  public:
    explicit BlockPool(std::size_t block_size) : block_(RoundUp(block_size)) {}

    void* Allocate() {
        if (free_ != nullptr) {
            FreeBlock* block = free_;
            RECORD_POOL_UNPOISON(block, block_);
            free_ = block->next;
            ++live_;
            return block;
        }
        if (slab_ == nullptr || used_ == capacity_) NewSlab();
        void* block = reinterpret_cast<unsigned char*>(slab_) + kHeader + used_ * block_;
        ++used_;
        ++live_;
        RECORD_POOL_UNPOISON(block, block_);
        return block;
    }

    void Release(void* address) noexcept {
        auto* block = static_cast<FreeBlock*>(address);
        block->next = free_;
        free_ = block;
        RECORD_POOL_POISON(block, block_);
        if (--live_ == 0) Reset();
    }

  private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Slab {
        Slab* next;
        std::size_t bytes;
    };
    static constexpr std::size_t kFirstSlabBytes = 64 * 1024;
    // A little under 2 MB, so that a slab with the storage's own header fills
    // one huge page.
    static constexpr std::size_t kSlabBytes = 2 * 1024 * 1024 - 4096;
    static constexpr std::size_t kHeader = 32;
    static_assert(sizeof(Slab) <= kHeader && kHeader % alignof(std::max_align_t) == 0);
    // Blocks on 8-byte boundaries: the records hold nothing wider.
    static constexpr std::size_t kBlockAlign = 8;
    static std::size_t RoundUp(std::size_t size) {
        const std::size_t at_least = size < sizeof(FreeBlock) ? sizeof(FreeBlock) : size;
        return (at_least + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
    }

    void NewSlab() {
        // The entry's first records take a small slab; later ones take large
        // slabs, which the shared array storage maps on huge pages.
        const std::size_t bytes = slab_ == nullptr ? kFirstSlabBytes : kSlabBytes;
        auto* slab = static_cast<Slab*>(array_storage::RawAllocate(bytes));
        if (slab == nullptr) throw std::bad_alloc();
        slab->next = slab_;
        slab->bytes = bytes;
        slab_ = slab;
        used_ = 0;
        capacity_ = (bytes - kHeader) / block_;
        RECORD_POOL_POISON(reinterpret_cast<unsigned char*>(slab) + kHeader, bytes - kHeader);
    }

    static void FreeSlab(Slab* slab) noexcept {
        RECORD_POOL_UNPOISON(slab, slab->bytes);
        array_storage::RawRelease(slab);
    }

    // Every block is free: every slab goes back.
    void Reset() noexcept {
        free_ = nullptr;
        while (slab_ != nullptr) {
            Slab* next = slab_->next;
            FreeSlab(slab_);
            slab_ = next;
        }
        used_ = 0;
        capacity_ = 0;
    }

    const std::size_t block_;
    Slab* slab_ = nullptr;  // newest first
    std::size_t used_ = 0;  // blocks cut from the newest slab
    std::size_t capacity_ = 0;
    FreeBlock* free_ = nullptr;
    std::size_t live_ = 0;
};

// Made once and never destroyed: records of static entries may outlive
// every other static.
BlockPool& DeviationPool() {
    static_assert(alignof(GeometryDeviation) <= 8);
    static BlockPool* pool = new BlockPool(sizeof(GeometryDeviation));
    return *pool;
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

// The texts last interned, by the address they were read from: the adders
// are handed the same few names from the same atoms and standards over and
// over. A remembered text counts only while the address still reads the
// same, so the result is always what interning the text gives.
InternedText Interned(const char* text) {
    struct Seen {
        const char* from = nullptr;
        InternedText text;
    };
    static std::array<Seen, 64> seen;
    if (text == nullptr) return InternedText(text);
    Seen& last = seen[(reinterpret_cast<uintptr_t>(text) >> 3) % seen.size()];
    if (last.from != text || std::strcmp(last.text.c_str(), text) != 0) last = {text, InternedText(text)};
    return last.text;
}

std::unique_ptr<GeometryDeviation> MakeDeviation(const char* chain_id, const char* residue_name,
                                                 int residue_number, const char* ins_code,
                                                 const char* label, const char* short_label,
                                                 double value, int model_number) {
    auto record = std::make_unique<GeometryDeviation>();
    record->model_number = model_number;
    record->chain_id = Interned(chain_id);
    record->residue_name = Interned(residue_name);
    record->residue_number = residue_number;
    record->ins_code = Interned(ins_code);
    record->label = Interned(label);
    record->short_label = Interned(short_label);
    record->value = value;
    return record;
}

}  // namespace

void* GeometryDeviation::operator new(std::size_t size) {
    if (size != sizeof(GeometryDeviation)) return ::operator new(size);
    return DeviationPool().Allocate();
}

void GeometryDeviation::operator delete(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size != sizeof(GeometryDeviation)) {
        ::operator delete(block);
        return;
    }
    DeviationPool().Release(block);
}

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

// The keys of an open geometry batch: each distinct text once, numbered,
// and per index the number of every key in filing order. The record texts
// are interned, so a text is found by its address; its words are put
// together and hashed only the first time a pair is met.
struct ValidationEntry::KeyBatch {
    struct PairHash {
        size_t operator()(const std::pair<const char*, const char*>& key) const noexcept {
            const auto a = reinterpret_cast<uintptr_t>(key.first);
            const auto b = reinterpret_cast<uintptr_t>(key.second);
            return static_cast<size_t>((a * 0x9E3779B97F4A7C15ULL) ^ (b + 0x632BE59BD9B4E019ULL + (a << 6)));
        }
    };
    std::vector<CifString> texts;
    // Interned texts are equal exactly when their addresses are, so a text's
    // number is found by its address.
    std::unordered_map<const char*, int32_t> by_address;
    std::unordered_map<std::pair<const char*, const char*>, int32_t, PairHash> joined;
    std::array<std::vector<int32_t>, kNameIndexCount> keys;
    std::array<std::vector<bool>, kNameIndexCount> filed;
    std::string scratch;

    int32_t TextNumber(const InternedText& text) {
        auto [it, added] = by_address.try_emplace(text.c_str(), 0);
        if (added) {
            texts.emplace_back(text.c_str());
            it->second = static_cast<int32_t>(texts.size() - 1);
        }
        return it->second;
    }
    // The last numbers found, by address: most lookups end here.
    struct Recent {
        const char* first = nullptr;
        const char* second = nullptr;
        int32_t number = 0;
    };
    static constexpr size_t kRecent = 256;
    std::array<Recent, kRecent> recent{};
    static size_t Slot(const char* first, const char* second) {
        const auto a = reinterpret_cast<uintptr_t>(first);
        const auto b = reinterpret_cast<uintptr_t>(second);
        return static_cast<size_t>(((a >> 4) ^ (b >> 4) * 31) % kRecent);
    }

    int32_t Number(const InternedText& text) {
        Recent& last = recent[Slot(text.c_str(), nullptr)];
        if (last.first == text.c_str() && last.second == nullptr) return last.number;
        const int32_t number = TextNumber(text);
        last = {text.c_str(), nullptr, number};
        return number;
    }
    // The residue name and class label as one text.
    int32_t Joined(const InternedText& first, const InternedText& second) {
        Recent& last = recent[Slot(first.c_str(), second.c_str())];
        if (last.first == first.c_str() && last.second == second.c_str()) return last.number;
        auto [it, added] = joined.try_emplace({first.c_str(), second.c_str()}, 0);
        if (added) {
            scratch.assign(first.str()).append(second.str());
            it->second = TextNumber(InternedText(scratch));
        }
        last = {first.c_str(), second.c_str(), it->second};
        return it->second;
    }
    void Add(NameIndex index, int32_t number) { keys[index].push_back(number); }
    // Filed once per text (the residue indexes), first sight first.
    void AddUnique(NameIndex index, int32_t number) {
        std::vector<bool>& seen = filed[index];
        if (seen.size() <= static_cast<size_t>(number)) seen.resize(texts.size(), false);
        if (seen[static_cast<size_t>(number)]) return;
        seen[static_cast<size_t>(number)] = true;
        keys[index].push_back(number);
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
        std::vector<int32_t>& keys = batch->keys[static_cast<size_t>(i)];
        const bool residues = i == kBondResidues || i == kAngleResidues;
        if (residues && index.NodeCount() > 0) {
            for (const int32_t number : keys) {
                const CifString& key = batch->texts[static_cast<size_t>(number)];
                if (index.Search(key) < 0) index.Insert(key);
            }
        } else {
            index.InsertAllNumbered(batch->texts, keys);
        }
        std::vector<int32_t>().swap(keys);
    }
}

void ValidationEntry::AddGeometry(List<GeometryDeviation>& list, NameIndex residues,
                                  NameIndex classes, NameIndex residue_classes,
                                  std::unique_ptr<GeometryDeviation> record) {
    if (key_batch_) {
        KeyBatch& batch = *key_batch_;
        batch.AddUnique(residues, batch.Number(record->residue_name));
        batch.Add(residue_classes, batch.Joined(record->residue_name, record->label));
        batch.Add(classes, batch.Number(record->label));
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
        key_batch_->Add(kFourAtomLabels, key_batch_->Number(record->label));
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
    contact_notes.fill(ContactSearchNote());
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
