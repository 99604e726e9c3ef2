// Finding, loading and initialising another expert of the host.
//
// The host lists its experts in registry files, one INI file per expert:
//     <multiarchlibdir>/qvvudevi/conf.d/experts/<name>.ini
// whose first section names the expert's library ("Path", a path written
// against the standard directories' built-in defaults, relocated like them)
// and, optionally, the factory function that library exports
// ("ExpertFactory", default "createVudEviExpert"). The factory has the shape
//     HRESULT factory(void** out)
// and stores an IkzSysExpert interface with one reference in *out.
//
// A loaded library stays loaded for the rest of the process, whatever
// happens to the expert made from it. Everything here runs on the caller's
// thread and takes no lock.
#ifndef VUDEVIACCESSOR_EXPERTLOADER_H
#define VUDEVIACCESSOR_EXPERTLOADER_H

#include <kzsys/kzsys.h>
#include <qvcmn/memory.h>
#include <qvcmn/string.h>
#include <vudeviaccessor/cqvcomptr.h>

namespace VudEVIAccessor {

// Where the registry files live, below the "multiarchlibdir" directory.
constexpr wchar_t kExpertRegistryDir[] = L"/qvvudevi/conf.d/experts/";
constexpr wchar_t kExpertRegistryExtension[] = L".ini";
// Registry keys, looked up in the file's first section.
constexpr char kRegistryKeyPath[] = "Path";
constexpr char kRegistryKeyFactory[] = "ExpertFactory";
constexpr wchar_t kDefaultExpertFactory[] = L"createVudEviExpert";

// The exported factory of an expert library.
extern "C" typedef HRESULT (*ExpertFactoryFunction)(void** out);

// The owner of a loaded and initialised expert. unload (and the destructor)
// calls the expert's Uninitialize, then releases it.
class ExpertPtr : private qv::cmn::Noncopyable {
  public:
    ExpertPtr() noexcept = default;
    ~ExpertPtr() { unload(); }

    // Uninitialize and Release on a held expert; the holder is empty after.
    void unload() noexcept;

    // Takes the expert by CQVComPtr assignment (see cqvcomptr.h): another
    // interface of the expert already held changes nothing; anything else,
    // an empty holder included, releases the held expert WITHOUT calling its
    // Uninitialize and holds a new reference on the given one.
    ExpertPtr& operator=(const CQVComPtr<IkzSysExpert>& expert) noexcept {
        expert_ = expert;
        return *this;
    }

    IkzSysExpert* get() const noexcept { return expert_.get(); }
    IkzSysExpert* operator->() const noexcept { return expert_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(expert_); }
    // For taking a second reference (a query interface of one's own).
    const CQVComPtr<IkzSysExpert>& pointer() const noexcept { return expert_; }

  private:
    CQVComPtr<IkzSysExpert> expert_;
};

// Finds the registry file of the expert called name (narrow text in the
// locale's code set) and loads the expert it names.
//   - No registry file: S_OK, out unchanged.
//   - Otherwise the result of readExpertIni. When it is not negative, out
//     takes the new expert by its assignment rule: after S_FALSE (an
//     unreadable file) out is empty.
// Exceptions of the loader (a library or factory that cannot be found) and
// of the standard directories pass to the caller. Glob characters in the
// name or the directory are matched literally.
HRESULT loadExpert(ExpertPtr& out, const char* name);

// Reads one registry file (path in the locale's code set) and loads the
// expert it names into out:
//   - The document cannot be created: E_OUTOFMEMORY.
//   - The file cannot be read: S_FALSE, out untouched.
//   - No section, or no "Path" in the first one: E_OUTOFMEMORY.
//   - Otherwise the result of loadExpertLibrary with the relocated "Path"
//     and the "ExpertFactory" value. The INI reader drops keys without a
//     value: "Path=" counts as no "Path", "ExpertFactory=" as no factory.
HRESULT readExpertIni(const char* path, CQVComPtr<IkzSysExpert>& out);

// Loads the library (a bare name is decorated to "lib" + name + ".so"),
// calls its factory and initialises the new expert.
//   - An empty path or factory name: E_FAIL.
//   - A library that does not load or lacks the factory:
//     qv::cmn::osdep::PosixError with the loader's text is thrown.
//   - A failing factory or Initialize: their HRESULT, out empty (the new
//     expert is released without Uninitialize).
//   - A factory that succeeds without an expert: E_POINTER, out empty.
//   - Success: Initialize's result, out holding the expert.
HRESULT loadExpertLibrary(const qv::cmn::WideString& libraryPath, const qv::cmn::WideString& factoryName,
                          CQVComPtr<IkzSysExpert>& out);

}  // namespace VudEVIAccessor

#endif  // VUDEVIACCESSOR_EXPERTLOADER_H
