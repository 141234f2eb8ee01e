// The text reader's conversion modes (1 and 2): the header part of a text
// file turned into CIF tables of the structure's table file, "entity_poly"
// from the SEQRES lines and, in mode 1, "zeb_original_zeb_coordinates"
// holding the coordinate section rewritten in the ZEB layout.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ISTable;
class Structure;
class TextStream;

class HeaderConversion {
  public:
    HeaderConversion(Structure& structure, int mode) : s_(structure), mode_(mode) {}

    // Whether the record loop ends at this record name (the first ATOM,
    // HETATM or MODEL line).
    static bool EndsHeader(const std::string& record_name);
    // Takes a line whose name has been read, the stream standing after the
    // name and `line_start` the line's first byte. Returns true when the
    // line is consumed here; false when the reader goes on to read it as a
    // record (COMPND, SOURCE and every kind not converted).
    bool TakeLine(TextStream& in, int token_index, const std::string& record_name, size_t line_start);
    // After the record loop: the tables, and in mode 1 the coordinate
    // section from `coordinates_start` on.
    void Finish(TextStream& in, size_t coordinates_start);

  private:
    struct SeqresChain {
        std::string chain_id;
        int entity = 0;
        std::string sequence;
        int line_count = 0;  // characters on the current line of the sequence
    };

    void AddSeqresLine(const std::string& line);
    void StoreTable(ISTable* table, const char* name);
    void ConvertCoordinates(TextStream& in, size_t start);

    Structure& s_;
    int mode_;
    bool seqres_seen_ = false;
    std::string header_text_;
    std::string coordinate_text_;
    std::vector<SeqresChain> chains_;
};
