// The letter's view of the entry under validation.
#pragma once

#include "model/ValidationEntry.h"
#include "validation/Letter.h"

// Holds a reference to the entry rather than a copy, so the entry must outlive the source. Every
// override reads or changes that entry.
class EntryLetterSource : public LetterSource {
  public:
    explicit EntryLetterSource(ValidationEntry& entry) : entry_(entry) {}
    ValidationEntry& entry() const { return entry_; }

    int MethodCode() const override;
    int TemplateIndex(const std::string& record_name) const override;
    bool FieldIsDate(int template_index, int field) const override;
    std::string FirstRecordField(int template_index, int field) const override;
    void WriteRecords(int template_index, FILE* letter) override;
    std::string FirstJournalField(const std::string& subrecord, int field) const override;
    void FindCloseContacts(double distance, int with_symmetry) override;
    void CheckLinkRecords(FILE* letter) override;
    std::string CheckTerminalAtoms() override;
    void WriteContactSection(const std::string& name, FILE* letter) override;
    // Defined in GeometrySections.cpp.
    void WriteGeometrySection(LetterTemplate& tmpl, FILE* letter, const std::string& name) override;

  private:
    // Because this member is a reference, the class cannot be copy-assigned.
    ValidationEntry& entry_;
};
