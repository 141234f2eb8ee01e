// refdata spacegroup NAME: the operators of one space group, one per line
// in x,y,z notation, in table order.
#include <cstdio>
#include <string>

#include "Command.h"
#include "refdata/SpaceGroup.h"

namespace {

// One row of an operator: "-x+y", then the translation, "+1/2".
std::string row_text(const SpaceGroupOperator& op, int row) {
    std::string text;
    for (int col = 0; col < 3; ++col) {
        // Entries 0 to 8 of an operator are its matrix row by row, and entries 9 to 14 a numerator
        // and denominator per row; row 1 reads entries 3, 4, 5 and 11, 12.
        const int c = op[static_cast<size_t>(3 * row + col)];
        if (c == 0) continue;
        if (c < 0) {
            text += '-';
        } else if (!text.empty()) {
            text += '+';
        }
        // Only magnitudes other than 1 are written, before the letter: -2 in column 1 gives "-2y";
        // the first positive term gets no '+'.
        if (c != 1 && c != -1) text += std::to_string(c < 0 ? -c : c);
        text += static_cast<char>('x' + col);
    }
    const int num = op[static_cast<size_t>(9 + 2 * row)];
    const int den = op[static_cast<size_t>(10 + 2 * row)];
    // A zero numerator or denominator means no translation; a positive one after a term gets a
    // '+', as in "y+1/2".
    if (num != 0 && den != 0) {
        if (num > 0 && !text.empty()) text += '+';
        text += std::to_string(num) + "/" + std::to_string(den);
    }
    // A row with no term and no translation prints as "0".
    return text.empty() ? "0" : text;
}

int run(const std::string& root, const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "Usage: refdata spacegroup NAME\n");
        return 2;
    }
    std::string name;  // "refdata spacegroup P 21 21 21" needs no quotes
    // The arguments are joined with single spaces.
    for (const auto& a : args) name += (name.empty() ? "" : " ") + a;
    // An empty root leaves the space group root as it is.
    if (!root.empty()) set_space_group_root(root);
    if (!load_space_groups()) {
        std::fprintf(stderr, "refdata: cannot read the space groups of %s/data/binary/%s\n",
                     space_group_root().c_str(), kSpaceGroupFile);
        return 1;
    }
    const SpaceGroup* group = get_space_group(name.c_str());
    if (group == nullptr) {
        std::fprintf(stderr, "Space group %s is not found\n", name.c_str());
        return 1;
    }
    for (const auto& op : group->operators) {
        std::printf("%s,%s,%s\n", row_text(op, 0).c_str(), row_text(op, 1).c_str(), row_text(op, 2).c_str());
    }
    return 0;
}

const RefdataCommandRegistrar kSpaceGroup({"spacegroup", "NAME", run});

}  // namespace
