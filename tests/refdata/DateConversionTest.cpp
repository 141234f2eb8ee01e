// convert_date on the dates of real entries: each entry's PDB file and its
// mmCIF file state the same dates, one as DD-MMM-YY, the other as
// YYYY-MM-DD, so each is the other's expected conversion.
#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RefdataTestSupport.h"
#include "core/ErrorLog.h"
#include "refdata/TextHelpers.h"

namespace {

std::string entry_file(const std::string& name) {
    return std::string(TEST_DATA_DIR) + "/" + name;
}

// One date as both files give it.
struct SameDate {
    std::string what;
    std::string pdb;    // DD-MMM-YY
    std::string mmcif;  // YYYY-MM-DD
};

// The HEADER date and the REVDAT dates of the PDB file, paired with the
// original date and the revision dates of the mmCIF file's
// database_PDB_rev rows (by revision number).
std::vector<SameDate> dates_of(const std::string& id) {
    std::map<int, std::string> revdat;
    std::string header;
    for (const std::string& line :
         refdata_test::read_lines(entry_file("entries/" + id + ".pdb.gz"))) {
        if (line.rfind("HEADER", 0) == 0 && line.size() >= 59) header = line.substr(50, 9);
        if (line.rfind("REVDAT", 0) == 0 && line.size() >= 22)
            revdat[std::stoi(line.substr(7, 3))] = line.substr(13, 9);
    }
    std::vector<SameDate> dates;
    const std::vector<std::string> lines =
        refdata_test::read_lines(entry_file("cif/" + id + ".cif.gz"));
    std::vector<std::string> items;
    for (size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].rfind("_database_PDB_rev.", 0) == 0) {
            items.push_back(lines[at].substr(18, lines[at].find(' ') - 18));
            continue;
        }
        if (items.empty()) continue;
        if (lines[at].empty() || lines[at][0] == '#') break;
        std::istringstream row(lines[at]);
        std::map<std::string, std::string> cells;
        for (const std::string& item : items) row >> cells[item];
        const int number = std::stoi(cells["num"]);
        dates.push_back({id + " revision " + cells["num"], revdat[number], cells["date"]});
        if (cells["date_original"] != "?")
            dates.push_back({id + " deposition", header, cells["date_original"]});
    }
    return dates;
}

std::vector<SameDate> real_dates() {
    std::vector<SameDate> all;
    for (const char* id : {"1A8O", "2BEG"}) {
        const std::vector<SameDate> dates = dates_of(id);
        all.insert(all.end(), dates.begin(), dates.end());
    }
    return all;
}

std::string converted(int mode, const std::string& date, size_t length) {
    std::string out = "junk";
    EXPECT_EQ(convert_date(mode, date.c_str(), out, length), 1) << mode << " " << date;
    return out;
}

int field(const std::string& text, size_t from, size_t count) {
    return std::stoi(text.substr(from, count));
}

TEST(DateConversion, RealEntriesDatesInEveryLayout) {
    const std::vector<SameDate> dates = real_dates();
    ASSERT_EQ(dates.size(), 10u);  // five and three revisions, two deposition dates
    for (const SameDate& d : dates) {
        SCOPED_TRACE(d.what + ": " + d.pdb + " / " + d.mmcif);
        ASSERT_EQ(d.pdb.size(), 9u);
        ASSERT_EQ(d.mmcif.size(), 10u);
        // PDB and mmCIF, each from the other.
        EXPECT_EQ(converted(kDatePdb, d.mmcif, 9), d.pdb);
        EXPECT_EQ(converted(kDatePdb, d.pdb, 9), d.pdb);
        EXPECT_EQ(converted(kDateMmcif, d.pdb, 10), d.mmcif);
        EXPECT_EQ(converted(kDateMmcif, d.mmcif, 10), d.mmcif);
        EXPECT_EQ(converted(kDateChecked, d.pdb, 10), d.mmcif);
        // ZEB text: the PDB date with the mmCIF file's four-digit year in
        // an 11-column field, the PDB date itself in a 9-column one.
        const std::string zeb = d.pdb.substr(0, 7) + d.mmcif.substr(0, 4);
        EXPECT_EQ(converted(kDateZebText, d.pdb, 11), zeb);
        EXPECT_EQ(converted(kDateZebText, d.mmcif, 11), zeb);
        EXPECT_EQ(converted(kDateZebText, d.mmcif, 9), d.pdb);
        // The letter's layout, month named as the C library names it.
        std::tm when{};
        when.tm_year = field(d.mmcif, 0, 4) - 1900;
        when.tm_mon = field(d.mmcif, 5, 2) - 1;
        when.tm_mday = field(d.mmcif, 8, 2);
        char month[16];
        std::strftime(month, sizeof month, "%b", &when);
        EXPECT_EQ(
            converted(kDateLetter, d.pdb, 40),
            std::string(month) + ". " + std::to_string(when.tm_mday) + ", " + d.mmcif.substr(0, 4));
        // Other ways of writing the same day.
        const std::string day = d.mmcif.substr(8, 2), number = d.mmcif.substr(5, 2),
                          year = d.mmcif.substr(0, 4);
        for (const std::string& other :
             {day + "/" + number + "/" + year, day + "-" + number + "-" + year, year + number + day,
              year.substr(2) + number + day, year + "-" + d.pdb.substr(3, 3) + "-" + day,
              d.pdb + ";REVISED", "  " + d.pdb + " AMENDED"}) {
            EXPECT_EQ(converted(kDateMmcif, other, 10), d.mmcif) << other;
        }
    }
}

// The result is cut to the length; a year alone passes through.
TEST(DateConversion, LengthAndYearAlone) {
    EXPECT_EQ(converted(kDateMmcif, "27-MAR-98", 7), "1998-03");
    EXPECT_EQ(converted(kDatePdb, "1998", 9), "1998");
    EXPECT_EQ(converted(kDateMmcif, "2010;", 10), "2010");
    EXPECT_EQ(converted(kDatePdb, "1998", 2), "19");
    // Two-digit years from 70 on are the 1900s, the others the 2000s.
    EXPECT_EQ(converted(kDateMmcif, "01-JAN-70", 10), "1970-01-01");
    EXPECT_EQ(converted(kDateMmcif, "31-DEC-69", 10), "2069-12-31");
    EXPECT_EQ(converted(kDateMmcif, "29-FEB-00", 10), "2000-02-29");
}

class DateErrors : public ::testing::Test {
  protected:
    void SetUp() override { open_error_log("test", log_.file("validation.err").c_str()); }
    void TearDown() override { close_error_log(); }
    // The "--> " lines the log received so far.
    std::vector<std::string> Lines() {
        close_error_log();
        std::vector<std::string> lines;
        for (const std::string& line : refdata_test::read_lines(log_.file("validation.err"))) {
            if (line.rfind("--> ", 0) == 0) lines.push_back(line.substr(4));
        }
        open_error_log("test", log_.file("validation.err").c_str());
        return lines;
    }
    TempDir log_;
};

TEST_F(DateErrors, UnreadableDatesAreLoggedAndKeptAsGiven) {
    struct Case {
        const char* date;
        const char* at;  // where reading failed
    };
    const std::vector<Case> cases = {
        {"27-XYZ-98", "27-XYZ-98"}, {"32-MAR-98", "32-MAR-98"}, {"30-FEB-98", "30-FEB-98"},
        {"29-FEB-99", "29-FEB-99"}, {"MAR-98", "MAR-98"},       {"27-MAR-98X", "X"},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        std::string out;
        EXPECT_EQ(convert_date(kDateMmcif, c.date, out, 9), 0);
        EXPECT_EQ(out, std::string(c.date).substr(0, 9));
        std::vector<std::string> lines = Lines();
        ASSERT_EQ(lines.size(), seen + 2);
        EXPECT_EQ(lines[seen], std::string("Date ") + c.date + " format error at  *" + c.at + "*");
        EXPECT_EQ(lines[seen + 1], "Date format is not converted");
        seen = lines.size();

        // The checked layout gives nothing and says only what failed.
        out = "junk";
        EXPECT_EQ(convert_date(kDateChecked, c.date, out, 10), 0);
        EXPECT_EQ(out, "");
        lines = Lines();
        ASSERT_EQ(lines.size(), seen + 1);
        EXPECT_EQ(lines[seen], std::string("Date ") + c.date + " format error at  *" + c.at + "*");
        seen = lines.size();
    }
    // Nothing to read: nothing written and nothing said.
    std::string out = "junk";
    EXPECT_EQ(convert_date(kDatePdb, "   ", out, 9), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Lines().size(), seen);
}

}  // namespace
