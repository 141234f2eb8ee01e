// Alignment of a chain's residue keys with its SEQRES names, and the two
// reports on it: the mismatch and linkage messages, and the alignment block.

#include "model/ChainAlign.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <unordered_map>

#include "model/AtomGeometry.h"
#include "model/Chain.h"
#include "model/SeqAlign.h"
#include "model/SeqAlignEngine.h"
#include "model/Sequence.h"
#include "refdata/RecordToken.h"
#include "refdata/ResidueTables.h"

namespace {

constexpr int kMatchScore = 5;
constexpr int kGapPenalty = 2;
constexpr int kMaxGapShiftPasses = 21;

// Atoms that join one residue to the next: by name for the link tests, by
// element for the test of stray residues.
struct LinkAtoms {
    const char* first = "";   // in the earlier residue
    const char* second = "";  // in the later one
    const char* first_element = "";
    const char* second_element = "";
};

bool is_kind(int type, int kind) { return kind > 0 && type == kind; }

bool is_polymer(int type) { return is_kind(type, kind_ATOMP) || is_kind(type, kind_ATOMN); }

LinkAtoms link_atoms(int type) {
    if (is_kind(type, kind_ATOMP)) return {"C", "N", "C", "N"};
    if (is_kind(type, kind_ATOMN)) return {"O3*", "P", "O", "P"};
    return {};
}

bool is_gap(const char* text) { return std::strcmp(text, kSequenceGap) == 0; }

bool names_differ(const char* a, const char* b) { return residue_names_differ(a, b) != 0; }

// A number text read as base 10: leading blanks and a sign allowed, text
// after the number ignored, 0 without a number.
long read_number(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    return std::clamp(value, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX));
}

void make_gap(ResidueKey& key) {
    key.coord_name = kSequenceGap;
    key.label_number = kSequenceGap;
    key.auth_name = kSequenceGap;
    key.auth_number = kSequenceGap;
    key.zeb_auth_name = kSequenceGap;
    key.zeb_auth_number = kSequenceGap;
    key.ins_code.clear();
    key.residue = nullptr;
    key.position = -1;
    key.skip = 0;
}

bool residues_bonded(Residue* earlier, Residue* later, const LinkAtoms& link) {
    if (earlier == nullptr || later == nullptr) return false;
    return residues_linked_by_names(link.first, *earlier, link.second, *later) != 0;
}

// The moves of residues into gaps that the alignment's constant gap cost
// leaves ambiguous: a run of equal SEQRES names (all UNK) gets its first
// observed residue at the front; a residue that continues its predecessor
// (bonded, or numbered right after it) closes up to it; a residue bonded to
// its successor closes up to that one.
class GapShifter {
public:
    GapShifter(std::vector<AlignedPair>& pairs, const Sequence& seqres, const Chain& chain, bool uniform,
               const LinkAtoms& link)
        : p_(pairs), seqres_(seqres), chain_(chain), uniform_(uniform), link_(link) {}

    void Run() {
        for (int pass = 0; pass < kMaxGapShiftPasses && Pass();) ++pass;
    }

private:
    int Count() const { return static_cast<int>(p_.size()); }
    AlignedPair& At(int k) { return p_[static_cast<size_t>(k)]; }
    bool Both(int k) { return At(k).first >= 0 && At(k).second >= 0; }
    bool Missing(int k) { return At(k).first >= 0 && At(k).second < 0; }
    const char* SeqresName(int k) { return seqres_.Element(At(k).first); }
    const ResidueKey* Key(int index) const { return chain_.GetResidueKey(index); }

    // One walk over the pairs; true when it moved a residue.
    bool Pass() {
        bool changed = false;
        bool start_seen = false;
        int start = 0;
        for (int k = 0; k < Count(); ++k) {
            // A gap is closed by the first aligned pair after it; that pair
            // may open the next gap in turn.
            if (start_seen && k > 0 && Both(k) && Missing(k - 1)) {
                changed |= Close(start, k);
                start_seen = false;
            }
            if (k == 0 && Missing(0)) {
                start = 0;
                start_seen = true;
            } else if (Both(k) && k + 1 < Count() && Missing(k + 1)) {
                start = k;
                start_seen = true;
            }
        }
        return changed;
    }

    bool Close(int start, int end) {
        const int w = At(end).second;
        const ResidueKey* key_w = Key(w);
        if (key_w == nullptr) return false;
        if (At(start).second < 0) {  // leading gap
            if (!uniform_ || names_differ(SeqresName(0), key_w->coord_name.c_str())) return false;
            Move(end, 0);
            return true;
        }
        if (!names_differ(SeqresName(start + 1), key_w->coord_name.c_str())) {
            const ResidueKey* before = Key(w - 1);
            if (before == nullptr) return false;
            const bool continues = residues_bonded(before->residue, key_w->residue, link_) ||
                                   read_number(key_w->auth_number.c_str()) == read_number(before->auth_number.c_str()) + 1;
            if (!continues) return false;
            Move(end, start + 1);
            return true;
        }
        const int v = At(start).second;
        const ResidueKey* key_v = Key(v);
        const ResidueKey* after = Key(v + 1);
        if (key_v == nullptr || after == nullptr || names_differ(SeqresName(end - 1), key_v->coord_name.c_str())) return false;
        if (!residues_bonded(key_v->residue, after->residue, link_)) return false;
        Move(start, end - 1);
        return true;
    }

    void Move(int from, int to) {
        At(to).second = At(from).second;
        At(from).second = -1;
    }

    std::vector<AlignedPair>& p_;
    const Sequence& seqres_;
    const Chain& chain_;
    bool uniform_;
    LinkAtoms link_;
};

// Whether two residues of the chain are joined, the earlier one first; a
// single-atom residue counts as joined.
bool residues_joined(Residue* earlier, Residue* later, const LinkAtoms& link) {
    if (earlier->IsSingleAtom() || later->IsSingleAtom()) return true;
    return earlier->LinkedByElements(*later, link.first_element, link.second_element) != 0;
}

// Residues that the alignment placed away from the residues they are bonded
// to, next to gaps; each may move within the gaps around it to the position
// of the same SEQRES name whose number fits its own best.
class StrayRelocator {
public:
    StrayRelocator(std::vector<std::unique_ptr<ResidueKey>>& keys, const Sequence* numbers, const LinkAtoms& link)
        : keys_(keys), numbers_(numbers), link_(link) {}

    void Run() {
        std::vector<int> strays;
        bool first_seen = false;
        for (int k = 0; k < Count(); ++k) {
            if (Res(k) == nullptr) continue;
            const bool first = !first_seen;
            first_seen = true;
            // Without position numbers nothing places the first residue better.
            if (first && numbers_ == nullptr) continue;
            if (IsStray(k)) strays.push_back(k);
        }
        for (int k : strays) Relocate(k);
    }

private:
    int Count() const { return static_cast<int>(keys_.size()); }
    ResidueKey& Key(int k) { return *keys_[static_cast<size_t>(k)]; }
    Residue* Res(int k) { return k >= 0 && k < Count() ? Key(k).residue : nullptr; }

    bool IsStray(int k) {
        Residue* prev = Res(k - 1);
        Residue* next = Res(k + 1);
        if (k == 0) return next == nullptr || !residues_joined(Res(k), next, link_);
        if (k == Count() - 1) return prev == nullptr || !residues_joined(prev, Res(k), link_);
        if (prev == nullptr && next == nullptr) return true;
        if (prev == nullptr) return !residues_joined(Res(k), next, link_);
        if (next == nullptr) return !residues_joined(prev, Res(k), link_);
        return false;
    }

    // The number a position should carry: from the position numbers when
    // given, else continued from the nearest residue after the gap run (or
    // before it), as the gap keys will be numbered.
    bool ExpectedNumber(int t, int lo, int hi, long* number) {
        if (numbers_ != nullptr) {
            *number = read_number(numbers_->Element(t));
            return true;
        }
        for (int q = hi + 1; q < Count(); ++q) {
            if (Res(q) != nullptr) {
                *number = read_number(Key(q).auth_number.c_str()) - (q - t);
                return true;
            }
        }
        for (int p = lo - 1; p >= 0; --p) {
            if (Res(p) != nullptr) {
                *number = read_number(Key(p).auth_number.c_str()) + (t - p);
                return true;
            }
        }
        return false;
    }

    void Relocate(int k) {
        int lo = k;
        int hi = k;
        while (lo > 0 && Res(lo - 1) == nullptr) --lo;
        while (hi + 1 < Count() && Res(hi + 1) == nullptr) ++hi;
        if (lo == k && hi == k) return;
        const long own = Res(k)->GetAuthNumber();
        int best = -1;
        long best_diff = 0;
        for (int t = lo; t <= hi; ++t) {
            if (Key(t).seqres_name != Key(k).seqres_name) continue;
            long expected = 0;
            if (!ExpectedNumber(t, lo, hi, &expected)) return;
            const long diff = std::labs(expected - own);
            if (best < 0 || diff < best_diff) {
                best = t;
                best_diff = diff;
            }
        }
        if (best < 0 || best == k) return;
        ResidueKey moved = Key(k);
        moved.auth_number = std::to_string(Res(k)->GetAuthNumber());
        Key(best) = moved;
        make_gap(Key(k));
    }

    std::vector<std::unique_ptr<ResidueKey>>& keys_;
    const Sequence* numbers_;
    LinkAtoms link_;
};

// Gap keys take the author numbers that continue the residues around them:
// counted down from the residue after a run, up from the last residue.
void number_gap_keys(std::vector<std::unique_ptr<ResidueKey>>& keys) {
    const int count = static_cast<int>(keys.size());
    int run = -1;
    int last = -1;
    for (int k = 0; k < count; ++k) {
        if (keys[static_cast<size_t>(k)]->residue == nullptr) {
            if (run < 0) run = k;
            continue;
        }
        const long own = read_number(keys[static_cast<size_t>(k)]->auth_number.c_str());
        for (int t = std::max(run, 0); run >= 0 && t < k; ++t) {
            keys[static_cast<size_t>(t)]->auth_number = std::to_string(own - (k - t));
        }
        run = -1;
        last = k;
    }
    if (last < 0) return;
    const long own = read_number(keys[static_cast<size_t>(last)]->auth_number.c_str());
    for (int t = last + 1; t < count; ++t) keys[static_cast<size_t>(t)]->auth_number = std::to_string(own + (t - last));
}

// Residue names as codes, equal exactly when residue_names_differ finds the
// names the same: today's deoxy names take their older spelling ("DA" is
// "A") and a leading "+" is dropped. That holds unless a name starts with
// "++" ("+X" matches both "X" and "++X"); then exact is false and the names
// are compared one by one.
struct NameCodes {
    std::vector<int> seqres;
    std::vector<int> coords;
    bool exact = true;
};

NameCodes name_codes(const Sequence& seqres, const std::vector<std::unique_ptr<ResidueKey>>& keys) {
    NameCodes codes;
    std::unordered_map<std::string, int> ids;
    auto code = [&](const char* name) {
        name = older_residue_name(name);
        if (name[0] == '+' && name[1] == '+') codes.exact = false;
        const std::string key = name[0] == '+' ? name + 1 : name;
        return ids.emplace(key, static_cast<int>(ids.size())).first->second;
    };
    for (int i = 0; i < seqres.Count(); ++i) codes.seqres.push_back(code(seqres.Element(i)));
    for (const auto& key : keys) codes.coords.push_back(code(key->coord_name.c_str()));
    return codes;
}

// A whole base-10 number: optional blanks and sign, digits, nothing after.
bool parse_whole_number(const char* text, long* value) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < INT_MIN / 2 || v > INT_MAX / 2) return false;
    *value = v;
    return true;
}

// The SEQRES position that each residue's own numbering gives it, or -1.
// The numbers are the label numbers (mmCIF label_seq_id; PDB input carries
// its residue numbers there), else the author numbers; residues with an
// insertion code have none. A numbering counts when one shift of it puts at
// least nine in ten numbered residues on their own SEQRES names; the
// smallest such shift is taken, and a residue gets its position only where
// the name agrees. Without such a shift no residue gets one.
template <typename Match>
std::vector<int> numbered_positions(const std::vector<std::unique_ptr<ResidueKey>>& keys, int seq_count,
                                    const Match& match) {
    std::vector<int> positions(keys.size(), -1);
    for (const auto field : {&ResidueKey::label_number, &ResidueKey::auth_number}) {
        std::vector<long> numbers(keys.size(), 0);
        std::vector<int> numbered;
        for (size_t k = 0; k < keys.size(); ++k) {
            const ResidueKey& key = *keys[k];
            long v = 0;
            if (!key.ins_code.empty() || !parse_whole_number((key.*field).c_str(), &v)) continue;
            numbers[k] = v;
            numbered.push_back(static_cast<int>(k));
        }
        if (numbered.empty() || seq_count == 0) continue;
        const size_t allowed = numbered.size() / 10;
        auto fits = [&](long shift) {
            size_t misses = 0;
            for (int k : numbered) {
                const long p = numbers[static_cast<size_t>(k)] - 1 + shift;
                if (p < 0 || p >= seq_count || !match(static_cast<int>(p), k)) {
                    if (++misses > allowed) return false;
                }
            }
            return true;
        };
        // A fitting shift puts all but a tenth of the residues inside
        // SEQRES, so the median one too: shifts that do, nearest to 0 first
        // (the lower of two equally near).
        std::vector<long> sorted;
        for (int k : numbered) sorted.push_back(numbers[static_cast<size_t>(k)]);
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
        const long median = sorted[sorted.size() / 2];
        const long lo = 1 - median, hi = seq_count - median;
        long down = std::clamp(0L, lo, hi), up = down + 1;
        while (down >= lo || up <= hi) {
            long shift = 0;
            if (up > hi || (down >= lo && -down <= up)) {
                shift = down--;
            } else {
                shift = up++;
            }
            if (!fits(shift)) continue;
            for (int k : numbered) {
                const long p = numbers[static_cast<size_t>(k)] - 1 + shift;
                if (p >= 0 && p < seq_count && match(static_cast<int>(p), k)) {
                    positions[static_cast<size_t>(k)] = static_cast<int>(p);
                }
            }
            return positions;
        }
    }
    return positions;
}

bool is_mismatch(const ResidueKey& key) {
    return !is_gap(key.coord_name.c_str()) && names_differ(key.seqres_name.c_str(), key.coord_name.c_str());
}

void append_format(std::string& out, const char* format, auto... args) {
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out += buffer;
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, args...);
    big.resize(static_cast<size_t>(n));
    out += big;
}

// The coordinates' residue name as the file spells it: today's "DA" of a
// residue the readers named "A".
const char* file_name(const ResidueKey& key) {
    const char* older = older_residue_name(key.auth_name.c_str());
    return older != key.auth_name.c_str() && key.coord_name == older ? key.auth_name.c_str()
                                                                      : key.coord_name.c_str();
}

// "Residue (%s %s %s %s)" fields of a key.
void append_residue(std::string& out, const char* format, const std::string& chain, const ResidueKey& key) {
    append_format(out, format, chain.c_str(), file_name(key), key.auth_number.c_str(), key.ins_code.c_str());
}

// The numbering line of a block: the first counted column left-aligned,
// the last right-aligned under its name.
template <typename Label>
void append_number_line(std::string& out, std::span<const int> counted, int width, Label label) {
    const int first = counted.empty() ? -1 : counted.front();
    const int last = counted.empty() ? -1 : counted.back();
    for (int c = 0; c < width; ++c) {
        if (c == first) {
            label(c, true);
        } else if (c == last) {
            label(c, false);
        } else if (c + 1 == last && first != last) {
            out += "   ";
        } else {
            out += "    ";
        }
    }
}

}  // namespace

int align_score_residue_names(const char* seqres_name, const char* coord_name) {
    return residue_names_differ(seqres_name, coord_name) == 0 ? kMatchScore : 0;
}

void Chain::AlignSequence(const Sequence* seqres, const Sequence* numbers) {
    std::vector<std::unique_ptr<ResidueKey>>& keys = MutableKeys();
    if (seqres == nullptr || !(is_polymer(type) || is_kind(type, kind_ATOMS))) {
        for (size_t i = 0; i < keys.size(); ++i) {
            keys[i]->seqres_name = keys[i]->coord_name;
            keys[i]->label_number = std::to_string(i + 1);
        }
        RebuildIndexes();
        return;
    }
    aligned = 1;
    const int seq_count = seqres->Count();
    bool uniform = true;
    for (int i = 1; i < seq_count && uniform; ++i) uniform = residue_names_differ(seqres->Element(0), seqres->Element(i)) == 0;

    std::vector<int> first(static_cast<size_t>(seq_count));
    std::vector<int> second(keys.size());
    for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<int>(i);
    for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<int>(i);
    // Sequences that agree name for name (SEQRES made from the coordinates,
    // or a chain without gaps) have one best alignment, position to
    // position: no matrix is needed for it.
    const NameCodes codes = name_codes(*seqres, keys);
    auto match = [&](int s, int k) {
        if (codes.exact) return codes.seqres[static_cast<size_t>(s)] == codes.coords[static_cast<size_t>(k)];
        return !names_differ(seqres->Element(s), keys[static_cast<size_t>(k)]->coord_name.c_str());
    };
    bool same = first.size() == second.size();
    for (size_t i = 0; i < second.size() && same; ++i) same = match(static_cast<int>(i), static_cast<int>(i));
    AlignmentResult result;
    if (same) {
        result.pairs.reserve(first.size());
        for (size_t i = 0; i < first.size(); ++i) result.pairs.push_back({static_cast<int>(i), static_cast<int>(i)});
    } else {
        // Among alignments of equal score, the one that puts the most
        // residues where their own numbering puts them: each such pair adds
        // 1, and the scores are scaled so that these never add up to a
        // match or a gap. Without numbered positions nothing changes.
        const std::vector<int> positions = numbered_positions(keys, seq_count, match);
        const int64_t unit =
            1 + std::count_if(positions.begin(), positions.end(), [](int p) { return p >= 0; });
        const int64_t match_score = kMatchScore * unit;
        const int* seq_codes = codes.seqres.data();
        const int* coord_codes = codes.coords.data();
        const int* own = positions.data();
        if (codes.exact) {
            auto score = [=](int s, int k) -> int64_t {
                return (seq_codes[s] == coord_codes[k] ? match_score : 0) + (own[k] == s ? 1 : 0);
            };
            result = align_positions_with(first, second, kGapPenalty * unit, score);
        } else {
            auto score = [&](int s, int k) -> int64_t {
                return (match(s, k) ? match_score : 0) + (own[k] == s ? 1 : 0);
            };
            result = align_positions_with(first, second, kGapPenalty * unit, score);
        }
    }
    std::vector<AlignedPair>& pairs = result.pairs;
    const LinkAtoms link = link_atoms(type);
    GapShifter(pairs, *seqres, *this, uniform, link).Run();

    // Keys in alignment order; SEQRES positions without coordinates become
    // gap keys.
    std::vector<std::unique_ptr<ResidueKey>> old = std::move(keys);
    keys.clear();
    keys.resize(pairs.size());
    int gap_keys = 0;
    for (size_t k = pairs.size(); k-- > 0;) {
        const int from = pairs[k].second;
        if (from >= 0 && old[static_cast<size_t>(from)]) {
            keys[k] = std::move(old[static_cast<size_t>(from)]);
        } else {
            keys[k] = std::make_unique<ResidueKey>();
            make_gap(*keys[k]);
            ++gap_keys;
        }
        keys[k]->seqres_name = pairs[k].first >= 0 ? seqres->Element(pairs[k].first) : kSequenceGap;
    }

    const int key_count = KeyCount();
    const Sequence* positions = numbers != nullptr && numbers->Count() == key_count ? numbers : nullptr;
    if (gap_keys > 0 && is_polymer(type) &&
        std::none_of(keys.begin(), keys.end(), [](const auto& key) { return is_gap(key->seqres_name.c_str()); })) {
        StrayRelocator(keys, positions, link).Run();
    }
    if (gap_keys > 0) number_gap_keys(keys);
    if (positions != nullptr) {
        for (int k = 0; k < key_count; ++k) keys[static_cast<size_t>(k)]->auth_number = positions->Element(k);
    }
    RebuildIndexes();
}

int Chain::CheckSequence(std::string& report, int* header_pending, int* mismatches, int* links) {
    if (!is_polymer(type)) return 0;
    const int count = KeyCount();
    int small_mismatches = 0;
    for (int k = 0; k < count; ++k) {
        const ResidueKey& key = *GetResidueKey(k);
        if (!is_mismatch(key)) continue;
        if (header_pending != nullptr && *header_pending != 0) {
            report += "\n";
            *header_pending = 0;
        }
        append_format(report, "   MISMATCH: ChainID=%s ResNum=%s (%s <---> %s)\n", auth_asym_id.c_str(),
                      key.auth_number.c_str(), key.seqres_name.c_str(), key.coord_name.c_str());
        if (key.coord_name == "ALA" || key.coord_name == "GLY") ++small_mismatches;
        if (mismatches != nullptr) ++*mismatches;
    }

    const LinkAtoms link = link_atoms(type);
    auto count_link = [&] {
        if (links != nullptr) ++*links;
    };
    for (int k = 0; k + 1 < count; ++k) {
        const ResidueKey& a = *GetResidueKey(k);
        const ResidueKey& b = *GetResidueKey(k + 1);
        if (a.residue == nullptr || b.residue == nullptr) continue;
        const std::vector<Atom*> ends = a.residue->FindAtomsByName(link.first);
        const std::vector<Atom*> starts = b.residue->FindAtomsByName(link.second);
        bool headed = false;
        // The copies of a residue written twice pair copy by copy.
        for_each_atom_combination<2>({ends, starts}, [&](const std::array<const Atom*, 2>& pair) {
            const Atom* x = pair[0];
            const Atom* y = pair[1];
            if (x->IsBondedTo(*y)) return;
            if (!headed) {
                append_residue(report, "   SEQUENCE WARNING: Residue (%s %s %s %s) and", auth_asym_id, a);
                append_residue(report, " Residue (%s %s %s %s) are not linked\n", auth_asym_id, b);
                headed = true;
            }
            const char* alt_x = x->GetLabelAltId();
            const char* alt_y = y->GetLabelAltId();
            const double d = Atom::Distance(*x, *y);
            if (alt_x[0] != '\0' && alt_y[0] != '\0') {
                append_format(report, "Distance of %s(%s)-%s(%s) bond is %.2f\n", link.first, alt_x, link.second,
                              alt_y, d);
            } else if (alt_x[0] != '\0') {
                append_format(report, "Distance of %s(%s)-%s bond is %.2f\n", link.first, alt_x, link.second, d);
            } else if (alt_y[0] != '\0') {
                append_format(report, "Distance of %s-%s(%s) bond is %.2f\n", link.first, link.second, alt_y, d);
            } else {
                append_format(report, "Distance of %s-%s bond is %.2f\n", link.first, link.second, d);
            }
            count_link();
        });
    }

    // Residues on both sides of a SEQRES gap that are bonded all the same.
    int gap_start = -1;
    for (int k = 0; k < count; ++k) {
        const ResidueKey& key = *GetResidueKey(k);
        const bool placed = !is_gap(key.seqres_name.c_str()) && !is_gap(key.coord_name.c_str());
        auto missing = [&](int i) {
            const ResidueKey* other = GetResidueKey(i);
            return other != nullptr && !is_gap(other->seqres_name.c_str()) && is_gap(other->coord_name.c_str());
        };
        if (gap_start >= 0 && k > 0 && placed && missing(k - 1)) {
            const ResidueKey& start = *GetResidueKey(gap_start);
            if (residues_bonded(start.residue, key.residue, link)) {
                append_residue(report, "   SEQUENCE WARNING: Residue (%s %s %s %s) and", auth_asym_id, start);
                append_residue(report, " Residue (%s %s %s %s) are linked together\n", auth_asym_id, key);
                count_link();
            }
            gap_start = -1;
        }
        if (placed && missing(k + 1)) gap_start = k;
    }
    return small_mismatches;
}

void Chain::PrintAlignment(std::string& report, int per_line) {
    if (!is_polymer(type) || per_line <= 0) return;
    const int count = KeyCount();
    bool has_gap = false;
    for (int k = 0; k < count && !has_gap; ++k) {
        has_gap = is_gap(GetResidueKey(k)->seqres_name.c_str()) || is_gap(GetResidueKey(k)->coord_name.c_str());
    }
    if (!has_gap) return;

    append_format(report, "\n   PDB Chain_ID: %s\n\n", auth_asym_id.c_str());
    int seqres_counter = 0;
    for (int begin = 0; begin < count; begin += per_line) {
        const int width = std::min(per_line, count - begin);
        auto key = [&](int c) -> const ResidueKey& { return *GetResidueKey(begin + c); };

        std::vector<int> seqres_columns, coord_columns, seqres_numbers;
        for (int c = 0; c < width; ++c) {
            if (!is_gap(key(c).seqres_name.c_str())) {
                seqres_columns.push_back(c);
                seqres_numbers.push_back(++seqres_counter);
            }
            if (!is_gap(key(c).coord_name.c_str())) coord_columns.push_back(c);
        }

        report += "           ";
        append_number_line(report, seqres_columns, width, [&](int, bool left) {
            append_format(report, left ? "%-4d" : "%4d", left ? seqres_numbers.front() : seqres_numbers.back());
        });
        report += "\n   SEQRES: ";
        for (int c = 0; c < width; ++c) append_format(report, "%3s ", key(c).seqres_name.c_str());
        report += "\n   COORDS: ";
        std::string marks = "           ";
        bool block_mismatch = false;
        for (int c = 0; c < width; ++c) {
            std::string name = file_name(key(c));
            const bool mismatch = is_mismatch(key(c));
            if (mismatch) {
                for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                block_mismatch = true;
            }
            append_format(report, "%3s ", name.c_str());
            append_format(marks, "%3s ", mismatch ? "^^^" : "   ");
        }
        report += "\n           ";
        append_number_line(report, coord_columns, width, [&](int c, bool left) {
            append_format(report, left ? "%-4s" : "%4s", key(c).auth_number.c_str());
        });
        report += "\n";
        if (block_mismatch) {
            report += marks;
            report += "\n";
        }
        report += "\n";
    }
}
