// Record templates of the fixed-column formats, loaded once at start-up
// from the token tables. The loader owns and fills these arrays; everything
// else only reads them.
#pragma once

#include <string>
#include <vector>

// One field of a record template.
struct TokenField {
    std::string name;
    int type = 0;          // 1 integer, 2 real, 3 or more text (odd: left, even: right)
    int width = 0;         // number of columns
    int precision = 0;     // digits after the decimal point of a real field
    int start_column = 0;  // first column, counted from 1
    int zeb_only = 0;
    int mixed_cases = 0;
};

// One record template; fields[0] is the record name.
struct RecordToken {
    char name[12] = {};
    int serial_no = 0;
    int field_count = 0;
    int continuation_no = 0;
    int pdb_continued_no_field = 0;
    int continuation = 0;
    int matrix_field = 0;
    int zeb_only = 0;
    int row = 0;
    std::vector<TokenField> fields;
};

// The record templates and the journal sub-record templates, each sorted by
// name; a record kind is an index into record_tokens plus one.
inline RecordToken* record_tokens = nullptr;
inline int record_token_count = 0;
inline RecordToken* jrnl_tokens = nullptr;
inline int jrnl_token_count = 0;
