#pragma once
// The numbers of the program's resources, shared by quillmere.rc and the code.

#define QUILL_IDI_ICON 1
#define QUILL_IDB_LOGO 101
