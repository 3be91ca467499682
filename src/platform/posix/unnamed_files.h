#pragma once
// How a replacement is made on POSIX systems: without a name (O_TMPFILE)
// where the file system can, so that nobody sees it and a killed process
// leaves nothing behind; else under a hidden temporary name beside the path.

namespace quill {

// On unless said otherwise. The tests turn it off to try the hidden names
// that file systems without unnamed files get.
void MakeUnnamedReplacements(bool on);

}  // namespace quill
