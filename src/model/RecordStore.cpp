/*
 * Implements text records and their lists. Each TextRecord owns one zero-terminated buffer per
 * template field. The record_* functions read, set, append and edit those buffers by field number,
 * and grow a buffer whenever a text would not fit. Numbers pass through snprintf and are stored as
 * text. RecordList links records through their next pointers from head_ to tail_ and owns them.
 * Append, Remove, Clear and Swap keep head_ and tail_ in step with the links, and Sort reorders
 * records by exchanging them through Swap.
 */
#include "model/RecordStore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/TextUtil.h"
#include "refdata/RecordText.h"
#include "refdata/RecordToken.h"

// Free runs first so that a record can be reshaped, and a negative field count is taken as zero. A
// field the template gives no width for gets width 0: a one-byte buffer holding the empty string,
// which record_set_field grows on demand.
void TextRecord::Init(const RecordToken& token, int jrnl) {
    Free();
    field_count = token.field_count;
    if (field_count < 0) field_count = 0;
    fields.resize(static_cast<size_t>(field_count));
    field_flags.assign(static_cast<size_t>(field_count), 0);
    buffer_sizes.resize(static_cast<size_t>(field_count));
    for (int i = 0; i < field_count; ++i) {
        int width = i < static_cast<int>(token.fields.size()) ? token.fields[static_cast<size_t>(i)].width : 0;
        if (width < 0) width = 0;
        buffer_sizes[static_cast<size_t>(i)] = width + 1;
        // make_unique for an array value-initialises it, so each buffer starts as the empty
        // string.
        fields[static_cast<size_t>(i)] = std::make_unique<char[]>(static_cast<size_t>(width) + 1);
    }
    next = nullptr;
    // Both names go through record_set_field, so a name longer than the field width still fits by
    // growing the buffer. With a template of fewer than three fields, the write to field 2 does
    // nothing.
    if (jrnl) {
        record_set_field(this, "JRNL", 0);
        record_set_field(this, token.name, 2);
    } else {
        record_set_field(this, token.name, 0);
    }
}

void TextRecord::Free() {
    fields.clear();
    field_flags.clear();
    buffer_sizes.clear();
    field_count = 0;
}

namespace {

bool InRange(const TextRecord* record, int field) {
    return record != nullptr && field >= 0 && field < record->field_count;
}

// Makes the field's buffer hold at least `needed` bytes; keep_text says
// whether the old text survives a growth.
void EnsureSize(TextRecord* record, int field, size_t needed, bool keep_text) {
    auto f = static_cast<size_t>(field);
    // Growth is exact: the new buffer is `needed` bytes long. Without keep_text it holds zeros,
    // which is enough because the caller then overwrites it whole.
    if (static_cast<size_t>(record->buffer_sizes[f]) >= needed) return;
    auto grown = std::make_unique<char[]>(needed);
    // The old text and its terminator already fit in buffer_sizes[f] bytes, which is fewer than
    // needed, so the copy fits.
    if (keep_text) std::strcpy(grown.get(), record->fields[f].get());
    record->fields[f] = std::move(grown);
    record->buffer_sizes[f] = static_cast<int32_t>(needed);
}

}  // namespace

char* record_get_field(TextRecord* record, int field) {
    return InRange(record, field) ? record->fields[static_cast<size_t>(field)].get() : nullptr;
}

const char* record_get_field(const TextRecord* record, int field) {
    return InRange(record, field) ? record->fields[static_cast<size_t>(field)].get() : nullptr;
}

int record_set_field(TextRecord* record, const char* text, int field) {
    if (!InRange(record, field)) return 0;
    // A null text clears the field. Example: setting "HELIX" into a width-3 field (4 bytes) grows
    // the buffer to 6 bytes before the copy.
    if (text == nullptr) text = "";
    const size_t length = std::strlen(text);
    EnsureSize(record, field, length + 1, false);
    std::memcpy(record->fields[static_cast<size_t>(field)].get(), text, length + 1);
    return 1;
}

void record_set_field_int(TextRecord* record, int value, int field) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    record_set_field(record, text, field);
}

void record_set_field_real(TextRecord* record, double value, int field) {
    char text[400];
    // %lf prints fixed-point with six decimals, so 400 bytes leave room for the widest double.
    // Example: 1.5 is stored as "1.500000".
    std::snprintf(text, sizeof text, "%lf", value);
    record_set_field(record, text, field);
}

int record_append_field(TextRecord* record, const char* text, int field) {
    if (!InRange(record, field)) return 0;
    if (text == nullptr) text = "";
    // The old pointer is used only for its length. After EnsureSize the buffer may be a new one,
    // so the copy re-reads fields[field]. Example: "AB" plus "CDE" needs 6 bytes.
    char* old = record->fields[static_cast<size_t>(field)].get();
    const size_t old_length = std::strlen(old);
    const size_t length = std::strlen(text);
    EnsureSize(record, field, old_length + length + 1, true);
    std::memcpy(record->fields[static_cast<size_t>(field)].get() + old_length, text, length + 1);
    return 1;
}

int record_append_field_int(TextRecord* record, int value, int field) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", value);
    return record_append_field(record, text, field);
}

int record_append_field_real(TextRecord* record, double value, int field) {
    char text[400];
    std::snprintf(text, sizeof text, "%lf", value);
    return record_append_field(record, text, field);
}

int record_get_flag(const TextRecord* record, int field) {
    return InRange(record, field) ? record->field_flags[static_cast<size_t>(field)] : 0;
}

int record_set_flag(TextRecord* record, int value, int field) {
    if (!InRange(record, field)) return 0;
    record->field_flags[static_cast<size_t>(field)] = static_cast<unsigned char>(value);
    return 1;
}

void record_compact_field(TextRecord* record, int field) {
    if (char* text = record_get_field(record, field)) normalize_white_space(text);
}

void record_upper_field(TextRecord* record, int field) {
    if (char* text = record_get_field(record, field)) str_to_upper(text);
}

void record_rtrim_field(TextRecord* record, int field) {
    if (char* text = record_get_field(record, field)) strip_trailing(text);
}

void record_formula_field(TextRecord* record, int field) {
    if (char* text = record_get_field(record, field)) normalize_formula_spaces(text);
}

void record_mixed_case_field(TextRecord* record, int field) {
    if (char* text = record_get_field(record, field)) to_mixed_case(text);
}

RecordList::RecordList(RecordList&& other) noexcept
    : head_(std::exchange(other.head_, nullptr)), tail_(std::exchange(other.tail_, nullptr)) {}

RecordList& RecordList::operator=(RecordList&& other) noexcept {
    if (this != &other) {
        Clear();
        head_ = std::exchange(other.head_, nullptr);
        tail_ = std::exchange(other.tail_, nullptr);
    }
    return *this;
}

int RecordList::Count() const {
    int n = 0;
    for (const TextRecord* r = head_; r != nullptr; r = r->next) ++n;
    return n;
}

TextRecord* RecordList::Append(const RecordToken& token, int jrnl) {
    auto* record = new TextRecord;
    record->Init(token, jrnl);
    if (tail_ == nullptr) {
        head_ = record;
    } else {
        tail_->next = record;
    }
    tail_ = record;
    return record;
}

// found tells "record is the head" (null predecessor, found true) apart from "record is absent"
// (null, found false). The walk is linear in the list length.
TextRecord* RecordList::Predecessor(const TextRecord* record, bool* found) const {
    TextRecord* previous = nullptr;
    for (TextRecord* r = head_; r != nullptr; previous = r, r = r->next) {
        if (r == record) {
            *found = true;
            return previous;
        }
    }
    *found = false;
    return nullptr;
}

TextRecord* RecordList::Remove(TextRecord* record) {
    bool found = false;
    TextRecord* previous = Predecessor(record, &found);
    if (!found) return nullptr;
    TextRecord* following = record->next;
    if (previous == nullptr) {
        head_ = following;
    } else {
        previous->next = following;
    }
    // When the last record goes, the tail moves back to its predecessor. That is null when the
    // list becomes empty, as head_ already is then.
    if (tail_ == record) tail_ = previous;
    delete record;
    return following;
}

void RecordList::Clear() {
    TextRecord* r = head_;
    while (r != nullptr) {
        TextRecord* following = r->next;
        delete r;
        r = following;
    }
    head_ = tail_ = nullptr;
}

void RecordList::Swap(TextRecord** p, TextRecord** q) {
    TextRecord* a = *p;
    TextRecord* b = *q;
    if (a == nullptr || b == nullptr || a == b) return;
    bool found_a = false;
    bool found_b = false;
    TextRecord* before_a = Predecessor(a, &found_a);
    TextRecord* before_b = Predecessor(b, &found_b);
    if (!found_a || !found_b) return;
    // Work with `first` standing before `second` in the list.
    TextRecord* first = a;
    TextRecord* second = b;
    TextRecord* before_first = before_a;
    TextRecord* before_second = before_b;
    // Both records are known to be in the list, so walking on from b either meets a, meaning a
    // lies after b, or runs off the end.
    for (TextRecord* r = b; r != nullptr; r = r->next) {
        if (r == a) {  // a stands after b
            std::swap(first, second);
            std::swap(before_first, before_second);
            break;
        }
    }
    TextRecord* after_second = second->next;
    if (before_first == nullptr) {
        head_ = second;
    } else {
        before_first->next = second;
    }
    // Adjacent records need their own case, because linking second to first->next would make
    // second point to itself. Otherwise second takes first's old successor, and first is hung
    // after second's old predecessor, which exists because second is not the head.
    if (first->next == second) {
        second->next = first;
    } else {
        second->next = first->next;
        before_second->next = first;
    }
    first->next = after_second;
    if (after_second == nullptr) tail_ = first;
    // The cursors swap contents so that *p still names the record now standing at p's old
    // position; Sort relies on this to keep walking.
    std::swap(*p, *q);
}

void RecordList::Sort(int field, int kind, int order) {
    // Any other kind leaves the list unchanged, and a field number out of range skips every pair.
    // Each pair (a, b) with a before b is compared and, if needed, exchanged through Swap.
    // Example, ascending (order 2) on 3, 1, 2: 3 and 1 swap, giving 1, 3, 2; 1 and 2 stay; then 3
    // and 2 swap, giving 1, 2, 3.
    if (kind != 1 && kind != 2) return;
    for (TextRecord* a = head_; a != nullptr; a = a->next) {
        for (TextRecord* b = a->next; b != nullptr; b = b->next) {
            const char* text_a = record_get_field(a, field);
            const char* text_b = record_get_field(b, field);
            if (text_a == nullptr || text_b == nullptr) continue;
            bool exchange = false;
            if (kind == 1) {
                const long va = std::strtol(text_a, nullptr, 10);
                const long vb = std::strtol(text_b, nullptr, 10);
                // Text that strtol cannot read counts as 0. Order 1 exchanges integers when va is
                // not greater than vb, equal values included, and any order other than 1 or 2
                // exchanges nothing.
                exchange = order == 2 ? va > vb : (order == 1 && !(va > vb));
            } else {
                const int c = std::strcmp(text_a, text_b);
                exchange = order == 2 ? c > 0 : (order == 1 && c < 0);
            }
            // Swap also exchanges the cursors, so a keeps its list position and the inner walk
            // goes on from b's position.
            if (exchange) Swap(&a, &b);
        }
    }
}
