// Small entries built in memory for the tests of the steps after reading:
// protein chains of backbone atoms laid along x (each C bonded to the next
// N), nucleic-acid chains of P and O3* atoms, placed into models the way the
// readers place residues, with SEQRES sequences and a crystal record.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "../model/ModelTestSupport.h"
#include "model/ValidationEntry.h"
#include "refdata/RecordToken.h"

namespace vt {

inline bool filter_library_loaded() {
    return model_test::FilterLibraryLoaded();
}

using model_test::MakeAtom;

// One residue of a chain under construction: name and author number.
struct ResidueDraft {
    const char* name;
    int number;
};

class EntryBuilder {
  public:
    EntryBuilder()
        : entry_(std::make_unique<ValidationEntry>(record_token_count, jrnl_token_count)) {
        entry_->SetName("TEST");
        entry_->SetEntryId("1TST");
        entry_->SetFormat(2);
    }

    // Starts the next model (the first call starts model 1).
    EntryBuilder& Model(int number) {
        entry_->AddModel()->model_number = number;
        x_ = 0.0;
        return *this;
    }

    // A protein chain; a residue numbered more than one after the one before
    // it is moved away from it (a break). `oxt` > 0 puts an OXT atom that
    // far from the last residue's C.
    EntryBuilder& Protein(const char* chain, std::initializer_list<ResidueDraft> residues,
                          double oxt = 0.0) {
        for (auto& residue : protein_residues(chain, residues, oxt)) place(std::move(residue));
        return *this;
    }

    // A protein chain added as it is, beside any chain of the same id.
    EntryBuilder& SeparateProtein(const char* chain, std::initializer_list<ResidueDraft> residues) {
        auto made = std::make_unique<Chain>();
        made->type = kind_ATOMP;
        made->label_asym_id = made->auth_asym_id = chain;
        for (auto& residue : protein_residues(chain, residues, 0.0))
            made->AddResidue(std::move(residue));
        if (entry_->models.empty()) entry_->AddModel();
        entry_->models.back()->AddChain(std::move(made));
        return *this;
    }

    // A nucleic-acid chain.
    EntryBuilder& Nucleic(const char* chain, std::initializer_list<ResidueDraft> residues) {
        for (const ResidueDraft& r : residues) {
            auto residue = new_residue(r);
            add(*residue, MakeAtom("P", r.name, chain, r.number, x_, 0, 0, "", "P"));
            add(*residue, MakeAtom("O3*", r.name, chain, r.number, x_ + 4.4, 0, 0, "", "O"));
            x_ += 6.0;
            place(std::move(residue));
        }
        x_ += 30.0;
        return *this;
    }

    // A SEQRES sequence of that kind (kind_ATOMP, kind_ATOMN).
    EntryBuilder& Seqres(const char* chain, int kind, std::initializer_list<const char*> names) {
        Sequence* s = entry_->AddSequence();
        s->chain_id = chain;
        s->type = kind;
        for (const char* name : names) s->Append(name);
        return *this;
    }

    // A crystal record of that space group and Z with a real cell (50 x 60
    // x 70 A, right angles) and its matrices, and its CRYST1 record when
    // asked for.
    EntryBuilder& Crystal(const char* space_group, int z, bool cryst1_record = true,
                          int placeholder = 0) {
        auto crystal = std::make_unique<CrystalInfo>();
        crystal->a = 50;
        crystal->b = 60;
        crystal->c = 70;
        crystal->alpha = crystal->beta = crystal->gamma = 90;
        crystal->z = z;
        crystal->placeholder = placeholder;
        crystal->space_group = space_group;
        crystal->LoadSpaceGroup();
        crystal->ComputeFracMatrix();
        crystal->ComputeOrthMatrix();
        entry_->crystal = std::move(crystal);
        if (cryst1_record) {
            TextRecord* record =
                entry_->Records(kind_CRYST1 - 1)->Append(record_tokens[kind_CRYST1 - 1]);
            record_set_field(record, space_group, 7);
            record_set_field_int(record, z, 8);
        }
        return *this;
    }

    // Finishes every model as the readers do and hands the entry over.
    std::unique_ptr<ValidationEntry> Build() {
        for (auto& model : entry_->models) model->Finish(entry_->seqres);
        return std::move(entry_);
    }

  private:
    std::vector<std::unique_ptr<Residue>> protein_residues(
        const char* chain, std::initializer_list<ResidueDraft> residues, double oxt) {
        std::vector<std::unique_ptr<Residue>> made;
        int previous = -1000;
        for (const ResidueDraft& r : residues) {
            if (previous != -1000 && r.number != previous + 1) x_ += 20.0;
            previous = r.number;
            auto residue = new_residue(r);
            add(*residue, MakeAtom("N", r.name, chain, r.number, x_, 0, 0, "", "N"));
            add(*residue, MakeAtom("CA", r.name, chain, r.number, x_ + 1.45, 0.5, 0, "", "C"));
            add(*residue, MakeAtom("C", r.name, chain, r.number, x_ + 2.5, 0, 0, "", "C"));
            add(*residue, MakeAtom("O", r.name, chain, r.number, x_ + 2.5, 1.23, 0, "", "O"));
            if (made.size() + 1 == residues.size() && oxt > 0.0)
                add(*residue, MakeAtom("OXT", r.name, chain, r.number, x_ + 2.5, -oxt, 0, "", "O"));
            x_ += 3.8;
            made.push_back(std::move(residue));
        }
        x_ += 30.0;
        return made;
    }

    static std::unique_ptr<Residue> new_residue(const ResidueDraft& r) {
        auto residue = std::make_unique<Residue>();
        residue->SetName(r.name);
        residue->SetNumber(r.number);
        residue->SetAuthNumber(r.number);
        return residue;
    }
    void add(Residue& residue, std::unique_ptr<Atom> atom) {
        residue.AddAtom(std::move(atom), report_);
    }
    void place(std::unique_ptr<Residue> residue) {
        if (entry_->models.empty()) entry_->AddModel();
        entry_->models.back()->AddResidue(0, std::move(residue), entry_->reading_report,
                                          entry_->unrecognized_names);
    }

    std::unique_ptr<ValidationEntry> entry_;
    std::string report_;
    double x_ = 0.0;
};

}  // namespace vt
