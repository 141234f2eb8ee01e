// Structures for the entry-page tests: records and JRNL sub-records set
// field by field, and mmCIF tables parsed from a small CIF text.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "../model/ModelTestSupport.h"
#include "../support/TempDir.h"
#include "cif/CifFileObj.h"
#include "model/Structure.h"
#include "refdata/RecordToken.h"

namespace page_test {

using Fields = std::initializer_list<std::pair<int, const char*>>;

class PageEntry {
  public:
    explicit PageEntry(int input_kind = kInputPdb)
        : s_(std::make_unique<Structure>(record_token_count, jrnl_token_count)) {
        s_->SetName("TEST");
        s_->SetEntryId("1TST");
        s_->SetFormat(input_kind);
    }

    // A record of that template name with the fields given.
    TextRecord* Add(const char* name, Fields fields) {
        const int index = get_token_index(name);
        EXPECT_GE(index, 0) << name;
        TextRecord* record = s_->Records(index)->Append(record_tokens[index]);
        for (const auto& [field, text] : fields) record_set_field(record, text, field);
        return record;
    }

    // A JRNL sub-record ("TITL", "AUTH", "REF").
    TextRecord* Jrnl(const char* name, Fields fields) {
        const int index = get_jrnl_token_index(name);
        EXPECT_GE(index, 0) << name;
        TextRecord* record = s_->JrnlRecords(index)->Append(jrnl_tokens[index], 1);
        for (const auto& [field, text] : fields) record_set_field(record, text, field);
        return record;
    }

    // mmCIF tables from CIF text whose data block is "1TST".
    void Cif(const std::string& text) {
        TempDir dir("page");
        const std::string path = dir.write("in.cif", "data_1TST\n" + text);
        s_->cif_file = std::make_unique<CifFileObj>(dir.file("t.odb").c_str(), 2);
        char* message = nullptr;
        const int status = s_->cif_file->ParseCif(path.c_str(), &message);
        EXPECT_EQ(status, 0) << (message != nullptr ? message : "");
        delete[] message;
    }

    Structure& operator*() { return *s_; }
    Structure* operator->() { return s_.get(); }

  private:
    std::unique_ptr<Structure> s_;
};

class PageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!model_test::FilterLibraryLoaded()) GTEST_SKIP() << "no data root";
    }
};

}  // namespace page_test
