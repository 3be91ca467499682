// The baseline of the end-to-end second runs (scripts/bench-run.sh): the
// console program as it was before a page that would come out the same was
// left as it is. Every page written over an existing one replaces it.
//
//   replace_always [quillmere-cli's options] FOLDER

#include <string>
#include <vector>

#include "cli/program.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  quill::CompareWithFormerFiles(false);
  return quill::cli::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
