// quillmere-cli on POSIX systems: the arguments are bytes already.

#include <string>
#include <vector>

#include "cli/program.h"

int main(int argc, char** argv) { return quill::cli::RunProgram(std::vector<std::string>(argv + 1, argv + argc)); }
