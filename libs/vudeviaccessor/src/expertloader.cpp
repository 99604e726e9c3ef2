#include <vudeviaccessor/expertloader.h>

#include <qvcmn/osdep/path.h>
#include <qvcmn/osdep/sharedlibrary.h>
#include <qvini/ini.h>
#include <qvsysq/stdpath_util.h>

#include <memory>

namespace VudEVIAccessor {
namespace {

struct IniDocumentDeleter {
    void operator()(ini_document* document) const noexcept { ini_destroy(document); }
};

// The text with the glob characters escaped, so that the file search matches
// it literally: a name or directory holding "*", "?" or "[" must not select
// some other expert's registry file.
qv::cmn::WideString literalGlob(const qv::cmn::WideString& text) {
    qv::cmn::WideString escaped;
    for (const wchar_t* p = text.begin(); p != text.end(); ++p) {
        if (*p == L'*' || *p == L'?' || *p == L'[' || *p == L'\\') escaped.append(1, L'\\');
        escaped.append(1, *p);
    }
    return escaped;
}

}  // namespace

void ExpertPtr::unload() noexcept {
    IkzSysExpert* const expert = expert_.Detach();
    if (expert == nullptr) return;
    (void)expert->Uninitialize();
    expert->Release();
}

HRESULT loadExpert(ExpertPtr& out, const char* name) {
    qv::cmn::WideString pattern = literalGlob(qvsysq::getMultiarchLibDirWide());
    pattern.append(kExpertRegistryDir);
    pattern.append(literalGlob(qv::cmn::WideString(name)).c_str());
    pattern.append(kExpertRegistryExtension);

    const qv::cmn::Vector<qv::cmn::WideString> files =
        qv::cmn::osdep::FindFiles(qv::cmn::osdep::FindFilesAllocator(), pattern);
    if (files.empty()) return S_OK;

    const qv::cmn::NarrowString path(files[0]);
    CQVComPtr<IkzSysExpert> fresh;
    const HRESULT hr = readExpertIni(path.c_str(), fresh);
    if (SUCCEEDED(hr)) out = fresh;
    return hr;
}

HRESULT readExpertIni(const char* path, CQVComPtr<IkzSysExpert>& out) {
    const std::unique_ptr<ini_document, IniDocumentDeleter> document(ini_create(0));
    if (!document) return E_OUTOFMEMORY;
    if (ini_load(document.get(), path) != INI_OK) return S_FALSE;

    const char* section = nullptr;
    if (ini_getSectionName(document.get(), 1, &section) != 1) return E_OUTOFMEMORY;
    const char* library = nullptr;
    if (ini_getString(document.get(), section, kRegistryKeyPath, &library) != 1) return E_OUTOFMEMORY;

    const qv::cmn::WideString libraryPath = qvsysq::relocatePathWide(qv::cmn::WideString(library));
    qv::cmn::WideString factoryName(kDefaultExpertFactory);
    const char* factory = nullptr;
    if (ini_getString(document.get(), section, kRegistryKeyFactory, &factory) == 1)
        factoryName = qv::cmn::WideString(factory);
    return loadExpertLibrary(libraryPath, factoryName, out);
}

HRESULT loadExpertLibrary(const qv::cmn::WideString& libraryPath, const qv::cmn::WideString& factoryName,
                          CQVComPtr<IkzSysExpert>& out) {
    if (libraryPath.empty() || factoryName.empty()) return E_FAIL;

    // Kept loaded for the rest of the process: the expert's code must stay
    // mapped however long anyone holds a reference to it.
    const qv::cmn::osdep::SharedLibrary library(libraryPath, false, false);
    const ExpertFactoryFunction factory =
        reinterpret_cast<ExpertFactoryFunction>(library.getSymbol(factoryName, false));

    void* created = nullptr;
    HRESULT hr = factory(&created);
    out.Attach(static_cast<IkzSysExpert*>(created));
    if (SUCCEEDED(hr) && !out) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = out->Initialize();
    // A half-made expert was never initialised: released, not uninitialised.
    if (FAILED(hr)) out.Release();
    return hr;
}

}  // namespace VudEVIAccessor
