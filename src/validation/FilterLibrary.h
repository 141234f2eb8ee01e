// The reference data a run loads before its first input, as `main` and the
// letter see it.
//
// Stand-in until the reference-data library lands: these three then
// forward to init_filter_library, free_filter_library and get_token_index.
#pragma once

#include <string>

// 1 when the reference data under `data_root` is ready, 0 when not.
int start_filter_library(const std::string& data_root);
void stop_filter_library();
// The record template of that name, -1 when there is none.
int find_record_template(const char* name);
