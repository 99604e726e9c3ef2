// The COM object runtime shared by every object that crosses the host
// boundary: one process-wide mutex for all reference counts, a constant
// interface map driving QueryInterface, and the wrapper CQVComObject<T> that
// completes a class T with the IUnknown operations.
//
// A COM class T derives from the interfaces it implements and, virtually,
// from CQVComObjectRootEx<CQVComMultiThreadModelNoCS>, so that an object has
// exactly one count however many interfaces it implements. T declares its
// interface map with QV_BEGIN_COM_MAP / QV_COM_INTERFACE_ENTRY_IID /
// QV_END_COM_MAP; the first entry also answers IUnknown. Objects are created
// as CQVComObject<T> and destroyed by their last Release.
//
// Contract violations stop the process (abort): a malformed interface map,
// AddRef on a count that cannot grow any more, Release of an object without
// references, and the global mutex found held right after it was acquired.
#ifndef VUDEVICPP_COMOBJECT_H
#define VUDEVICPP_COMOBJECT_H

#include <kzsys/kzsys.h>

#include <cstdint>
#include <new>

// The mutex under which every reference count of the process changes. It is
// not recursive and is held only for one increment or decrement.
class CQVMutex {
  public:
    CQVMutex();
    virtual ~CQVMutex();
    CQVMutex(const CQVMutex&) = delete;
    CQVMutex& operator=(const CQVMutex&) = delete;

    void lock();
    void unlock();

  private:
    struct Block;
    Block* block_;
};

// Threading model of every COM object here: counts are plain integers changed
// under the one global CQVMutex.
class CQVComMultiThreadModelNoCS {
  public:
    // Both return the new count. Increment stops the process when the count is
    // already at its maximum, Decrement when it is not positive.
    static std::int32_t Increment(std::int32_t* count);
    static std::int32_t Decrement(std::int32_t* count);
};

// One entry of an interface map.
struct QVIntMapEntry {
    const IID* piid;      // identifier answered by the entry, or null
    std::int64_t dw;      // simple entry: offset of the interface's table pointer; function entry: argument
    std::uintptr_t kind;  // 0 end of map, 1 simple entry, else the address of a QVIntMapFunc
};

// Function entry: called as (object, requested identifier, out, argument).
typedef HRESULT (*QVIntMapFunc)(void* object, const IID& iid, void** out, std::int64_t argument);

constexpr std::uintptr_t QV_INTMAP_END = 0;
constexpr std::uintptr_t QV_INTMAP_SIMPLE = 1;

// Byte offset of the Base subobject inside a Derived object (Base must be a
// non-virtual base).
template <class Base, class Derived>
std::int64_t qvOffsetOfClass() {
    // Any suitably aligned non-null address works: a non-virtual upcast only
    // adds a constant.
    constexpr std::uintptr_t kProbe = 0x10000;
    return static_cast<std::int64_t>(
        reinterpret_cast<std::uintptr_t>(static_cast<Base*>(reinterpret_cast<Derived*>(kProbe))) - kProbe);
}

class CQVComObjectRootBase {
  public:
    // QueryInterface over a map (see the algorithm in comobject.cpp). A null
    // out-pointer gives E_POINTER; a null object or a map that does not start
    // with a simple entry stops the process.
    static HRESULT InternalQueryInterface(void* object, const QVIntMapEntry* entries, const IID& iid,
                                          void** out);

    // True for the published IUnknown identifier, also in the form with the
    // first two bytes of its last eight swapped.
    static bool IsIUnknown(const IID& iid);
};

template <class ThreadModel>
class CQVComObjectRootEx : public CQVComObjectRootBase {
  public:
    CQVComObjectRootEx() = default;
    CQVComObjectRootEx(const CQVComObjectRootEx&) = delete;
    CQVComObjectRootEx& operator=(const CQVComObjectRootEx&) = delete;

    std::int32_t InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    std::int32_t InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }

  protected:
    ~CQVComObjectRootEx() = default;

    // The object's one reference count; 0 until the creator adds the first
    // reference.
    std::int32_t m_dwRef = 0;
};

// Interface map declaration, inside the class body of a COM class:
//
//   QV_BEGIN_COM_MAP(CMyClass)
//       QV_COM_INTERFACE_ENTRY_IID(IID_IMyInterface, IMyInterface)
//   QV_END_COM_MAP()
//
// Offsets are taken relative to the class that declares the map.
// clang-format off
#define QV_BEGIN_COM_MAP(cls)                                                                  \
  public:                                                                                      \
    typedef cls _QVComMapClass;                                                                \
    HRESULT _InternalQueryInterface(const IID& iid, void** out) {                              \
        return CQVComObjectRootBase::InternalQueryInterface(static_cast<void*>(this),          \
                                                            _GetEntries(), iid, out);          \
    }                                                                                          \
    IUnknown* GetUnknown() {                                                                   \
        return reinterpret_cast<IUnknown*>(reinterpret_cast<char*>(this) + _GetEntries()[0].dw); \
    }                                                                                          \
    static const QVIntMapEntry* _GetEntries() {                                                \
        static const QVIntMapEntry entries[] = {

// An entry answering iid with the table of the (non-virtual) base `via`.
#define QV_COM_INTERFACE_ENTRY_IID(iid, via)                                                   \
            {&(iid), qvOffsetOfClass<via, _QVComMapClass>(), QV_INTMAP_SIMPLE},

#define QV_END_COM_MAP()                                                                       \
            {nullptr, 0, QV_INTMAP_END}};                                                      \
        return entries;                                                                        \
    }
// clang-format on

// Makes a COM class T creatable and completes it with the IUnknown operations
// of all its interface tables.
template <class T>
class CQVComObject : public T {
  public:
    template <class... Args>
    explicit CQVComObject(Args&&... args) : T(static_cast<Args&&>(args)...) {}

    // Destruction runs with the count at 1, so that a reference taken and
    // dropped while T is torn down cannot start a second destruction.
    virtual ~CQVComObject() { this->m_dwRef = 1; }

    HRESULT QueryInterface(const IID& iid, void** out) override {
        return this->_InternalQueryInterface(iid, out);
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(this->InternalAddRef()); }
    std::uint32_t Release() override {
        const std::int32_t count = this->InternalRelease();
        if (count == 0) delete this;
        return static_cast<std::uint32_t>(count);
    }

    // A new object with count 0 (the caller adds the first reference).
    // E_OUTOFMEMORY and a null *out when allocation or construction fails.
    static HRESULT CreateInstance(CQVComObject** out) {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        try {
            *out = new CQVComObject();
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // A new object holding one reference. A failed allocation or construction
    // throws the integer E_OUTOFMEMORY.
    static CQVComObject* CreateInstance() {
        CQVComObject* object = nullptr;
        try {
            object = new CQVComObject();
        } catch (...) {
            throw static_cast<int>(E_OUTOFMEMORY);
        }
        object->InternalAddRef();
        return object;
    }
};

#endif  // VUDEVICPP_COMOBJECT_H
