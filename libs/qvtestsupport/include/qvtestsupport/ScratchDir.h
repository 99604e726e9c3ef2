// A fresh directory for one test's files, removed with everything in it
// when the object goes.
#ifndef QVTESTSUPPORT_SCRATCHDIR_H
#define QVTESTSUPPORT_SCRATCHDIR_H

#include <string>

namespace qvtestsupport {

class ScratchDir {
  public:
    // Made below $TMPDIR (or /tmp when it is unset or empty) as
    // "<prefix>-XXXXXX"; throws std::runtime_error naming the pattern and
    // the system's reason when it cannot be made.
    explicit ScratchDir(const std::string& prefix = "qvtest");
    // Removes the tree, read-only folders included; what cannot be removed
    // is named on standard error (a destructor cannot fail the test).
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // `name` below the directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Removes `path` with everything below it, first making every folder in it
// writable and searchable so that read-only folders do not stop the
// removal. Returns an empty string on success (a missing path included),
// otherwise the first path that could not be removed and why.
std::string removeTree(const std::string& path);

}  // namespace qvtestsupport

#endif
