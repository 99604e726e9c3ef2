// Run-time loading of shared libraries and symbol lookup, reporting through
// qverr::Status.
//
// Failures set -52005 ("qvapalerr_invalidParameter") and, when that code was
// taken, add two payload objects:
//   "qvdynlib_debug": {"debug": "failed to qvdynlib_load library", "path": ...}
//                  or {"debug": "failed to get symbol", "qvdynlib_symbol": ...}
//   "internal_error": {"api": "dlerror", "string": the loader's message}
// An error already in the status wins: nothing is tried and nothing added.
// After a failure the loader's error state is cleared, so the next dlerror
// of any caller on this thread returns nothing.
#ifndef QVDYNLIB_DYNLOAD_H
#define QVDYNLIB_DYNLOAD_H

#include <qverr/status.h>

#include <cstddef>

namespace qvdynlib {

// Opens the library at `path` with the loader's open flags (callers pass
// RTLD_NOW | RTLD_GLOBAL). Returns the handle, or null on failure. A null
// path is refused: it would name the main program, not a library.
void* load(const char* path, int flags, qverr::Status& status);

// The address of `symbol` in the library `library`; null when it is missing
// (a symbol whose address is null counts as missing). A null handle is
// refused: the loader would search the whole process instead.
void* getSymbol(void* library, const char* symbol, qverr::Status& status);

// Closes a library handle; returns the loader's result (0 on success). A
// null handle is not passed on: -1.
int close(void* library);

// Writes prefix, name and suffix ("%s%s%s"; null parts count as empty) into
// `buffer` of `size` bytes. When the result does not fit, the buffer is left
// empty and false is returned, so that a cut name can never bind another
// symbol.
bool formatSymbolName(char* buffer, std::size_t size, const char* prefix, const char* name,
                      const char* suffix) noexcept;

}  // namespace qvdynlib

#endif
