// The record store: every fixed-column record of an input that is not a
// coordinate, one RecordList per record template.
//
// A TextRecord holds one text buffer per field of its template, sized by the
// field's width and grown when a longer text is set. All values are text;
// numbers are stored as their "%d" or "%lf" text. Field 0 holds the record
// name. The buffers are the record's own: callers may read them and edit
// them in place within their size.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct RecordToken;

struct TextRecord {
    // One zero-terminated buffer per field, buffer_sizes[i] bytes each.
    std::vector<std::unique_ptr<char[]>> fields;
    std::vector<unsigned char> field_flags;
    std::vector<int32_t> buffer_sizes;
    int32_t field_count = 0;
    TextRecord* next = nullptr;

    // Shapes the record after a template: one empty buffer of width + 1
    // bytes per field, field 0 the template's name. With the journal flag
    // the template is a JRNL sub-record template: field 0 reads "JRNL" and
    // field 2 the sub-record name.
    void Init(const RecordToken& token, int jrnl);
    void Free();
};

// Field access; a field number outside 0 .. field_count - 1 makes every
// operation do nothing (getters give null or 0, setters 0).
char* record_get_field(TextRecord* record, int field);
const char* record_get_field(const TextRecord* record, int field);
int record_set_field(TextRecord* record, const char* text, int field);
void record_set_field_int(TextRecord* record, int value, int field);
void record_set_field_real(TextRecord* record, double value, int field);
int record_append_field(TextRecord* record, const char* text, int field);
int record_append_field_int(TextRecord* record, int value, int field);
int record_append_field_real(TextRecord* record, double value, int field);
int record_get_flag(const TextRecord* record, int field);
int record_set_flag(TextRecord* record, int value, int field);

// In-place text functions on one field.
void record_compact_field(TextRecord* record, int field);      // normalize_white_space
void record_upper_field(TextRecord* record, int field);        // str_to_upper
void record_rtrim_field(TextRecord* record, int field);        // strip_trailing
void record_formula_field(TextRecord* record, int field);      // normalize_formula_spaces
void record_mixed_case_field(TextRecord* record, int field);   // to_mixed_case

// The records of one template, in input order; the list owns them.
class RecordList {
  public:
    RecordList() = default;
    RecordList(const RecordList&) = delete;
    RecordList& operator=(const RecordList&) = delete;
    RecordList(RecordList&& other) noexcept;
    RecordList& operator=(RecordList&& other) noexcept;
    ~RecordList() { Clear(); }

    TextRecord* First() const { return head_; }
    TextRecord* Last() const { return tail_; }
    // Number of records (a walk of the list).
    int Count() const;

    // A new record shaped by the template, linked after the tail.
    TextRecord* Append(const RecordToken& token, int jrnl = 0);
    // Unlinks and frees a record of this list; returns the record that
    // followed it, so a walk can go on with it. A record that is not in the
    // list is left alone (null).
    TextRecord* Remove(TextRecord* record);
    void Clear();
    // Sets the head only (a writer rebuilding the list relinks it itself).
    void SetHead(TextRecord* record) { head_ = record; }

    // Exchange sort by one field: kind 1 compares integers, 2 texts; order 2
    // ascending, 1 descending.
    void Sort(int field, int kind, int order);
    // Exchanges the places of *p and *q in the list, then the two cursors'
    // contents, so each cursor still marks its position.
    void Swap(TextRecord** p, TextRecord** q);

  private:
    TextRecord* Predecessor(const TextRecord* record, bool* found) const;

    TextRecord* head_ = nullptr;
    TextRecord* tail_ = nullptr;
};
