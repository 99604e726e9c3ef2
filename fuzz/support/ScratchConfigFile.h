// The locked configuration file of a fuzz target: in the target's scratch
// directory, opened once and held for the life of the process, as the
// expert holds its configuration files.
#ifndef FUZZ_SUPPORT_SCRATCHCONFIGFILE_H
#define FUZZ_SUPPORT_SCRATCHCONFIGFILE_H

#include <qvjsonconfig/afaWrappers/LockableFile.h>
#include <support/FuzzScratch.h>

#include <cstdlib>
#include <string>

namespace fuzzsupport {

struct ScratchConfigFile {
    std::string path;
    LockableFile* file = nullptr;
};

// Creates the file `fileName` in the scratch directory of `target`; it is
// closed at exit before the directory goes.
inline ScratchConfigFile& scratchConfigFile(const char* target, const char* fileName) {
    static ScratchConfigFile scratch;
    if (scratch.file != nullptr) return scratch;
    scratch.path = scratchDirectory(target) + "/" + fileName;
    scratch.file = new LockableFile(scratch.path.c_str(), true);
    std::atexit([] {
        delete scratch.file;
        scratch.file = nullptr;
    });
    return scratch;
}

}  // namespace fuzzsupport

#endif
