// The filter library: the reference data every run loads before it reads
// its first input (record templates, component dictionary, component-graph
// cache, atom-name maps, reserved words), and the doors through which the
// rest of the system reaches the component dictionary.
#pragma once

class ChemComponent;

// One row of Reserved_Word.file: a word as the mixed-case conversion writes
// it ("Dna"), the text written over it ("DNA") and how many characters that
// writes.
struct ReservedWord {
    char word[30] = {};
    char replacement[30] = {};
    int length = 0;
};

// The reserved words in file order; they live until the process ends.
inline ReservedWord* reserved_words = nullptr;
inline int reserved_word_count = 0;

// Sets the data root and loads the library, in this order: record templates,
// component dictionary, component-graph cache, atom-name maps, reserved
// words. 1 when ready, 0 when the templates or the dictionary cannot be
// loaded (the reason is in the error log).
int init_filter_library(const char* data_root);
// Closes the component dictionary (releasing its lock) and the graph cache;
// the templates, maps and reserved words stay.
void free_filter_library();

// Reads "<root>/data/ascii/<file_name>": one entry per line, the word, its
// replacement and the number of characters to replace. Lines that do not
// hold these three are skipped with a line in the error log. Returns the
// number of entries; a missing file prints "Open input-file: %s error!" and
// gives 0.
int load_reserved_words(const char* file_name);

// ---- Doors to the component dictionary.

// The dictionary's component of that residue name (one leading "+" ignored),
// read on first request; null when the dictionary lacks it. Its record kind
// is resolved on the first request.
ChemComponent* find_component(const char* residue_name);
// With deoxy set: the deoxy variant "<name>NOO" (leading "+" dropped);
// otherwise find_component.
ChemComponent* find_component_variant(const char* residue_name, int deoxy);
// 1 when the dictionary's component of that residue name is a nucleotide
// (DNA or RNA linking, its atoms written as ATOMN records); else 0.
int is_nucleotide_component(const char* residue_name);
// Record kind of the residue's component. A name the dictionary lacks gives
// kind_HETAIN with *unknown = 1 and "Unrecognized residue name %s" in the
// error log (not for UNL, which is unknown by definition).
int residue_token(const char* residue_name, int* unknown);

// What the record-text helpers read of a component: the alignment code of
// one of its atoms (-1 when the dictionary has no such component or atom)
// and its formula (null when there is none).
int component_atom_alignment(const char* residue_name, const char* atom_name);
const char* component_formula(const char* residue_name);
