// Run-time loading of shared libraries.
#pragma once

#include <qvcmn/memory.h>
#include <qvcmn/string.h>

namespace qv::cmn::osdep {

// "lib" + name + ".so" for a file name without ".", kept in its directory:
// "foo" -> "libfoo.so", "/opt/lib/foo" -> "/opt/lib/libfoo.so"; a name that
// is empty, ends with "/" or has a "." in its file name is unchanged.
WideString platformLibraryName(const WideString& name);

class SharedLibrary : private Noncopyable {
public:
    // Loads platformLibraryName(name) (RTLD_NOW | RTLD_GLOBAL). A failure is
    // reported only by getSymbol. unloadOnDestroy clear keeps the library
    // loaded for the rest of the process; flag is kept and not used.
    SharedLibrary(const WideString& name, bool unloadOnDestroy, bool flag);
    virtual ~SharedLibrary();

    virtual void unload();
    virtual void load();

    // The symbol's address. Not loaded or not found: null when optional,
    // else PosixError with the loader's text and error number 0.
    void* getSymbol(const WideString& name, bool optional) const;
    void* getSymbol(const char* name, bool optional) const;

    bool isLoaded() const noexcept { return handle_ != nullptr; }
    const WideString& path() const noexcept { return path_; }

private:
    WideString path_;
    void* handle_ = nullptr;
    bool unloadOnDestroy_;
    bool flag_;
};

}  // namespace qv::cmn::osdep
