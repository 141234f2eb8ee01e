/*
 * Joins data_root, a default until init_filter_library sets it, with the binary or ascii data
 * folder.
 */
#include "refdata/DataRoot.h"

std::string data_root = "/zebapps";

std::string binary_data_path(const char* name) {
    return data_root + "/data/binary/" + (name != nullptr ? name : "");
}

std::string ascii_data_path(const char* name) {
    return data_root + "/data/ascii/" + (name != nullptr ? name : "");
}
