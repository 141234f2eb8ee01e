// The name tables of the entry page: their keys against the published key
// lists, their order (the look-up bisects), and every HTML form read back to
// its key: markup and entities removed, blanks and "_" ignored, the metal
// names of the chemicals abbreviated again. Rows whose HTML says something
// else than the key are listed with the reason.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/CompoundNames.h"
#include "graphics/NameTables.h"

namespace {

// The keys as published, in table order.
const std::vector<std::string> kChemicalKeys = {
    "(co(nh3)6)3+",
    "(nh4)2so4",
    "9-nh2-acridine_hcl",
    "[co(nh3)6]3+",
    "[co(nh3)6]cl3",
    "ba2+",
    "bacl2",
    "bis-tris propane_hcl",
    "bis-tris-propane_hcl",
    "bis-tris_hcl",
    "btp",
    "btp_hcl",
    "ca acetate",
    "ca cacodylate",
    "ca chloride",
    "cabr2",
    "cacl2",
    "camp",
    "co hexamine",
    "co hexamine trichloride",
    "co(nh3)6(3+)",
    "co(nh3)6cl3",
    "cocl2",
    "cucl2",
    "dtt",
    "edt",
    "edta",
    "epps",
    "glycine_hcl",
    "hcho",
    "hcl",
    "hepes",
    "hexane-1,6-diol or mpd",
    "hmd",
    "hmp",
    "hoechst 33258",
    "isopropanol or mpd",
    "k cacodylate",
    "k2ptcl4",
    "k_cacodylate",
    "kcl",
    "kpo4",
    "li cacodylate",
    "li sulfate",
    "meoh",
    "mes",
    "mg acetate",
    "mg sulfate",
    "mg2+",
    "mgcl",
    "mgcl2",
    "mgso4",
    "mpd",
    "mpd or isopropanol",
    "mpd/etoh",
    "n-(2-hydroxyethyl)piperazine-n'-(propane sulphonic acid)",
    "n-octyl-beta-d-glucopyranoside",
    "na acetate",
    "na azide",
    "na cacodylate",
    "na cacodylate_hcl",
    "na citrate",
    "na dihydrogenphosphate",
    "na phosphate",
    "na2edta",
    "nacl",
    "nan3",
    "nh4 acetate",
    "nh4 cacodylate",
    "nh4 citrate",
    "nh4 sulfate",
    "nh4+",
    "nh4cl",
    "nh4oh",
    "peg",
    "peg 1000",
    "peg 1500",
    "peg 200",
    "peg 3000",
    "peg 3350",
    "peg 3500",
    "peg 400",
    "peg 4000",
    "peg 6000",
    "peg 8000",
    "rh(nh3)6cl3",
    "sam",
    "spermine_hcl",
    "sr cacodylate",
    "srcl2",
    "triethylammonium_acetate",
    "tris_hcl",
    "trismaleate/naoh",
    "ybcl3",
    "zn sulfate",
    "zncl2",
};

// The keys as published, in table order.
const std::vector<std::string> kCompoundKeys = {
    "(r)-3'-desamino-3'-(2-methoxy-4-morpholinyl)-doxorubicin ((r)-mmdox)",
    "(s)-3'-desamino-3'-(2-methoxy-4-morpholinyl)-doxorubicin ((s)-mmdox)",
    "-15 c",
    "0c",
    "1,10-phenanthroline-platinum(ii)",
    "100k",
    "16 k",
    "2-methyl-4-nitroaniline ethylene dimethylammonium hydrobromide (mnaed)",
    "290 k",
    "290 k, using anisotropic thermal motion model",
    "291k",
    "3'-desamino-3'-(2-methoxy-4-morpholinyl)-doxorubicin (fce23672)",
    "3'-desamino-3'-(3-cyano-4-morpholinyl)-doxorubicin (cn-mdox)",
    "3,5,6,8-tetramethyl-n-methyl phenanthrolinium (tnp)",
    "310k",
    "4'-6-diamidine-2-phenyl indole (dapi)",
    "4-o-demethyl-11-deoxydoxorubicin (dddox)",
    "434 cro-dna complex",
    "434 repressor-operator complex",
    "[co(nh3)6]3+",
    "actinomycin d",
    "actinomycin d, re-refinement",
    "adriamycin, -160c",
    "alpha-thrombin (e.c.3.4.21.5) complexed with dna and d-phe-pro-arg-chloromethylketone (ppack) with chloromethylketone replaced by a methylene group",
    "arc repressor-operator complex",
    "aspartyl trna synthetase (asprs) (e.c.6.1.1.12)/trna asp complex",
    "ba2+",
    "bacteriophage phix174-dna complex",
    "bam hi endonuclease-dna complex",
    "barium(ii)chloride soaked",
    "barnase-dna complex",
    "bean pod mottle virus-(protein-rna complex)",
    "bovine papillomavirus-1 e2-dna complex",
    "c-fos-c-jun-dna-complex",
    "canine-parvovirus-dna complex",
    "catabolite gene activator-dna complex",
    "copper(ii) chloride soaked",
    "cu(ii)meso-(4-n-tetramethylpyridyl)porphyrin",
    "daunomycin, -160c",
    "daunorubicin (daunomycin) and hcho",
    "daunorubicin and hcho",
    "deoxyribonuclease i (dnase i)-dna complex",
    "distamycin a",
    "dna (cytosine-5) methylase-dna complex",
    "doxorubicin and hcho",
    "e. coli met repressor-operator-complex",
    "e47-dna-complex",
    "eco ri endonuclease-dna complex",
    "eco rv endonuclease-dna complex",
    "engrailed homeodomain-dna complex",
    "estrogen receptor-dna-complex",
    "five finger gli-dna complex",
    "flexi-di",
    "g5 carries a charged, achiral methylene phosphonate",
    "gal4-dna complex",
    "gcn4-dna complex",
    "glucocorticoid receptor-dna complex",
    "glutaminyl-trna synthetase (gln rs)-trna-gln complex",
    "glutaminyl-trna synthetase-trna and amp complex (-8 degrees c)",
    "glutaminyl-trna synthetase-trna and amp complex (8 degrees c)",
    "hammerhead dna-rna ribozyme",
    "hexagonal, 100k",
    "hexagonal, 293k",
    "hhal methyltransferase-dna complex",
    "hin recombinase-dna complex",
    "hiv-1 rt-dna complex",
    "hnf-3-dna-complex",
    "hoechst 33258",
    "hoechst 33258, -100 c, piperazine down",
    "hoechst 33258, -25 c, piperazine down",
    "hoechst 33258, 0 c, piperazine down",
    "hoechst 33258, 0 c, piperazine up",
    "hoechst 33342",
    "human serum response factor(srf)/dna complex",
    "idarubicin (4-methoxy-daunorubicin) (idr)",
    "klenow fragment-dna complex",
    "lambda cro-dna complex",
    "magnesium, cobalt(ii)chloride soaked",
    "magnesium, copper(ii)chloride soaked",
    "mar70",
    "mar70 and hcho",
    "mar70 cobalt(ii)chloride soaked",
    "mat a1/mat alpha2 homeodomain/dna complex",
    "mat-alpha2 homeodomain-dna complex",
    "model a4",
    "model t4",
    "mpd, 280k",
    "mpd, 293k",
    "myod basic-helix-loop-helix (bhlh)-dna complex",
    "n,n-dimethylproflavine",
    "n-(2-aminoethyl)-1,4-diaminobutane (pa(24))",
    "n8-actinomycin d",
    "nf-kappa b p50 homodimer-dna complex",
    "nogalamycin, 150k, prolsq refinement",
    "nogalamycin, 150k, shelxl-93 refinement",
    "oct-1 pou domain-dna complex",
    "paired domain/dna complex",
    "pb(ii)-transfer ribo-nucleic acid (yeast,phe) t-rna (ph 5.0)",
    "pb(ii)-transfer ribo-nucleic acid (yeast,phe) t-rna (ph 7.4)",
    "ppr1-dna complex",
    "proflavine, -130c",
    "proflavine, -2c",
    "pvuii endonuclease-dna complex",
    "rat dna polymerase beta-dna-2',3'-dideoxycytidine 5'-triphosphate (ddctp) complex (space group p 21)",
    "rat dna polymerase beta-dna-2',3'-dideoxycytidine 5'-triphosphate (ddctp) complex (space group p 61)",
    "re-refinement",
    "re-refinement, corels/nuclsq",
    "re-refinement, x-plor",
    "rna bacteriophage ms2 coat protein/rna complex",
    "rna hammerhead ribozyme",
    "rna/dna hammerhead ribozyme",
    "seryl-trna synthetase (e.c.6.1.1.11)/trna-ser 2 (gga anticodon) complex",
    "single-stranded dna binding protein (t4 gp32)-dna complex",
    "sn6999",
    "spermine, -110c",
    "spermine, cobalt(ii)chloride soaked",
    "tata-box binding polypeptide (tbp)-dna complex",
    "tata-box binding protein (ytbp)/dna complex",
    "tetragonal, 115k",
    "tetragonal, 115k, re-refinement",
    "tetragonal, 288k",
    "tetragonal, 293k",
    "tramtrack dna-binding domain (ttkdbd)/dna complex",
    "transcription factor nf-kappa b p50/dna complex",
    "transfer ribo-nucleic acid (yeast, phe), t-rna",
    "transfer ribo-nucleic acid (yeast,asp) t-rna",
    "transfer ribo-nucleic acid (yeast,asp) t-rna (a form)",
    "transfer ribo-nucleic acid (yeast,asp) t-rna (b form)",
    "transfer ribo-nucleic acid (yeast,phe) t-rna",
    "transfer ribo-nucleic acid (yeast,phe),t-rna",
    "triostin a",
    "trp repressor  operator",
    "trp repressor-operator-complex",
    "trp repressor/operator half-site complex",
    "u-58872",
    "uia spliceosomal protein-rna complex",
    "zif268-dna complex",
};

// Gathers each row's key in table order, so the comparison with a published list fails on any
// missing, extra or reordered row.
std::vector<std::string> keys_of(std::span<const NameHtmlPair> table) {
    std::vector<std::string> keys;
    for (const NameHtmlPair& row : table) keys.emplace_back(row.key);
    return keys;
}

// The text a reader sees: tags dropped, Greek-letter entities spelled out,
// lower case, without blanks and "_".
std::string plain(const std::string& html) {
    // Only these five entities are known. Any other entity in a row's HTML fails the EXPECT_TRUE
    // below and is copied into the text as written, so the mismatch shows up in the comparison
    // that follows.
    static const std::map<std::string, std::string> kEntities = {
        {"&alpha;", "alpha"}, {"&beta;", "beta"}, {"&kappa;", "kappa"},
        {"&lambda;", "lambda"}, {"&phi;", "phi"}};
    std::string text;
    // Walks the HTML one character at a time, but jumps over whole tags and whole entities.
    for (size_t i = 0; i < html.size();) {
        if (html[i] == '<') {
            // Everything from '<' up to and including the next '>' is dropped, so "SO<SUB>4</SUB>"
            // reads as "SO4".
            i = html.find('>', i) + 1;
            continue;
        }
        if (html[i] == '&') {
            // An entity runs from '&' through the next ';' inclusive, so "&beta;" becomes "beta".
            const size_t end = html.find(';', i);
            const std::string entity = html.substr(i, end - i + 1);
            EXPECT_TRUE(kEntities.count(entity)) << entity << " in " << html;
            text += kEntities.count(entity) ? kEntities.at(entity) : entity;
            i = end + 1;
            continue;
        }
        text += html[i++];
    }
    // The second pass runs after entity expansion. This way a blank next to a spelled-out letter
    // also vanishes: "&alpha; helix" gives "alphahelix", and "Tris_HCl" gives "trishcl".
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '_') continue;
        // The cast to unsigned char keeps std::tolower defined for bytes above 127.
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Keys go through the same normalising as the HTML, so blanks and "_" are dropped on both sides.
// For example, "k_cacodylate" and "tris_hcl" become "kcacodylate" and "trishcl".
std::string key_text(const std::string& key) {
    return plain(key);
}

// Uses a strict strcmp, so the check is on byte order and a duplicate key fails as well. In byte
// order '(' comes before '9', '9' before '[', and '[' before the lower-case letters, which is why
// "[co(nh3)6]3+" sits between "9-nh2-acridine_hcl" and "ba2+".
void expect_sorted(std::span<const NameHtmlPair> table) {
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(std::strcmp(table[i - 1].key, table[i].key), 0) << table[i].key;
}

TEST(NameTables, KeysAreThePublishedOnesInByteOrder) {
    // The formula table is checked only by its row count and its order here. The other two tables
    // must match the published key lists exactly.
    EXPECT_EQ(formula_html_table.size(), 18u);
    EXPECT_EQ(keys_of(chemical_html_table), kChemicalKeys);
    EXPECT_EQ(keys_of(compound_html_table), kCompoundKeys);
    expect_sorted(formula_html_table);
    expect_sorted(chemical_html_table);
    expect_sorted(compound_html_table);
}

// Each case pairs a table with its look-up. A look-up takes the string by reference: on a hit it
// returns true and replaces the string with the row's HTML; on a miss it returns false and leaves
// the string unchanged.
TEST(NameTables, EveryKeyIsFoundByTheLookUp) {
    struct Case {
        std::span<const NameHtmlPair> table;
        bool (*lookup)(std::string&);
    };
    for (const Case& c : {Case{formula_html_table, lookup_formula_html},
                          Case{chemical_html_table, lookup_chemical_html},
                          Case{compound_html_table, lookup_compound_html}}) {
        for (const NameHtmlPair& row : c.table) {
            std::string text = row.key;
            EXPECT_TRUE(c.lookup(text)) << row.key;
            EXPECT_EQ(text, row.html);
        }
        // Appending "x" to the first key gives a near miss that lies beside a real key. The
        // look-up must reject it and hand the string back untouched.
        std::string absent = std::string(c.table.front().key) + "x";
        EXPECT_FALSE(c.lookup(absent));
        EXPECT_EQ(absent, std::string(c.table.front().key) + "x");
    }
}

// Each compound's HTML, stripped to its plain text, must equal its key once both are normalised. A
// change to the wording of a row's HTML fails here unless that row is listed as mended.
TEST(NameTables, CompoundFormsReadBackToTheirKeys) {
    // Rows whose HTML mends the key's text.
    const std::set<std::string> mended = {
        "hammerhead dna-rna ribozyme",           // the hybrid written DNA/RNA
        "hhal methyltransferase-dna complex",    // the enzyme HhaI
        "uia spliceosomal protein-rna complex",  // the protein U1A
    };
    // Mended rows are skipped outright. Their HTML is not compared at all, not even loosely.
    for (const NameHtmlPair& row : compound_html_table) {
        if (mended.count(row.key)) continue;
        EXPECT_EQ(plain(row.html), key_text(row.key)) << row.key;
    }
}

// Chemical HTML may spell a metal out where the key abbreviates it, so the name is turned back
// into its symbol before the comparison. Rows in the renamed set differ in other ways and are
// skipped.
TEST(NameTables, ChemicalFormsReadBackToTheirKeys) {
    // Rows whose HTML names the chemical differently.
    const std::set<std::string> renamed = {
        "[co(nh3)6]3+", "[co(nh3)6]cl3", "co(nh3)6(3+)", "bis-tris propane_hcl", "ca chloride", "hcho",
        "kpo4", "meoh", "mpd/etoh", "nh4 sulfate"};
    // Maps each spelled-out name to the symbol used in the keys. A match only counts at the start
    // of the text.
    const std::vector<std::pair<std::string, std::string>> metals = {
        {"calcium", "ca"}, {"cobalt", "co"}, {"potassium", "k"}, {"lithium", "li"},
        {"magnesium", "mg"}, {"sodium", "na"}, {"ammonium", "nh4"}, {"strontium", "sr"},
        {"zinc", "zn"}};
    for (const NameHtmlPair& row : chemical_html_table) {
        if (renamed.count(row.key)) continue;
        std::string text = plain(row.html);
        for (const auto& [name, symbol] : metals) {
            // Keys written as two words, or beginning "k_", are the ones in the style "na
            // acetate". Keys with no blank, such as "nacl", are compared directly, with no name
            // replaced. The value does not depend on the metal, so it is the same on every pass of
            // the loop.
            const bool spelled_out = std::strchr(row.key, ' ') != nullptr ||
                                     std::strncmp(row.key, "k_", 2) == 0;
            // rfind(name, 0) == 0 is a prefix test. Suppose the HTML reads "Sodium acetate": it
            // becomes "sodiumacetate", then "naacetate", which matches key_text("na acetate").
            // Only the first metal that matches is replaced.
            if (spelled_out && text.rfind(name, 0) == 0) {
                text = symbol + text.substr(name.size());
                break;
            }
        }
        EXPECT_EQ(text, key_text(row.key)) << row.key;
    }
}

// A count written without a subscript shows up as a digit right after a letter or ')'. A digit
// inside <SUB> follows the '>' of the tag, so "SO<SUB>4</SUB>" passes while "SO4" fails at the
// '4'.
TEST(NameTables, FormulasUseSubscriptsForCounts) {
    // Every digit that follows an element symbol or ")" is a subscript.
    for (const NameHtmlPair& row : formula_html_table) {
        const std::string html = row.html;
        // The loop starts at 1 because the character at index 0 has no predecessor to test. A
        // digit at the very start, such as a leading multiplier, is therefore never flagged.
        for (size_t i = 1; i < html.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(html[i]))) continue;
            if (std::isalpha(static_cast<unsigned char>(html[i - 1])) || html[i - 1] == ')')
                ADD_FAILURE() << "count outside <SUB> in " << html;
        }
    }
}

}  // namespace
