// The stand-in for the host system-configuration framework: what the host
// does with an expert plug-in, small enough to drive from a test or a
// command-line tool.
//
// It loads a plug-in library, obtains an expert through the exported factory,
// asks it for its interfaces, hands it a collection for item bags, and reads
// what comes back (texts, names, tags, property bags). The host's side of
// every contract is kept: texts and interfaces the expert returns are owned
// and released here, and interfaces handed in are the host's own objects.
#ifndef QVHOST_HOST_H
#define QVHOST_HOST_H

#include <kzsys/kzsys.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qvhost {

// One reference on a COM-style interface, released with the holder.
template <class I>
class Ref {
  public:
    Ref() noexcept = default;
    // Takes over the reference the caller holds.
    explicit Ref(I* p) noexcept : p_(p) {}
    Ref(const Ref& other) noexcept : p_(other.p_) {
        if (p_ != nullptr) p_->AddRef();
    }
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    Ref& operator=(Ref other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Ref() { reset(); }

    void reset() noexcept {
        if (p_ != nullptr) p_->Release();
        p_ = nullptr;
    }
    // Hands the reference over; the holder becomes null.
    I* detach() noexcept {
        I* const p = p_;
        p_ = nullptr;
        return p;
    }
    // For an out-pointer; drops what the holder had.
    I** out() noexcept {
        reset();
        return &p_;
    }
    I* get() const noexcept { return p_; }
    I* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

  private:
    I* p_ = nullptr;
};

// The interface iid of object with a reference, or a null holder when the
// object does not answer it.
template <class I>
Ref<I> query(IUnknown* object, const IID& iid) {
    void* out = nullptr;
    if (object == nullptr || FAILED(object->QueryInterface(iid, &out))) return Ref<I>();
    return Ref<I>(static_cast<I*>(out));
}

// A text the expert returned: the characters, and the host's copy freed.
// A null text gives the empty string.
std::wstring takeText(wchar_t* text);

// Printable UTF-8 of a wide text (characters without a UTF-8 form as "?").
std::string utf8(const std::wstring& text);
// The wide form of UTF-8 text; throws std::invalid_argument for invalid
// UTF-8.
std::wstring wide(const std::string& text);

// "0x80004005 (E_FAIL)", or the bare hexadecimal form for other codes.
std::string hresultText(HRESULT hr);
// "added", "removed", "changed", or "kind <n>".
std::string notificationKindName(std::uint32_t kind);

// A plug-in library loaded into this process for the life of the object.
class PluginLibrary {
  public:
    typedef HRESULT (*Factory)(void** out);

    // Loads with every symbol resolved at once and kept local to the
    // library. Throws std::runtime_error with the loader's text on failure.
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const noexcept;
    // The expert factory; throws std::runtime_error when the library does
    // not export it.
    Factory factory(const char* name = "createOrvelVudEVIExpert") const;
    const std::string& path() const noexcept { return path_; }

  private:
    std::string path_;
    void* handle_;
};

// A new expert from the factory. Throws std::runtime_error naming the result
// when the factory fails or gives nothing.
Ref<IkzSysExpert2> createExpert(PluginLibrary::Factory factory);

// The host's collection for GetAllItems: keeps a reference on every bag.
class BagCollection final : public IkzSysPropertyBagCollection {
  public:
    // A new collection with one reference for the caller.
    static BagCollection* create();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    // Keeps bag with a reference of its own; E_POINTER for null.
    HRESULT Add(IkzSysPropertyBag4* bag) override;

    // The bags in the order they were added, each with a new reference.
    std::vector<Ref<IkzSysPropertyBag4>> bags() const;

  private:
    BagCollection() = default;
    ~BagCollection();

    std::uint32_t references_ = 1;
    std::vector<IkzSysPropertyBag4*> bags_;
};

// One property of a bag as the host shows it.
struct Property {
    std::uint32_t tag = 0;
    std::int32_t type = 0;  // 1 bool ... 7 time stamp
    std::string value;      // printable form; "<error 0x...>" when unreadable
};

// All properties of a bag, in the order its tag enumeration gives them.
// Throws std::runtime_error when the bag cannot enumerate its tags.
std::vector<Property> readBag(IkzSysPropertyBag* bag);
// The type's name: "bool", "int", "uint", "double", "guid", "string",
// "timestamp", or "type <n>".
std::string propertyTypeName(std::int32_t type);

// Every element left in an enumerator (texts freed on the way).
std::vector<std::wstring> readNames(IkzSysEnumStringList* names);
std::vector<std::uint32_t> readTags(IkzSysEnumPropertyTag* tags);

}  // namespace qvhost

#endif  // QVHOST_HOST_H
