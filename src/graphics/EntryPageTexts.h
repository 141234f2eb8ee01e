// The citation, crystallization and refinement texts of the entry page,
// from the record store (JRNL sub-records, CRMETH / CRSOLU, REFMET /
// RFACTR) or, for mmCIF input, the citation, exptl_crystal_grow and refine
// tables. Every value from the input is escaped before it is worded.
#pragma once

#include <optional>
#include <string>

class Structure;
struct TextRecord;

struct EntryCitation {
    std::string authors;  // empty when absent
    std::string title;    // empty when absent
    std::string journal;  // journal line, never empty
};

struct CrystallizationText {
    std::string method, drop, reservoir, soaking;  // each empty when absent
};

// Field `column` - 1 of the first sub-record from `first` on whose field 1
// reads as `reference`; empty when none does.
std::string get_jrnl_subrecord_text(const TextRecord* first, int reference, int column);

// The names (field `name_field`, lower-cased, in their HTML form) of the
// records whose field `solution_field` reads as `number`, joined by ", ".
std::string join_solution_components(const TextRecord* first, int name_field, int solution_field,
                                     int number);

// "a, b, c, " becomes "a, b and c"; "a, " becomes "a".
void replace_last_comma_with_and(std::string& text);

// Values are HTML already (escaped input).
EntryCitation build_citation(const std::string& authors, const std::string& title,
                             const std::string& journal, const std::string& volume,
                             const std::string& first_page, const std::string& last_page,
                             const std::string& year);
std::optional<CrystallizationText> build_crystallization_text(const std::string& method,
                                                              const std::string& drop,
                                                              const std::string& reservoir,
                                                              const std::string& soaking);

// The texts of one structure.
EntryCitation entry_citation(const Structure& s);
std::optional<CrystallizationText> entry_crystallization(const Structure& s);
// Empty for NMR entries (method bit 4) and when nothing is known.
std::string entry_refinement(const Structure& s);
