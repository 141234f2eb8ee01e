/* Grammar of CIF text: data blocks of single items and loops. The actions
   are the hooks of CifScanner; CifParser builds the tables. */
%define api.pure full
%define api.prefix {cif_yy}
%define api.value.type {CifTokenValue}
%define parse.error simple
%parse-param {CifScanner* ctx} {void* scanner}
%lex-param {void* scanner}

%code top {
/* The state stack never grows beyond 200 entries. */
#define YYMAXDEPTH 200
}

%code requires {
#include "cif/CifScanner.h"
}

%code {
#include <cstring>
int cif_yylex(CifTokenValue* lval, void* scanner);

static void cif_yyerror(CifScanner* ctx, void* scanner, const char* message) {
    (void)scanner;
    if (std::strcmp(message, "syntax error") == 0) message = "parse error";
    else if (std::strcmp(message, "memory exhausted") == 0) message = "parser stack overflow";
    ctx->Error(message);
}
}

%token ITEM_NAME VALUE TEXT_FIELD LOOP DATA_BLOCK DOT QUESTION

%%

file       : body
           | file block
           ;
block      : datahead body
           ;
body       : %empty
           | body error statement
           | body statement            { ctx->CheckLoopCount(); }
           ;
statement  : itemname value            { ctx->AddItemValue(); }
           | loophead loopvalues
           ;
loophead   : loop itemname             { ctx->BeginLoop(); }
           | loophead itemname         { ctx->AddLoopItem(); }
           ;
loopvalues : value                     { ctx->AddLoopValue(); }
           | loopvalues value          { ctx->AddLoopValue(); }
           ;
itemname   : ITEM_NAME                 { ctx->SetItemName($1.text, $1.length); }
           ;
loop       : LOOP                      { ctx->ResetLoop(); }
           ;
value      : VALUE                     { ctx->SetValue($1.text, $1.length); }
           | TEXT_FIELD                { ctx->SetTextValue($1.text, $1.length); }
           | DOT                       { ctx->SetInapplicable(); }
           | QUESTION                  { ctx->SetUnknown(); }
           ;
datahead   : DATA_BLOCK                { ctx->BeginBlock($1.text, $1.length); }
           ;

%%
