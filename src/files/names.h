#pragma once
// The names a run derives from a path. Only "/" (the folder separator) and "."
// (the extension separator) mean anything; letter case is kept as it stands.
// Texts longer than 32,767 units raise error 6, like every 16-bit length.

#include "platform/text.h"

namespace quill {

// The units after the last "." of the path, or the path whole when it ends in
// the separator. The walk does not stop at a separator.
Text TriperSuffix(TextView fileName);

// Everything before the last "." of the path, or the path whole when it has
// none or ends in the separator.
Text TriperName(TextView fileName);

// Where a source's page is written: beside it, its extension replaced by
// ".html".
Text PagePathOf(TextView source);

// The last component without its extension (the component before a closing
// separator when the path ends in one).
Text GetName(TextView sPath);

// The last component whole.
Text GetNameWithSuffix(TextView sPath);

// True when a file can be found at the path; never raises.
bool fileExist(TextView fileName);

}  // namespace quill
