%{
// Dictionary text grammar: CIF with save frames; errors are recovered from
// inside save frames only.
#include <cstring>

#include "cif/DICScanner.h"
%}

%code requires {
#include <string_view>
class DICScanner;
}

%code provides {
int dic_yylex(DIC_YYSTYPE* yylval_param, void* yyscanner);
void dic_yyerror(DICScanner* dic, void* yyscanner, const char* message);
int dic_yyparse(DICScanner* dic, void* yyscanner);
}

%define api.pure full
%define api.prefix {dic_yy}
%define api.value.type {std::string_view}
%parse-param {DICScanner* dic} {void* yyscanner}
%lex-param {void* yyscanner}

%{
// The parse stack holds 200 states and never grows.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
%}

%token ITEM_NAME 257
%token VALUE 258
%token TEXT_FIELD 259
%token LOOP 260
%token DATA_BLOCK 261
%token INAPPLICABLE 262
%token UNKNOWN 263
%token SAVE_HEADING 264
%token SAVE_END 265

%start file

%%

file        : body
            | file block
            ;
block       : datahead body
            ;
body        : %empty
            | body element
            ;
element     : statement
            | savehead framebody saveend
            ;
framebody   : %empty
            | framebody error statement
            | framebody statement            { dic->CheckLoopCount(); }
            ;
statement   : itemname value                 { dic->ItemValue(); }
            | loophead loopvalues
            ;
loophead    : loop itemname                  { dic->LoopFirstItem(); }
            | loophead itemname              { dic->LoopItem(); }
            ;
loopvalues  : value                          { dic->LoopValue(); }
            | loopvalues value               { dic->LoopValue(); }
            ;
itemname    : ITEM_NAME                      { dic->SetItemName($1); }
            ;
loop        : LOOP                           { dic->ResetLoop(); }
            ;
value       : VALUE                          { dic->SetValue($1); }
            | TEXT_FIELD                     { dic->SetTextValue($1); }
            | INAPPLICABLE                   { dic->SetInapplicable(); }
            | UNKNOWN                        { dic->SetUnknown(); }
            ;
savehead    : SAVE_HEADING                   { dic->BeginSaveFrame($1); }
            ;
saveend     : SAVE_END                       { dic->EndSaveFrame(); }
            ;
datahead    : DATA_BLOCK                     { dic->BeginBlock($1); }
            ;

%%

void dic_yyerror(DICScanner* dic, void*, const char* message) {
    // The grammar's own words for its two failures.
    if (std::strcmp(message, "memory exhausted") == 0) message = "parser stack overflow";
    else if (std::strncmp(message, "syntax error", 12) == 0) message = "parse error";
    dic->Error(message);
}
