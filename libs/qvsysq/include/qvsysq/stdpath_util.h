// Standard installation directories.
//
// Nineteen directories are known by name, each with a built-in default for
// Linux x86-64. The table is built once per process, when the library is
// loaded (or on the first lookup, whichever comes first): every directory
// starts at its default, then the relocation library "libqvrelocations.so.0",
// when it can be loaded and exports `get_relocated_dir`, is asked for each
// name in table order. Nothing is read from the environment.
//
// Relocation answers: above 0, the buffer holds the new directory; 0, the
// default stays; below 0, relocation ends there and every later getter and
// relocatePath throws -52006 for the rest of the process (the names after
// the failing one keep their defaults). A missing library or symbol is not
// an error.
//
// Getters and relocatePath throw qverr::Exception for a failed lookup, but
// never while another exception is propagating: they then return what they
// have (empty on failure).
#ifndef QVSYSQ_STDPATH_UTIL_H
#define QVSYSQ_STDPATH_UTIL_H

#include <qvcmn/string.h>
#include <qverr/status.h>
#include <qvhtl/BasicString.h>

#include <string>
#include <vector>

namespace qvsysq {

// The relocation library and its one function:
//     int get_relocated_dir(const char* name, char* buffer, int bufferSize);
constexpr char kRelocationLibrary[] = "libqvrelocations.so.0";
constexpr char kRelocationFunction[] = "get_relocated_dir";
constexpr int kRelocationBufferSize = 255;

// The share-directory pointer file and the share directory used when it
// cannot be read.
constexpr char kSharePointerFile[] = "/etc/tavrix/share/share.dir";
constexpr char kDefaultShareDir[] = "/usr/local/tavrix/share";

// One getter per standard directory, in table order (name: default).
std::string getPrefixDir();          // "prefixdir": /usr
std::string getExecPrefixDir();      // "execprefixdir": /usr
std::string getBinDir();             // "bindir": /usr/bin
std::string getSbinDir();            // "sbindir": /usr/sbin
std::string getLibDir();             // "libdir": /usr/lib
std::string getLib32Dir();           // "lib32dir": /usr/lib
std::string getLib64Dir();           // "lib64dir": /usr/lib64
std::string getNativeLibDir();       // "nativelibdir": /usr/lib64
std::string getMultiarchLibDir();    // "multiarchlibdir": /usr/lib/x86_64-linux-gnu
std::string getLibexecDir();         // "libexecdir": /usr/libexec
std::string getSharedStateDir();     // "sharedstatedir": /var/lib
std::string getDataRootDir();        // "datarootdir": /usr/share
std::string getDataDir();            // "datadir": /usr/share
std::string getSysconfDir();         // "sysconfdir": /etc
std::string getLocalStateDir();      // "localstatedir": /var
std::string getRunStateDir();        // "runstatedir": /var/run
std::string getIncludeDir();         // "includedir": /usr/include
std::string getDocDir();             // "docdir": /usr/share/doc
std::string getInitdDir();           // "initddir": /etc/init.d

// The path with its longest built-in-default prefix replaced by that
// directory's current directory; between defaults of equal length the
// earlier row wins. The prefix is compared byte for byte with no directory
// boundary: "/usr/libfoo" becomes libdir's directory followed by "foo".
// A path no default prefixes (an empty or relative one) comes back as it is.
std::string relocatePath(const std::string& path);

// relocatePath for wide text: narrowed to US-ASCII (other characters become
// "?"), relocated, and widened from the locale's code set.
qv::cmn::WideString relocatePathWide(const qv::cmn::WideString& path);

// The getter's result widened from the locale's code set.
qv::cmn::WideString toWidePath(std::string (*getter)());
qv::cmn::WideString getMultiarchLibDirWide();

// The getters as virtual operations, in table order.
class SysqWrapper_Linux {
public:
    SysqWrapper_Linux() = default;
    virtual ~SysqWrapper_Linux();

    virtual std::string prefixdir();
    virtual std::string execprefixdir();
    virtual std::string bindir();
    virtual std::string sbindir();
    virtual std::string libdir();
    virtual std::string lib32dir();
    virtual std::string lib64dir();
    virtual std::string nativelibdir();
    virtual std::string multiarchlibdir();
    virtual std::string libexecdir();
    virtual std::string sharedstatedir();
    virtual std::string datarootdir();
    virtual std::string datadir();
    virtual std::string sysconfdir();
    virtual std::string localstatedir();
    virtual std::string runstatedir();
    virtual std::string includedir();
    virtual std::string docdir();
    virtual std::string initddir();
};

// The share directory named by kSharePointerFile; see readShareDir.
void getShareDir(qvhtl::BasicString& out, qverr::Status& status);

// The share directory named by the pointer file at `pointerFile`. A file
// that cannot be read gives kDefaultShareDir and no error. Otherwise the
// whole content is taken and trimmed: trailing white space, NULs and '/'
// first, then leading white space; the result never ends in '/', and an
// empty (or all-blank) file gives the empty text. Nothing happens when
// `status` already holds an error.
void readShareDir(const char* pointerFile, qvhtl::BasicString& out, qverr::Status& status);

// The whole file followed by one NUL byte (size + 1 bytes). Failures:
// -52006 when the file cannot be opened, -52008 when its size cannot be
// determined or it reads short, -52000 when the buffer cannot be had; each
// with "internal_error" and "qvsysq_debug" payload objects. Nothing happens
// when `status` already holds an error.
void readWholeFile(const char* path, std::vector<char>& buffer, qverr::Status& status);

}  // namespace qvsysq

#endif
