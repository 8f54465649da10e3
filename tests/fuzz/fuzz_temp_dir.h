// A private folder for one fuzzing process, made on first use under TMPDIR.
// libFuzzer may end without running exit handlers, so scripts/fuzz.sh gives
// each run a TMPDIR of its own and removes it afterwards.
#pragma once

#include <string>

// UTF-8 path of `name` inside the folder.
std::string fuzz_temp_path(const char* name);

// The whole file, and whether it exists.
bool fuzz_read_file(const std::string& path, std::string* out);
void fuzz_write_file(const std::string& path, const void* bytes, std::size_t size);
