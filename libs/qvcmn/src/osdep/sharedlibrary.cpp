/*
 * Loads a shared library with dlopen and looks up its symbols with dlsym, first turning a bare
 * library name into the lib<name>.so form. A failed load leaves the handle null without throwing,
 * and the failure only shows when getSymbol is called without optional.
 */
#include <qvcmn/osdep/sharedlibrary.h>

#include <dlfcn.h>

#include <qvcmn/osdep/oserror.h>
#include <qvcmn/osdep/path.h>

namespace qv::cmn::osdep {

namespace {

constexpr char kSharedLibrary[] = "SharedLibrary";

[[noreturn]] void throwLoaderError(int line)
{
    const char* text = dlerror();
    throw PosixError(line, kSharedLibrary, NarrowString(text != nullptr ? text : ""), 0);
}

}  // namespace

WideString platformLibraryName(const WideString& name)
{
    // An empty file part, or one holding any dot, keeps the name as given: "foo" becomes
    // "libfoo.so", "/opt/foo" becomes "/opt/libfoo.so", and "foo.so" stays.
    if (name.empty()) return name;
    const WideString file = fileNameOf(name);
    if (file.empty()) return name;
    for (const wchar_t c : file)
        if (c == L'.') return name;
    WideString decorated(L"lib");
    decorated.append(file.c_str(), file.size());
    decorated.append(L".so");
    if (file.size() == name.size()) return decorated;
    return joinPath(directoryOf(name), decorated);
}

SharedLibrary::SharedLibrary(const WideString& name, bool unloadOnDestroy, bool flag)
    : path_(platformLibraryName(name)), unloadOnDestroy_(unloadOnDestroy), flag_(flag)
{
    (void)flag_;
    load();
}

SharedLibrary::~SharedLibrary()
{
    if (unloadOnDestroy_ && handle_ != nullptr) dlclose(handle_);
}

void SharedLibrary::load()
{
    if (path_.empty()) return;
    const NarrowString narrow(path_);
    // RTLD_NOW resolves every symbol at load time, and RTLD_GLOBAL makes the library's symbols
    // visible to libraries loaded later.
    handle_ = dlopen(narrow.c_str(), RTLD_NOW | RTLD_GLOBAL);
}

void SharedLibrary::unload()
{
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::getSymbol(const WideString& name, bool optional) const
{
    const NarrowString narrow(name);
    return getSymbol(narrow.c_str(), optional);
}

void* SharedLibrary::getSymbol(const char* name, bool optional) const
{
    if (handle_ == nullptr) {
        if (optional) return nullptr;
        throwLoaderError(__LINE__);
    }
    dlerror();  // clear an earlier text
    void* address = dlsym(handle_, name);
    if (address != nullptr || optional) return address;
    throwLoaderError(__LINE__);
}

}  // namespace qv::cmn::osdep
