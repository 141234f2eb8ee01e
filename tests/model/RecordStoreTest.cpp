/*
 * Tests RecordList and the record_* field functions using templates built in the test itself, so
 * no filter library is loaded. Each test appends records from a RecordToken, changes fields or
 * links, and then checks the values. ExpectWellLinked checks that the next links, First and Last
 * agree. The last test drives random appends, removals and swaps, and after every step compares
 * the list with a std::vector holding the same records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "model/RecordStore.h"
#include "refdata/RecordToken.h"

namespace {

// A template of the given name and field widths (field 0 the name).
RecordToken MakeToken(const char* name, std::vector<int> widths) {
    // Lays the fields end to end from column 1. For example, widths {6, 4, 3, 3} give start
    // columns 1, 7, 11 and 14.
    RecordToken token;
    std::snprintf(token.name, sizeof token.name, "%s", name);
    token.field_count = static_cast<int>(widths.size());
    int column = 1;
    for (const int width : widths) {
        TokenField field;
        field.width = width;
        field.start_column = column;
        column += width;
        token.fields.push_back(field);
    }
    return token;
}

// Reads the field by following next links from the head, so the values come out in list order.
std::vector<std::string> FieldValues(const RecordList& list, int field) {
    std::vector<std::string> values;
    for (const TextRecord* r = list.First(); r != nullptr; r = r->next) {
        values.emplace_back(record_get_field(r, field));
    }
    return values;
}

// The list's links agree with its head and tail.
void ExpectWellLinked(const RecordList& list, size_t expected) {
    // Bounding n by expected stops a cyclic next chain with a failed ASSERT instead of looping
    // forever.
    size_t n = 0;
    const TextRecord* last = nullptr;
    for (const TextRecord* r = list.First(); r != nullptr; r = r->next) {
        last = r;
        ++n;
        ASSERT_LE(n, expected) << "cycle or extra record";
    }
    EXPECT_EQ(n, expected);
    EXPECT_EQ(list.Last(), last);
    // An empty list must have both the head and the tail null, and a non-empty list must have
    // neither null.
    EXPECT_EQ(list.First() == nullptr, list.Last() == nullptr);
}

}  // namespace

TEST(RecordStore, NewRecordHasTheTemplateShape) {
    const RecordToken token = MakeToken("HELIX", {6, 4, 3, 3});
    RecordList list;
    TextRecord* record = list.Append(token);
    ASSERT_EQ(record->field_count, 4);
    EXPECT_STREQ(record_get_field(record, 0), "HELIX");
    for (int f = 1; f < 4; ++f) {
        EXPECT_STREQ(record_get_field(record, f), "");
        // Each field buffer is one byte wider than the template width to hold the terminator. For
        // example, width 4 gives 5.
        EXPECT_EQ(record->buffer_sizes[static_cast<size_t>(f)], token.fields[static_cast<size_t>(f)].width + 1);
        EXPECT_EQ(record_get_flag(record, f), 0);
    }
    // Indices below 0 or at field_count are rejected, with a null result or a 0 return, rather
    // than read or written.
    EXPECT_EQ(record_get_field(record, -1), nullptr);
    EXPECT_EQ(record_get_field(record, 4), nullptr);
    EXPECT_EQ(record_set_field(record, "x", 4), 0);
    EXPECT_EQ(record_set_flag(record, 1, -1), 0);
}

TEST(RecordStore, JournalSubRecordNamesItsMainRecord) {
    const RecordToken auth = MakeToken("AUTH", {6, 2, 4, 60});
    RecordList list;
    // The second argument makes a journal sub-record: field 0 is set to JRNL and the template's
    // name moves to field 2.
    TextRecord* record = list.Append(auth, 1);
    EXPECT_STREQ(record_get_field(record, 0), "JRNL");
    EXPECT_STREQ(record_get_field(record, 2), "AUTH");
}

TEST(RecordStore, FieldBuffersGrowAndNeverShrink) {
    const RecordToken token = MakeToken("KEYWDS", {6, 4});
    RecordList list;
    TextRecord* record = list.Append(token);
    const std::string longer(40, 'K');
    // A 40-character value in a width-4 field grows the buffer to 41. The shorter "AB" written
    // afterwards leaves it at 41.
    ASSERT_EQ(record_set_field(record, longer.c_str(), 1), 1);
    EXPECT_EQ(record_get_field(record, 1), longer);
    EXPECT_EQ(record->buffer_sizes[1], 41);
    record_set_field(record, "AB", 1);
    EXPECT_STREQ(record_get_field(record, 1), "AB");
    EXPECT_EQ(record->buffer_sizes[1], 41);

    // Appends concatenate onto the current text. Integers are written in decimal with their sign,
    // and reals are written with six decimals, so 1.5 becomes "1.500000".
    record_append_field(record, longer.c_str(), 1);
    EXPECT_EQ(record_get_field(record, 1), "AB" + longer);
    record_append_field_int(record, -7, 1);
    EXPECT_EQ(record_get_field(record, 1), "AB" + longer + "-7");
    record_set_field_int(record, 123456789, 1);
    EXPECT_STREQ(record_get_field(record, 1), "123456789");
    record_set_field_real(record, 1.5, 1);
    EXPECT_STREQ(record_get_field(record, 1), "1.500000");
}

TEST(RecordStore, TextFunctionsWorkInPlace) {
    const RecordToken token = MakeToken("COMPND", {6, 60});
    RecordList list;
    TextRecord* record = list.Append(token);
    // Compacting trims both ends and collapses each interior run of spaces to one. Upper-casing
    // and right-trimming change the buffer in place.
    record_set_field(record, "  lysozyme   c  ", 1);
    record_compact_field(record, 1);
    EXPECT_STREQ(record_get_field(record, 1), "lysozyme c");
    record_upper_field(record, 1);
    EXPECT_STREQ(record_get_field(record, 1), "LYSOZYME C");
    record_set_field(record, "HOH   ", 1);
    record_rtrim_field(record, 1);
    EXPECT_STREQ(record_get_field(record, 1), "HOH");
    record_upper_field(record, 9);  // out of range: nothing
}

TEST(RecordStore, RemoveKeepsHeadAndTailRight) {
    const RecordToken token = MakeToken("SITE", {6, 4});
    struct Case {
        const char* what;
        int records;
        int removed;
    };
    // Covers removing the only record, the head, a middle record and the tail. Remove returns the
    // record that followed the removed one, or nullptr after the tail.
    for (const Case& c : {Case{"only", 1, 0}, Case{"head", 3, 0}, Case{"middle", 3, 1},
                          Case{"tail", 3, 2}}) {
        SCOPED_TRACE(c.what);
        RecordList list;
        std::vector<TextRecord*> made;
        for (int i = 0; i < c.records; ++i) {
            made.push_back(list.Append(token));
            record_set_field_int(made.back(), i, 1);
        }
        TextRecord* following = list.Remove(made[static_cast<size_t>(c.removed)]);
        const bool was_last = c.removed == c.records - 1;
        EXPECT_EQ(following, was_last ? nullptr : made[static_cast<size_t>(c.removed + 1)]);
        ExpectWellLinked(list, static_cast<size_t>(c.records - 1));
    }
    // A record belonging to another list is refused with nullptr, and both lists keep their single
    // record.
    RecordList list;
    list.Append(token);
    RecordList other;
    TextRecord* stranger = other.Append(token);
    EXPECT_EQ(list.Remove(stranger), nullptr);
    ExpectWellLinked(list, 1);
    ExpectWellLinked(other, 1);
    // After Clear, the next Append must become both the head and the tail.
    list.Clear();
    ExpectWellLinked(list, 0);
    TextRecord* fresh = list.Append(token);
    EXPECT_EQ(list.First(), fresh);
    EXPECT_EQ(list.Last(), fresh);
}

TEST(RecordStore, SortByIntegerOrText) {
    const RecordToken token = MakeToken("REMARK", {6, 3});
    struct Case {
        int kind;
        int order;
        std::vector<std::string> expected;
    };
    // Input order is 10, 9, 10. Kind 1 compares the field as an integer (9 < 10), and kind 2
    // compares it as text ("10" < "9"). Order 2 sorts ascending and order 1 descending. Kind 3
    // leaves the input order unchanged.
    for (const Case& c : {Case{1, 2, {"9", "10", "10"}}, Case{2, 2, {"10", "10", "9"}},
                          Case{1, 1, {"10", "10", "9"}}, Case{2, 1, {"9", "10", "10"}},
                          Case{3, 2, {"10", "9", "10"}}}) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " order " << c.order);
        RecordList list;
        for (const char* value : {"10", "9", "10"}) record_set_field(list.Append(token), value, 1);
        list.Sort(1, c.kind, c.order);
        EXPECT_EQ(FieldValues(list, 1), c.expected);
        ExpectWellLinked(list, 3);
    }
}

// Random appends, removals and swaps against a vector of the same records.
TEST(RecordStore, RandomOperationsMatchAPlainSequence) {
    const RecordToken token = MakeToken("TURN", {6, 8});
    // A fixed seed makes any failing sequence of operations repeat on every run.
    std::mt19937 random(20261214);
    for (int round = 0; round < 40; ++round) {
        RecordList list;
        std::vector<TextRecord*> expected;
        int serial = 0;
        for (int step = 0; step < 60; ++step) {
            // Ops 0 and 1 append, so half the steps grow the list. Op 2 removes and op 3 swaps,
            // and an empty list always appends, so the size only drifts upward.
            const int op = static_cast<int>(random() % 4);
            if (op <= 1 || expected.empty()) {
                TextRecord* r = list.Append(token);
                record_set_field_int(r, serial++, 1);
                expected.push_back(r);
            } else if (op == 2) {
                const size_t i = random() % expected.size();
                TextRecord* following = list.Remove(expected[i]);
                // The record expected after the removed one is the vector's next element, or
                // nullptr when the tail was removed.
                EXPECT_EQ(following, i + 1 < expected.size() ? expected[i + 1] : nullptr);
                expected.erase(expected.begin() + static_cast<long>(i));
            } else {
                const size_t i = random() % expected.size();
                const size_t j = random() % expected.size();
                TextRecord* p = expected[i];
                TextRecord* q = expected[j];
                // i may equal j. After Swap, p and q follow the positions rather than the records,
                // which is why they are checked against the swapped vector.
                list.Swap(&p, &q);
                std::swap(expected[i], expected[j]);
                EXPECT_EQ(p, expected[i]);  // each cursor still marks its position
                EXPECT_EQ(q, expected[j]);
            }
            std::vector<TextRecord*> walked;
            for (TextRecord* r = list.First(); r != nullptr; r = r->next) walked.push_back(r);
            // Checked after every step, so a broken link is caught at the operation that caused
            // it.
            ASSERT_EQ(walked, expected);
            ASSERT_EQ(list.Last(), expected.empty() ? nullptr : expected.back());
        }
    }
}
