// File operations of the platform that the library calls directly. Paths are GBK, with "\\" or "/"
// as separators.
#pragma once

#include "win32/wintypes.h"

// Copies the file lpExistingFileName to lpNewFileName byte for byte, replacing it unless
// bFailIfExists is nonzero. The copy is written to a new file beside the target and renamed over it:
// whatever stood at the target's name (a symbolic or hard link included) is replaced, never written
// through, and a failed copy leaves it as it was. FALSE with GetLastError() ERROR_FILE_NOT_FOUND (2)
// when the source is missing, ERROR_FILE_EXISTS (80) when anything (a link too) is at the target's name
// and bFailIfExists is set, and ERROR_ACCESS_DENIED (5) when the target cannot be written (its folder
// refuses, or it is a read-only file).
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists);
#define CopyFile CopyFileA
