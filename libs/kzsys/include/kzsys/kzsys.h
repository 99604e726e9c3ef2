// The host framework's COM-style interfaces, as a plug-in sees them.
//
// An interface is a table of virtual operations; the slot numbers in the
// comments are the positions in that table (0 to 2 are QueryInterface,
// AddRef and Release of IUnknown). A newer version of an interface derives
// from the older one and appends its operations, so the older interface's
// slots keep their positions and one table serves both versions.
//
// Conventions of every operation:
// - Apart from AddRef and Release, every operation returns an HRESULT.
// - Texts are NUL-terminated 32-bit wchar_t strings. A text returned through
//   an out-pointer is a length-prefixed string (an unsigned 32-bit character
//   count stored just before the first character) that the receiver owns and
//   frees; a null pointer is a valid text of length 0.
// - An interface returned through an out-pointer carries one reference for
//   the receiver.
// - Interfaces have no public destructor: objects are destroyed by their last
//   Release, never by delete through an interface pointer.
//
// The interface identifiers are fixed here once; host and plug-ins must use
// the same values.
#ifndef KZSYS_KZSYS_H
#define KZSYS_KZSYS_H

#include <kzsys/kzsystypes.h>

#include <cstdint>

// Interface identifiers. IID_IUnknown is the published identifier of the
// base interface.
inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IkzSysExpertInfo = {
    0x9A4523BC, 0xC9FA, 0x4905, {0xA6, 0xCE, 0x11, 0xDD, 0xE0, 0x47, 0xC2, 0x7C}};
inline constexpr IID IID_IkzSysExpert = {
    0xA3C11E8D, 0x5950, 0x4127, {0x84, 0xF7, 0xB9, 0x0D, 0x5C, 0x89, 0x90, 0x4F}};
inline constexpr IID IID_IkzSysExpert2 = {
    0x833865EB, 0xBAB2, 0x422C, {0x96, 0x12, 0xB6, 0xDE, 0x1C, 0xC6, 0x4A, 0x48}};
inline constexpr IID IID_IkzSysExpertPlugPlay = {
    0xD815D58E, 0xDDAF, 0x4C26, {0xB7, 0xF9, 0x14, 0x21, 0x55, 0xC5, 0xE5, 0x8D}};
inline constexpr IID IID_IkzSysExpertDiagnostic = {
    0xC881E3CC, 0x1CF6, 0x463B, {0x80, 0x0D, 0x99, 0xC1, 0x5C, 0x9D, 0x9B, 0xED}};
inline constexpr IID IID_IkzSysExpertDiagnostic2 = {
    0xA64D030B, 0xAEDB, 0x422C, {0xA8, 0x43, 0xE5, 0x81, 0xC3, 0x5A, 0x16, 0x89}};
inline constexpr IID IID_IkzSysExpertCreateDelete = {
    0x5EE72B27, 0xCB68, 0x4F2F, {0x80, 0xC6, 0x91, 0x0E, 0xF0, 0xF8, 0x10, 0x99}};
inline constexpr IID IID_IkzSysExpertFirmware = {
    0xF3A8AEDB, 0x6727, 0x4BFE, {0x83, 0x2B, 0xF2, 0xFF, 0xF5, 0xA0, 0x98, 0x04}};
inline constexpr IID IID_IkzSysExpertFirmware2 = {
    0xF099C52E, 0x4495, 0x4EF1, {0xA4, 0xEF, 0x7F, 0xC7, 0x68, 0xB5, 0x1A, 0xA0}};
inline constexpr IID IID_IkzSysExpertImportExport = {
    0x80ABF7E9, 0x89D5, 0x421E, {0x99, 0x52, 0xC7, 0x3B, 0x5C, 0x0A, 0x75, 0xA8}};
inline constexpr IID IID_IkzSysPropertyBag = {
    0xED60835A, 0x7E5C, 0x41FE, {0xA1, 0xDF, 0x79, 0x87, 0x78, 0xAD, 0x93, 0x01}};
inline constexpr IID IID_IkzSysPropertyBag2 = {
    0x1F34D470, 0x9E39, 0x4B4D, {0x93, 0x13, 0x3D, 0xE5, 0xF2, 0x66, 0xB8, 0xEF}};
inline constexpr IID IID_IkzSysPropertyBag3 = {
    0x89126AE9, 0xA4FF, 0x4183, {0xA0, 0x6D, 0xE5, 0x81, 0xA1, 0x9D, 0xD4, 0xE6}};
inline constexpr IID IID_IkzSysPropertyBag4 = {
    0xC26414A0, 0x8889, 0x42EB, {0xB6, 0xB0, 0xB0, 0x08, 0x0E, 0x0D, 0x13, 0x68}};
inline constexpr IID IID_IkzSysPropertyBagCollection = {
    0x47D58ED8, 0x2A08, 0x48DC, {0x99, 0xBC, 0x09, 0xAE, 0x3E, 0x3B, 0xF8, 0xEC}};
inline constexpr IID IID_IkzSysEnumStringList = {
    0x0E023E70, 0xCA02, 0x485A, {0x80, 0xC5, 0x9E, 0xC3, 0x13, 0x2C, 0x27, 0x67}};
inline constexpr IID IID_IkzSysEnumPropertyTag = {
    0x42DB6FC2, 0xC8E8, 0x4BC1, {0xB1, 0xD4, 0x6E, 0xD6, 0x78, 0x07, 0xAE, 0xBE}};
inline constexpr IID IID_IkzSysFrameworkNotificationHandler = {
    0x55FCF600, 0x85C5, 0x4966, {0xA3, 0xCA, 0x9B, 0xE5, 0x6C, 0x29, 0xD2, 0xC2}};
inline constexpr IID IID_IkzSysBinaryImage = {
    0x1CBD8985, 0x17E0, 0x48A4, {0x80, 0x67, 0x0C, 0x4C, 0x73, 0x95, 0xCA, 0xC5}};
inline constexpr IID IID_IkzSysBinaryImage2 = {
    0x5A53A4E8, 0xDA50, 0x4FE6, {0xB4, 0xDE, 0x6E, 0xEC, 0x99, 0x75, 0xF6, 0x19}};

struct IkzSysPropertyBag;
struct IkzSysPropertyBag4;
struct IkzSysPropertyBagCollection;
struct IkzSysEnumStringList;
struct IkzSysEnumPropertyTag;
struct IkzSysFrameworkNotificationHandler;
struct IkzSysBinaryImage;

// Base of every interface.
struct IUnknown {
    // 0: the object's table for iid with one added reference, else
    // E_NOINTERFACE and a null *out.
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    // 1, 2: add or drop a reference; return the new count. The last Release
    // destroys the object.
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

  protected:
    ~IUnknown() = default;
};

// ---------------------------------------------------------------------------
// Enumerators. Next copies up to count elements from the current position into
// elements and advances; S_FALSE when fewer than count were copied. fetched
// may be null only when count is 1. Clone makes an independent enumerator at
// the same position over the same sequence.

struct IkzSysEnumStringList : IUnknown {
    // 3: each element is a new length-prefixed text the caller frees.
    virtual HRESULT Next(std::uint32_t count, wchar_t** elements, std::uint32_t* fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;          // 4
    virtual HRESULT Reset() = 0;                            // 5
    virtual HRESULT Clone(IkzSysEnumStringList** out) = 0;  // 6

  protected:
    ~IkzSysEnumStringList() = default;
};

struct IkzSysEnumPropertyTag : IUnknown {
    // 3: each element is a 32-bit property tag.
    virtual HRESULT Next(std::uint32_t count, std::uint32_t* elements, std::uint32_t* fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;           // 4
    virtual HRESULT Reset() = 0;                             // 5
    virtual HRESULT Clone(IkzSysEnumPropertyTag** out) = 0;  // 6

  protected:
    ~IkzSysEnumPropertyTag() = default;
};

// ---------------------------------------------------------------------------
// Property bags: a map from 32-bit tag to a typed value with a set of tags
// marked modified. Type codes: 1 bool, 2 int32, 3 uint32, 4 double, 5 GUID,
// 6 text, 7 time stamp. An absent tag gives KZSYS_E_PROPERTY_NOT_FOUND, a tag
// of another type KZSYS_E_PROPERTY_TYPE_MISMATCH.

struct IkzSysPropertyBag : IUnknown {
    virtual HRESULT EnumTags(IkzSysEnumPropertyTag** out) = 0;               // 3
    virtual HRESULT HasTag(std::uint32_t tag) = 0;                           // 4: S_OK or S_FALSE
    virtual HRESULT GetType(std::uint32_t tag, std::int32_t* type) = 0;      // 5
    virtual HRESULT Remove(std::uint32_t tag) = 0;                           // 6
    virtual HRESULT RemoveAll() = 0;                                         // 7
    virtual HRESULT SetBool(std::uint32_t tag, std::int32_t value) = 0;      // 8
    virtual HRESULT SetInt(std::uint32_t tag, std::int32_t value) = 0;       // 9
    virtual HRESULT SetUInt(std::uint32_t tag, std::uint32_t value) = 0;     // 10
    virtual HRESULT SetDouble(std::uint32_t tag, double value) = 0;          // 11
    virtual HRESULT SetGuid(std::uint32_t tag, _GUID value) = 0;             // 12
    virtual HRESULT SetString(std::uint32_t tag, const wchar_t* value) = 0;  // 13
    // 14: calendar fields in local time; not supported by every bag.
    virtual HRESULT SetTimestampFields(std::uint32_t tag, std::int32_t year, std::int32_t month,
                                       std::int32_t day, std::int32_t hour, std::int32_t minute,
                                       std::int32_t second) = 0;
    virtual HRESULT GetBool(std::uint32_t tag, std::int32_t* value) = 0;   // 15
    virtual HRESULT GetInt(std::uint32_t tag, std::int32_t* value) = 0;    // 16
    virtual HRESULT GetUInt(std::uint32_t tag, std::uint32_t* value) = 0;  // 17
    virtual HRESULT GetDouble(std::uint32_t tag, double* value) = 0;       // 18
    virtual HRESULT GetGuid(std::uint32_t tag, _GUID* value) = 0;          // 19
    virtual HRESULT GetString(std::uint32_t tag, wchar_t** value) = 0;     // 20
    // 21: year, month (1-12), day, hour, minute, second in local time; -1 each
    // when there is no time.
    virtual HRESULT GetTimestampFields(std::uint32_t tag, std::int32_t* year, std::int32_t* month,
                                       std::int32_t* day, std::int32_t* hour, std::int32_t* minute,
                                       std::int32_t* second) = 0;

  protected:
    ~IkzSysPropertyBag() = default;
};

struct IkzSysPropertyBag2 : IkzSysPropertyBag {
    // 22: a copy with the same values and no modified marks; ask it for the
    // version needed.
    virtual HRESULT Clone(IkzSysPropertyBag** out) = 0;
    virtual HRESULT ClearModified() = 0;                                                // 23
    virtual HRESULT EnumModifiedTags(IkzSysEnumPropertyTag** out) = 0;                  // 24
    virtual HRESULT GetTimestamp(std::uint32_t tag, kzSysAttrTimestampUTC* value) = 0;  // 25

  protected:
    ~IkzSysPropertyBag2() = default;
};

struct IkzSysPropertyBag3 : IkzSysPropertyBag2 {
    virtual HRESULT SetTimestamp(std::uint32_t tag, const kzSysAttrTimestampUTC* value) = 0;  // 26

  protected:
    ~IkzSysPropertyBag3() = default;
};

struct IkzSysPropertyBag4 : IkzSysPropertyBag3 {
    // 27, 28: an explicit hold across several calls; Unlock without a hold
    // gives E_FAIL.
    virtual HRESULT Lock() = 0;
    virtual HRESULT Unlock() = 0;
    // 29: removes the tag's mark; *anyMarked (optional) tells whether any tag
    // is still marked.
    virtual HRESULT ClearModifiedMark(std::uint32_t tag, std::int32_t* anyMarked) = 0;
    virtual HRESULT MarkModified(std::uint32_t tag) = 0;  // 30

  protected:
    ~IkzSysPropertyBag4() = default;
};

// The host's collection that receives item bags. Only Add is part of the
// contract with plug-ins.
struct IkzSysPropertyBagCollection : IUnknown {
    // 3: the collection takes its own reference if it keeps the bag.
    virtual HRESULT Add(IkzSysPropertyBag4* bag) = 0;

  protected:
    ~IkzSysPropertyBagCollection() = default;
};

// ---------------------------------------------------------------------------
// Binary image handed in by the host for firmware operations.

struct IkzSysBinaryImage : IUnknown {
    virtual HRESULT GetSize(std::int32_t* size) = 0;  // 3: E_FAIL above 0x7FFFFFFF bytes
    virtual HRESULT GetData(void** data) = 0;         // 4

  protected:
    ~IkzSysBinaryImage() = default;
};

struct IkzSysBinaryImage2 : IkzSysBinaryImage {
    virtual HRESULT GetFileName(wchar_t** name) = 0;  // 5

  protected:
    ~IkzSysBinaryImage2() = default;
};

// ---------------------------------------------------------------------------
// Experts: the plug-in objects the host drives.

struct IkzSysExpert;

// The host's notification sink. Kinds: 1 items added, 2 removed, 3 changed.
struct IkzSysFrameworkNotificationHandler : IUnknown {
    // 3: source is the expert that sends; names lists the item names.
    virtual HRESULT Notify(IkzSysExpert* source, std::uint32_t kind, IkzSysEnumStringList* names) = 0;

  protected:
    ~IkzSysFrameworkNotificationHandler() = default;
};

struct IkzSysExpertInfo : IUnknown {
    virtual HRESULT GetGuid(GUID* guid) = 0;               // 3
    virtual HRESULT GetName(wchar_t** name) = 0;           // 4
    virtual HRESULT GetVersion(wchar_t** version) = 0;     // 5
    virtual HRESULT GetSecondaryName(wchar_t** name) = 0;  // 6

  protected:
    ~IkzSysExpertInfo() = default;
};

// changes / request arguments are bags of any version; the expert asks them
// for the version it needs. message arguments are optional out-pointers.
struct IkzSysExpert : IkzSysExpertInfo {
    virtual HRESULT Initialize() = 0;                                            // 7
    virtual HRESULT Uninitialize() = 0;                                          // 8
    virtual HRESULT GetAllItems(IkzSysPropertyBagCollection* items) = 0;         // 9
    virtual HRESULT EnumItemNames(IkzSysEnumStringList** names) = 0;             // 10
    virtual HRESULT GetItem(const wchar_t* name, IkzSysPropertyBag4** bag) = 0;  // 11
    // 12: S_FALSE when some, KZSYS_E_PROPERTY_NOT_FOUND when none of the tags
    // exists; the bag is returned in both cases.
    virtual HRESULT GetItemProperties(const wchar_t* name, std::uint32_t count, const std::uint32_t* tags,
                                      std::int32_t allowAsync, IkzSysPropertyBag4** bag) = 0;
    virtual HRESULT SetLocale(std::uint32_t localeId) = 0;  // 13
    // 14
    virtual HRESULT RenameItem(const wchar_t* name, const wchar_t* newName, std::int32_t flag,
                               std::int32_t* changed, wchar_t** newId) = 0;
    // 15
    virtual HRESULT ValidateItemChanges(const wchar_t* name, IkzSysPropertyBag* changes,
                                        IkzSysEnumPropertyTag** invalidTags, wchar_t** message) = 0;

  protected:
    ~IkzSysExpert() = default;
};

struct IkzSysExpert2 : IkzSysExpert {
    // 16
    virtual HRESULT ApplyItemChanges(const wchar_t* name, IkzSysPropertyBag* changes,
                                     std::int32_t* result) = 0;

  protected:
    ~IkzSysExpert2() = default;
};

struct IkzSysExpertPlugPlay : IUnknown {
    // 3: a null sink removes the current one.
    virtual HRESULT SetNotificationSink(IkzSysFrameworkNotificationHandler* sink) = 0;

  protected:
    ~IkzSysExpertPlugPlay() = default;
};

struct IkzSysExpertDiagnostic : IUnknown {
    virtual HRESULT ResetItem(const wchar_t* name, std::int32_t mode) = 0;                        // 3
    virtual HRESULT SelfTestItem(const wchar_t* name, std::int32_t mode, wchar_t** message) = 0;  // 4
    virtual HRESULT SelfCalibrateItem(const wchar_t* name, wchar_t** message) = 0;                // 5

  protected:
    ~IkzSysExpertDiagnostic() = default;
};

struct IkzSysExpertDiagnostic2 : IkzSysExpertDiagnostic {
    // 6
    virtual HRESULT ResetItem2(const wchar_t* name, std::int32_t mode, std::int32_t* result,
                               wchar_t** message) = 0;

  protected:
    ~IkzSysExpertDiagnostic2() = default;
};

struct IkzSysExpertCreateDelete : IUnknown {
    // 3
    virtual HRESULT ValidateCreateItem(IkzSysPropertyBag* request, IkzSysEnumPropertyTag** invalidTags,
                                       wchar_t** message) = 0;
    // 4
    virtual HRESULT CreateItem(IkzSysPropertyBag* request, wchar_t** message,
                               IkzSysPropertyBag4** newItem) = 0;
    // 5
    virtual HRESULT DeleteItem(const wchar_t* name, std::int32_t mode, std::int32_t* result,
                               wchar_t** message) = 0;

  protected:
    ~IkzSysExpertCreateDelete() = default;
};

struct IkzSysExpertFirmware : IUnknown {
    // 3
    virtual HRESULT FirmwareQuery(const wchar_t* name, std::int32_t flag, std::int32_t value,
                                  wchar_t** answer) = 0;
    // 4
    virtual HRESULT UpdateFirmwareFromImage(const wchar_t* name, const wchar_t* text, std::int32_t flag,
                                            const wchar_t* text2, IkzSysBinaryImage* image) = 0;
    // 5
    virtual HRESULT FirmwareOp5(const wchar_t* name, const wchar_t* text, std::int32_t flag,
                                const wchar_t* text2) = 0;
    // 6
    virtual HRESULT FirmwareOp6(const wchar_t* name, const wchar_t* text) = 0;
    // 7
    virtual HRESULT FirmwareStatus(const wchar_t* name, std::int32_t* first, std::int32_t* second,
                                   wchar_t** message) = 0;

  protected:
    ~IkzSysExpertFirmware() = default;
};

struct IkzSysExpertFirmware2 : IkzSysExpertFirmware {
    // 8
    virtual HRESULT FirmwareOp8(const wchar_t* name, std::int32_t flag, std::int32_t value,
                                const wchar_t* text, std::int32_t value2, IkzSysBinaryImage* image,
                                wchar_t** answer) = 0;

  protected:
    ~IkzSysExpertFirmware2() = default;
};

struct IkzSysExpertImportExport : IUnknown {
    // 3
    virtual HRESULT EnumExportableTags(const wchar_t* name, IkzSysEnumPropertyTag** tags) = 0;
    // 4
    virtual HRESULT ImportItemList(IkzSysPropertyBag* request, wchar_t** message,
                                   IkzSysEnumStringList** names, std::int32_t* result) = 0;
    // 5
    virtual HRESULT ImportItemProperties(const wchar_t* name, IkzSysPropertyBag* changes,
                                         std::int32_t* result, wchar_t** message) = 0;

  protected:
    ~IkzSysExpertImportExport() = default;
};

#endif  // KZSYS_KZSYS_H
