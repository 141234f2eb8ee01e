// The letter's contact sections: the close-contact tables of the
// asymmetric unit (".1.close") and of the symmetry mates (".close"), and
// the coordinate lines of the isolated waters ("CLOSE CONTACT1") and of
// those a symmetry operation places next to a partner ("CLOSE CONTACT2").
#pragma once

#include <cstdio>
#include <string>

#include "model/ValidationEntry.h"

// One of the four sections by its placeholder name; other names write nothing.
void WriteContactLetterSection(ValidationEntry& entry, const std::string& name, FILE* letter);

// The table of one contact list, sorted by distance (equal distances in
// list order); with `skip_links` the entry's declared links are left out.
// Each row printed counts one close contact.
void PrintContactTable(ValidationEntry& entry, const ValidationEntry::List<CloseContact>& list, int skip_links,
                       int mol_id_heading, FILE* letter);
void PrintContactSection(ValidationEntry& entry, ValidationEntry::ContactList which, FILE* letter);
void PrintIsolatedWaters(ValidationEntry& entry, FILE* letter);
void PrintSymmetryWaters(ValidationEntry& entry, FILE* letter);
