// 3JQH repeats one 23-residue segment four times in its sequence; its 23
// observed residues fit each copy equally well. The letter's missing
// residues and "validation.alignment" are checked against the entry's own
// tables: the unobserved residues (pdbx_unobs_or_zero_occ_residues) and the
// sequence scheme (pdbx_poly_seq_scheme, whose "?" rows are the positions
// without coordinates). The mmCIF file is biopython's; the PDB form
// (entries/3JQH.pdb.gz) was written from it by gemmi 0.5.7 ("gemmi convert"),
// which keeps SEQRES and the author numbers but writes no REMARK 465.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ValidationTestSupport.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The rows of a loop of a plain mmCIF text (no quoted values in it), as
// item -> value for each row.
std::vector<std::map<std::string, std::string>> loop_rows(const std::string& cif, const std::string& category) {
    std::vector<std::map<std::string, std::string>> rows;
    std::vector<std::string> items;
    bool in_names = false, in_rows = false;
    for (const std::string& line : lines_of(cif)) {
        if (line.rfind(category + ".", 0) == 0) {
            in_names = true;
            items.push_back(words_of(line)[0].substr(category.size() + 1));
            continue;
        }
        if (in_names) in_rows = true, in_names = false;
        if (!in_rows) continue;
        if (line.empty() || line[0] == '#' || line[0] == '_' || line.rfind("loop_", 0) == 0) break;
        const std::vector<std::string> values = words_of(line);
        if (values.size() != items.size()) break;
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < items.size(); ++i) row[items[i]] = values[i];
        rows.push_back(row);
    }
    return rows;
}

// MISSING RESIDUES lines of the letter, " %7s(%3s %s%4s%c)" (name, model,
// chain, number, insertion code), as "NAME CHAIN NUMBER".
std::set<std::string> letter_missing_residues(const std::string& letter) {
    std::set<std::string> found;
    for (const std::string& line : lines_of(letter)) {
        if (line.size() != 20 || line[0] != ' ' || line[8] != '(' || line[12] != ' ' || line[19] != ')') continue;
        const std::vector<std::string> name = words_of(line.substr(1, 7));
        const std::vector<std::string> number = words_of(line.substr(14, 4));
        if (name.size() != 1 || number.size() != 1) continue;
        found.insert(name[0] + " " + line.substr(13, 1) + " " + number[0] + (line[18] == ' ' ? "" : line.substr(18, 1)));
    }
    return found;
}

// The alignment blocks of "validation.alignment": the SEQRES names in order,
// and the 1-based SEQRES positions whose COORDS column is "..." and those
// that hold a residue (with its name).
struct AlignmentView {
    std::vector<std::string> seqres;
    std::set<int> missing;
    std::map<int, std::string> observed;
    int unlisted = 0;  // residues that SEQRES does not list
};

AlignmentView alignment_view(const std::string& report) {
    AlignmentView view;
    std::vector<std::string> names;
    for (const std::string& line : lines_of(report)) {
        if (line.rfind("   SEQRES: ", 0) == 0) {
            names = words_of(line.substr(11));
        } else if (line.rfind("   COORDS: ", 0) == 0) {
            const std::vector<std::string> coords = words_of(line.substr(11));
            for (size_t c = 0; c < names.size() && c < coords.size(); ++c) {
                if (names[c] == "...") {
                    ++view.unlisted;
                    continue;
                }
                view.seqres.push_back(names[c]);
                const int position = static_cast<int>(view.seqres.size());
                if (coords[c] == "...") {
                    view.missing.insert(position);
                } else {
                    view.observed[position] = coords[c];
                }
            }
        }
    }
    return view;
}

class RepeatedSegment : public vt::ScratchDir {
protected:
    // Runs the file in list mode; the letter.
    std::string validate(const std::string& path, const char* format) {
        vt::write_file("list", path + "\n");
        Run r = run({"-path", vt::kDataRoot, "-list", "list", "-o", format, "-l"});
        EXPECT_EQ(r.status, 0) << path << "\n" << r.out;
        return vt::read_file("3JQH.letter");
    }
};

TEST_F(RepeatedSegment, ObservedResiduesTakeTheCopyTheirNumbersName) {
    const std::string cif = vt::read_file(vt::kTestData + "/cif/3JQH.cif");
    ASSERT_FALSE(cif.empty());

    // The oracle: unobserved polymer residues by author number, and the
    // positions of the sequence scheme with and without coordinates.
    std::set<std::string> unobserved;
    for (const auto& row : loop_rows(cif, "_pdbx_unobs_or_zero_occ_residues")) {
        if (row.at("polymer_flag") == "Y" && row.at("occupancy_flag") == "1")
            unobserved.insert(row.at("auth_comp_id") + " " + row.at("auth_asym_id") + " " + row.at("auth_seq_id"));
    }
    ASSERT_EQ(unobserved.size(), 144u);  // 1-3 and 27-167 of 167
    std::set<int> scheme_missing;
    std::map<int, std::string> scheme_observed;
    for (const auto& row : loop_rows(cif, "_pdbx_poly_seq_scheme")) {
        const int position = std::stoi(row.at("seq_id"));
        if (row.at("pdb_mon_id") == "?") {
            scheme_missing.insert(position);
        } else if (scheme_observed.count(position) == 0) {
            scheme_observed[position] = row.at("pdb_mon_id");  // the first of several conformations
        }
    }
    ASSERT_EQ(scheme_observed.size(), 23u);
    EXPECT_EQ(scheme_observed.begin()->first, 4);

    const struct {
        std::string file;
        const char* format;
    } forms[] = {{vt::kTestData + "/cif/3JQH.cif", "2"}, {vt::kTestData + "/entries/3JQH.pdb.gz", "0"}};
    for (const auto& form : forms) {
        vt::fs::remove("3JQH.letter");
        vt::fs::remove("validation.alignment");
        const std::string letter = validate(form.file, form.format);
        ASSERT_FALSE(letter.empty()) << form.file;
        EXPECT_EQ(letter_missing_residues(letter), unobserved) << form.file;

        const AlignmentView view = alignment_view(vt::read_file("validation.alignment"));
        EXPECT_EQ(view.seqres.size(), 167u) << form.file;
        EXPECT_EQ(view.unlisted, 0) << form.file;
        EXPECT_EQ(view.missing, scheme_missing) << form.file;
        EXPECT_EQ(view.observed, scheme_observed) << form.file;
    }
}

}  // namespace
