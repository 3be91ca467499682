#pragma once
// Large buffers: a text of a hundred megabytes and its page otherwise cost
// tens of thousands of page faults, one for every 4 KiB first written.

#include <cstddef>

namespace quill {

// Asks the system to back the whole 2 MiB pages inside [data, data + bytes)
// with huge pages where it can; only what is written is ever taken. Nothing
// happens for a small buffer, or where the system offers no huge pages.
void AdviseHugePages(void* data, size_t bytes);

}  // namespace quill
