#include "validation/FilterLibrary.h"

#include <sys/stat.h>

// Until the record templates can be loaded, a data root counts as ready
// when it holds the text data (the letter templates).
int start_filter_library(const std::string& data_root) {
    struct stat st;
    const std::string ascii = data_root + "/data/ascii";
    return stat(ascii.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

void stop_filter_library() {}

int find_record_template(const char* name) {
    return -1;
}
