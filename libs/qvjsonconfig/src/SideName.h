// What the lock's save (LockableFile.cpp) and the side file's name
// (SideName.cpp) share: the record of the step of writing a side file that
// failed.
#ifndef QVJSONCONFIG_SRC_SIDENAME_H
#define QVJSONCONFIG_SRC_SIDENAME_H

#include <qvjsonconfig/afaWrappers/LockableFile.h>

#include <string>

// The step of writing a side file that failed, and the name it concerned.
struct LockableFile::Failure {
    const char* step = "";
    std::string name;

    int failed(const char* what, const std::string& concerned, int error) {
        step = what;
        name = concerned;
        return error;
    }
};

#endif
