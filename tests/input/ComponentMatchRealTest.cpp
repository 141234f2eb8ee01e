// The component matching the mmCIF reader runs on non-standard residues, on
// a real NMR entry: biopython's 1AS5 (14 models, hydroxyprolines HYP 2, 3
// and 14, a C-terminal NH2). Which residues fall apart under the bond rule
// is worked out by gemmi (tests/input/component_graph_oracle.py).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MmcifTestSupport.h"
#include "core/ShellCommand.h"
#include "model/Structure.h"
#include "refdata/DataRoot.h"

namespace {

using mmcif_test::TempDir;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) out.push_back(line);
    }
    return out;
}

}  // namespace

// HYP 3's HG lies 1.168 to 1.172 A from CG in every model, beyond the 1.15 A
// a bond to a hydrogen may have: the residue is reported once per model
// (each model's copy is a residue of its own), and no other residue is.
TEST(ComponentMatchRealEntry, DisconnectedWhereTheBondRuleSplitsTheResidue) {
    mmcif_test::load_library();
    data_root = DATAROOT_DIR;
    TempDir dir;
    const std::string path =
        mmcif_test::unpack_entry(dir, std::string(TEST_DATA_DIR) + "/cif/1AS5.cif.gz");
    ASSERT_FALSE(path.empty());

    int status = -1;
    const std::string listing = dir.file("oracle.txt");
    run_csh_command({"/usr/bin/python3", std::string(TEST_DATA_DIR) + "/../input/component_graph_oracle.py",
                     path, "HYP", "NH2"},
                    ChildOutput{listing, false}, &status);
    ASSERT_EQ(status, 0) << "gemmi (python3-gemmi) is needed";
    std::vector<std::string> expected;
    for (const std::string& residue : lines_of(input_test::read_file(listing))) {
        expected.push_back("Residue (" + residue + ") is not connected");
    }
    ASSERT_EQ(expected.size(), 14u);

    auto entry = mmcif_test::read_mmcif(path, 0);
    ASSERT_TRUE(entry);
    std::vector<std::string> reported;
    for (const std::string& line : lines_of(entry->nomenclature_report)) {
        if (line.find("is not connected") != std::string::npos) reported.push_back(line);
    }
    EXPECT_EQ(reported, expected);
}
