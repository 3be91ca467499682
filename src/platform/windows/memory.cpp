#include "platform/memory.h"

namespace quill {

// Windows gives large pages only to programs holding a privilege that users
// do not have; ordinary pages serve.
void AdviseHugePages(void*, size_t) {}

}  // namespace quill
