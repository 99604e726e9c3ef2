// The one open file behind a device configuration.
//
// A LockableFile opens its file once (creating it when asked) and keeps it
// open for its whole life. `lock` gives exclusive access both between the
// threads of this process (a recursive mutex) and between processes (an
// advisory whole-file lock); `read` loads the whole file and `write`
// rewrites it in place. The text is not interpreted here.
//
// The lock nests: a thread that holds it may lock again, and the whole-file
// lock is released only by the unlock that matches the outermost lock, so a
// transaction that opens an inner one keeps other processes out until it
// ends. `read` and `write` do not lock; callers hold the lock around them.
//
// Failures are thrown as qverr::Exception:
//   -52006  the file cannot be opened or created ("Failed to open file")
//   -52012  a read, write, flush, truncation or fsync failed
//   -52008  the whole-file lock cannot be taken
//   -52003  the mutex cannot be created
#ifndef QVJSONCONFIG_AFAWRAPPERS_LOCKABLEFILE_H
#define QVJSONCONFIG_AFAWRAPPERS_LOCKABLEFILE_H

#include <qvafa/FileLock.h>
#include <qvapal/synchronization.h>

#include <cstdio>
#include <string>

class LockableFile {
  public:
    // Opens `path` (NUL-terminated UTF-8) for reading and writing without
    // truncating it. With `create`, a missing file is first created with
    // permission bits 0666 whatever the umask (up to six attempts, 10 ms
    // apart).
    LockableFile(const char* path, bool create);
    // Closes the file, which also drops a whole-file lock still held.
    ~LockableFile();

    LockableFile(const LockableFile&) = delete;
    LockableFile& operator=(const LockableFile&) = delete;

    // Takes the mutex, then (for the outermost lock only) the exclusive
    // whole-file lock, waiting as long as another process holds it. On a
    // failure nothing stays locked.
    void lock();
    // Releases one level; the outermost unlock releases the whole-file lock,
    // then the mutex. Only the thread that holds the lock may call it.
    void unlock();

    // Replaces `text` with the whole content of the file.
    void read(std::string& text);

    // Replaces the whole content of the file with the bytes of [begin, end)
    // and makes it durable (fsync). The write is checked step by step and
    // never reported as successful when any step failed. A file that has to
    // grow gets its room reserved first, so that running out of space or
    // hitting the file-size limit leaves the old content untouched.
    void write(const char* begin, const char* end);

  private:
    static std::FILE* openFile(const char* path, bool create);
    static std::FILE* openCreating(const char* path, unsigned retries);
    static void createFile(const char* path);

    int descriptor() const;
    void discardBufferedOutput();

    std::FILE* stream_;
    nQVAPAL000::tMutex mutex_;
    qvafa::FileLock fileLock_;
    // Nesting depth of `lock`; guarded by `mutex_`.
    unsigned lockDepth_;
};

#endif
