// Dictionary compliance of real entries: the findings against those of an
// independent checker (gemmi validate with the dictionary file the data
// root is built from), and the driver's copy of "Diagnostics.log" in the
// letter for entries read through the mmCIF pipeline.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EntryFixture.h"
#include "ValidationTestSupport.h"
#include "cif/CifFileObj.h"
#include "cif/DICFileObj.h"
#include "core/ShellCommand.h"
#include "refdata/DataRoot.h"
#include "validation/DictionaryCompliance.h"
#include "validation/MmcifChecks.h"
#include "validation/Pipelines.h"
#include "validation/RunOptions.h"

namespace {

const char* const kPdbxDictionary = "/usr/share/libcifpp/mmcif_pdbx.dic";
const char* const kBiopython = "/usr/share/doc/python-biopython-doc/Tests/PDB";

std::vector<std::string> biopython_entries() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(kBiopython, error)) {
        const std::string name = e.path().filename().string();
        if (name.find(".cif") != std::string::npos && name.rfind("a_structure", 0) != 0)
            names.push_back(e.path().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The entry as plain text in the working directory.
std::string plain_copy(const std::string& path, const std::string& name) {
    int status = -1;
    run_csh_command({"gzip", "-dcf", "--", path}, ChildOutput{name, false}, &status);
    return status == 0 ? name : std::string();
}

struct Finding {
    std::string category;  // lower case
    std::string value;
    std::string kind;                  // type, range, enumeration
    std::vector<std::string> allowed;  // the enumeration gemmi lists
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The category of the value on that line of a CIF text: the item of a
// name-value line, else the nearest item name above (a loop header).
std::string category_at(const std::vector<std::string>& lines, size_t line) {
    for (size_t i = line; i-- > 0;) {
        const std::string& l = lines[i];
        if (l.empty() || l[0] != '_') continue;
        const size_t dot = l.find('.');
        return lower(l.substr(1, dot - 1));
    }
    return {};
}

// gemmi's value findings: "FILE:LINE in data_X: expected number, got: V",
// "...: value out of expected range: V", "...: 'V' is not one of the
// allowed values:" followed by the allowed values, one per tab-indented line.
std::vector<Finding> gemmi_findings(const std::string& file) {
    const std::string out = "gemmi.txt";
    int status = -1;
    run_csh_command({"gemmi", "validate", "-d", kPdbxDictionary, file}, ChildOutput{out, true}, &status);
    std::vector<std::string> text;
    {
        std::ifstream in(file);
        for (std::string l; std::getline(in, l);) text.push_back(l);
    }
    std::vector<Finding> found;
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '\t') {
            if (!found.empty() && found.back().kind == "enumeration") found.back().allowed.push_back(line.substr(1));
            continue;
        }
        // FILE:LINE in data_X: MESSAGE
        const size_t in_data = line.find(" in data_");
        const size_t colon = in_data == std::string::npos ? std::string::npos : line.rfind(':', in_data);
        const size_t rest = in_data == std::string::npos ? std::string::npos : line.find(": ", in_data);
        if (colon == std::string::npos || rest == std::string::npos) continue;
        const std::string number = line.substr(colon + 1, in_data - colon - 1);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        const size_t at = std::stoul(number);
        std::string message = line.substr(rest + 2);
        // Loop values are named: "_category.item: MESSAGE".
        std::string named;
        if (!message.empty() && message[0] == '_' && message.find(": ") != std::string::npos) {
            named = lower(message.substr(1, message.find('.') - 1));
            message = message.substr(message.find(": ") + 2);
        }
        Finding f;
        f.category = !named.empty() ? named : at >= 1 && at <= text.size() ? category_at(text, at) : std::string();
        if (message.rfind("expected number, got: ", 0) == 0) {
            f.kind = "type";
            f.value = message.substr(22);
        } else if (message.rfind("value out of expected range: ", 0) == 0) {
            f.kind = "range";
            f.value = message.substr(29);
        } else if (message.size() > 2 && message[0] == '\'' &&
                   message.find("' is not one of the allowed values") != std::string::npos) {
            f.kind = "enumeration";
            f.value = message.substr(1, message.find("' is not one of the allowed values") - 1);
        } else {
            continue;
        }
        found.push_back(f);
    }
    return found;
}

// Our findings as (category, value) pairs with their lines.
std::multimap<std::pair<std::string, std::string>, std::string> our_findings(const std::string& log) {
    std::multimap<std::pair<std::string, std::string>, std::string> found;
    std::istringstream in(log);
    // "_category.item": its category, lower case.
    auto category = [](const std::string& item) { return lower(item.substr(1, item.find('.') - 1)); };
    for (std::string line; std::getline(in, line);) {
        const size_t row = line.rfind(" (row ");
        if (line.rfind("ERROR - ", 0) != 0 || row == std::string::npos) continue;
        const std::string body = line.substr(8, row - 8);
        std::string value, item;
        if (body.rfind("value ", 0) == 0 && body.find(" does not match the pattern") != std::string::npos) {
            const std::string rest = body.substr(6, body.find(" does not match the pattern") - 6);
            const size_t for_at = rest.rfind(" for _");
            value = rest.substr(0, for_at);
            item = rest.substr(for_at + 5);
        } else if (body.rfind("wrong date ", 0) == 0) {
            const std::string rest = body.substr(11);
            const size_t for_at = rest.rfind(" for _");
            value = rest.substr(0, for_at);
            item = rest.substr(for_at + 5);
        } else if (body.rfind("for _", 0) == 0) {
            size_t end = body.find(" is NOT in a range");
            if (end == std::string::npos) end = body.find(" is NOT defined in the enumeration list");
            if (end == std::string::npos) continue;
            const size_t blank = body.find(' ', 4);
            item = body.substr(4, blank - 4);
            value = body.substr(blank + 1, end - blank - 1);
        } else {
            continue;
        }
        found.emplace(std::make_pair(category(item), value), line);
    }
    return found;
}

class ComplianceRealEntries : public vt::ScratchDir {
  protected:
    void SetUp() override {
        vt::ScratchDir::SetUp();
        ASSERT_TRUE(vt::filter_library_loaded()) << "the build's data root does not load";
        ASSERT_TRUE(std::filesystem::exists(kPdbxDictionary) && std::filesystem::exists(kBiopython))
            << "libcifpp-data or python-biopython-doc is not installed (scripts/setup.sh installs them)";
    }
};

// Compares our findings on a file with gemmi's; returns the number of
// gemmi's value findings.
int compare_with_gemmi(DICFileObj& dictionary, const std::string& label, const std::string& file) {
    CifFileObj input("entry.odb", 2);
    char* messages = nullptr;
    EXPECT_EQ(input.ParseCif(file.c_str(), &messages), 0) << label;
    delete[] messages;
    std::ostringstream log;
    int dates = 0;
    CheckItemsAgainstDictionary(input, dictionary, log, 0, dates);
    const auto ours = our_findings(log.str());

    const std::vector<Finding> gemmi = gemmi_findings(file);
    for (const Finding& g : gemmi) {
        if (ours.count({g.category, g.value}) > 0) continue;
        // Enumerations compare without regard to case here; two
        // categories have no enumeration check.
        bool explained = false;
        if (g.kind == "enumeration") {
            for (const std::string& a : g.allowed) explained = explained || lower(a) == lower(g.value);
            explained = explained || g.category == "entity_src_gen" || g.category == "entity_src_nat";
        }
        EXPECT_TRUE(explained) << label << ": gemmi finds " << g.kind << " " << g.category << " '" << g.value
                               << "', we do not\n"
                               << log.str();
    }
    // Ours that gemmi does not report: ranges with strict bounds and dates.
    std::set<std::pair<std::string, std::string>> theirs;
    for (const Finding& g : gemmi) theirs.insert({g.category, g.value});
    for (const auto& [key, line] : ours) {
        if (theirs.count(key) > 0) continue;
        const bool range = line.find("is NOT in a range") != std::string::npos;
        const bool date = line.find("ERROR - wrong date") != std::string::npos;
        EXPECT_TRUE(range || date) << label << ": only ours: " << line;
    }
    return static_cast<int>(gemmi.size());
}

DICFileObj& xray_dictionary() {
    static std::unique_ptr<DICFileObj> dictionary = [] {
        const std::string path = binary_data_path("mmcif_xray.odb");
        auto d = std::make_unique<DICFileObj>(path.c_str(), 1, 80, "?", nullptr);
        d->Init();
        return d;
    }();
    return *dictionary;
}

TEST_F(ComplianceRealEntries, EveryValueFindingOfGemmiIsOursOrExplained) {
    for (const std::string& entry : biopython_entries()) {
        const std::string file = plain_copy(entry, "entry.cif");
        ASSERT_FALSE(file.empty()) << entry;
        compare_with_gemmi(xray_dictionary(), entry, file);
    }
}

// The real entry 1A8O with faults planted in its cell, symmetry, atom and
// revision rows: each is found by both checkers, or by one for a reason.
TEST_F(ComplianceRealEntries, PlantedFaultsInARealEntry) {
    const std::string plain = plain_copy(std::string(kBiopython) + "/1A8O.cif.gz", "plain.cif");
    ASSERT_FALSE(plain.empty());
    std::string text = vt::read_file(plain);
    struct Plant {
        const char* from;
        const char* to;
    };
    const Plant plants[] = {
        {"_cell.length_a           41.980", "_cell.length_a           41.98x"},
        {"_cell.length_b           41.980", "_cell.length_b           -41.980"},
        {"_cell.Z_PDB              8", "_cell.Z_PDB              0"},
        {"_symmetry.cell_setting                     ?", "_symmetry.cell_setting                     Tetragonal"},
        {"ATOM   2   C  CA  . MSE A 1 1  ? 20.255 33.101 26.891 1.00",
         "ATOM   2   C  CA  . MSE A 1 1  ? 20.255 33.101 26.891 1.5x"},
    };
    for (const Plant& p : plants) {
        const size_t at = text.find(p.from);
        ASSERT_NE(at, std::string::npos) << p.from;
        text.replace(at, std::strlen(p.from), p.to);
    }
    vt::write_file("planted.cif", text);
    EXPECT_GE(compare_with_gemmi(xray_dictionary(), "planted 1A8O", "planted.cif"), 4);
}

// Through the mmCIF pipeline: "Diagnostics.log" is what the letter's tail
// copied, and the dictionary-compliance counter says whether it is empty.
TEST_F(ComplianceRealEntries, LetterEndsWithTheLog) {
    RunOptions options;
    options.data_root = vt::kDataRoot;
    for (const std::string& entry : biopython_entries()) {
        const std::string file = plain_copy(entry, "work.cif");
        ASSERT_FALSE(file.empty());
        auto read = ReadEntry(kFormatCif, entry, file, options);
        if (!read) continue;  // what the pipeline cannot read gets no letter
        PrepareEntry(kFormatCif, *read);
        std::filesystem::remove("Diagnostics.log");
        const std::string letter = vt::written_by([&](FILE* out) { CheckMmcifContents(*read, out, 0); });
        ASSERT_TRUE(std::filesystem::exists("Diagnostics.log")) << entry;
        const std::string log = vt::read_file("Diagnostics.log");
        ASSERT_GE(letter.size(), log.size()) << entry;
        EXPECT_EQ(letter.substr(letter.size() - log.size()), log) << entry;
        EXPECT_EQ(read->error_counters[kCountDictionaryCompliance], log.empty() ? 0 : 1) << entry;

        // -public: the first group only, no log.
        std::filesystem::remove("Diagnostics.log");
        const std::string public_letter = vt::written_by([&](FILE* out) { CheckMmcifContents(*read, out, 1); });
        EXPECT_FALSE(std::filesystem::exists("Diagnostics.log")) << entry;
        EXPECT_EQ(public_letter.find("ERROR - "), std::string::npos) << entry;
    }
}

}  // namespace
