#pragma once
// The console program from its arguments to its exit status; each system's
// entry point hands its arguments over as bytes (see NativeToPath).

#include <string>
#include <vector>

namespace quill::cli {

// `args` are the arguments after the program's name.
int RunProgram(const std::vector<std::string>& args);

}  // namespace quill::cli
