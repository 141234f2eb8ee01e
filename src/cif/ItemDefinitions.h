// The value rules of a DDL2 dictionary's items (type pattern, ranges,
// enumeration), read once from its definition tables, with the checks of
// one value against them. Shared by the data layer's conformance check and
// the letter's dictionary compliance; each caller words its own messages.
#pragma once

#include <regex.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class CifFileObjBase;
class ISTable;

class ItemDefinitions {
  public:
    // One compiled type pattern (one per type code for the whole check) and
    // the verdicts on the values already matched against it.
    struct TypePattern {
        bool compiled = false;
        bool caseless = false;  // the type's primitive code is uchar
        regex_t plain{};
        // Patterns of the common forms are matched by hand, with the same
        // verdicts as regexec: the dictionary's "int" and "float"
        // constructs, and any one bracket expression with a star (a run of
        // the characters it admits, found by asking regexec of each).
        enum class Form { kRegex, kInt, kFloat, kCharRun } form = Form::kRegex;
        bool admits[256] = {};  // kCharRun
        TypePattern() = default;
        TypePattern(const TypePattern&) = delete;
        TypePattern& operator=(const TypePattern&) = delete;
        ~TypePattern();

        struct Verdict {
            int kind;  // Match
            std::size_t start, length;
        };
        // Looked up by a view of the value, without a copy.
        struct ViewHash {
            using is_transparent = void;
            std::size_t operator()(std::string_view v) const { return std::hash<std::string_view>{}(v); }
        };
        std::unordered_map<std::string, Verdict, ViewHash, std::equal_to<>> verdicts;

        // The first match in `text`, which ends with a zero at `length` or
        // before it (a value with a zero inside is matched up to the zero).
        Verdict Run(const char* text, std::size_t length) const;
        // Sets `form` from the construct of a compiled pattern.
        void Classify(const std::string& construct);
    };

    struct Range {
        std::string min, max;  // "." or "?" (or empty): open
    };

    // What the dictionary says of one item.
    struct Item {
        bool typed = false;     // it has an item_type row
        std::string code;       // the type code
        TypePattern* pattern = nullptr;  // null when the code has no construct
        std::vector<Range> ranges;
        std::vector<std::string> enumeration;
    };

    enum Match {
        kWhole = 0,   // the first match covers the whole value
        kPart = 1,    // it covers only [start, start + length)
        kNone = 2,    // no match
        kNoPattern = 3,  // untyped, or the pattern is missing or does not compile
    };

    // Reads the definition tables of the dictionary's first block
    // (item_type, item_type_list, item_range, item_enumeration). A missing
    // table or column leaves its rules out.
    explicit ItemDefinitions(CifFileObjBase* dictionary);
    ~ItemDefinitions();
    ItemDefinitions(const ItemDefinitions&) = delete;
    ItemDefinitions& operator=(const ItemDefinitions&) = delete;

    // The dictionary's first block name; the definition tables there.
    const std::string& Block() const { return block_; }
    ISTable* Table(const char* name) const;

    // The rules of an item by its full name ("_category.item").
    Item Lookup(std::string_view name);

    // The value against the item's type pattern (POSIX extended, the first
    // match); a verdict per distinct (type, value) is remembered.
    TypePattern::Verdict MatchValue(const Item& item, std::string_view value);

    // MatchValue for the values of one column, one after another. Verdicts
    // are remembered while the column repeats its values; a column whose
    // first values are mostly new (ids, coordinates) has each value matched
    // directly, as remembering it would cost more than matching it again.
    class ColumnMatcher {
      public:
        explicit ColumnMatcher(const Item& item);
        TypePattern::Verdict Match(std::string_view value);
        // `text` is zero-terminated at `length` (a table cell's text), so
        // that it is matched without a copy.
        TypePattern::Verdict MatchText(const char* text, std::size_t length);
        bool Remembers() const { return remember_; }
        // Matched by hand: cheaper than comparing the value with the last.
        bool ByHand() const { return pattern_ != nullptr && pattern_->form != TypePattern::Form::kRegex; }

        // Values looked up before the column is judged; it stays remembered
        // when at most a quarter of them were new.
        static constexpr unsigned kSample = 128;

      private:
        TypePattern* pattern_;
        unsigned looked_ = 0;
        unsigned missed_ = 0;
        bool remember_ = true;
        std::string scratch_;
    };

    // Ranges apply to the type codes "float" (doubles) and "int" (decimal
    // integers): a range with both bounds accepts values strictly between
    // them, or exactly the bound when both are equal; a lone minimum values
    // strictly above it, a lone maximum values strictly below it. True when
    // some range accepts the value, when there are none, or for other codes.
    static bool RangeAccepts(const Item& item, std::string_view value);
    // "float" and "int" compare as numbers; other codes as text, without
    // regard to case when `caseless`. True when there are no values.
    static bool EnumerationAccepts(const Item& item, std::string_view value, bool caseless);

    // "\\", "\n" and "\t" of a DDL construct as the characters they stand for.
    static std::string UnescapeConstruct(std::string_view construct);

  private:
    TypePattern* PatternOf(const std::string& code);

    CifFileObjBase* dictionary_;
    std::string block_;
    std::unordered_map<std::string, std::string> type_codes_;
    std::unordered_map<std::string, std::vector<Range>> ranges_;
    std::unordered_map<std::string, std::vector<std::string>> enumerations_;
    struct Construct {
        std::string text;
        bool caseless = false;
    };
    std::unordered_map<std::string, Construct> constructs_;
    std::unordered_map<std::string, std::unique_ptr<TypePattern>> patterns_;
};
