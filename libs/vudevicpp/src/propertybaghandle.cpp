/*
 * Wraps a reference-counted property bag interface in a copyable handle and adds typed getters and
 * setters that turn failed calls into exceptions tagged with a file, line and component. Each
 * handle owns one reference: constructors, assignment and reset keep the count balanced, while
 * attach adopts a reference the caller already holds. Strings go through wide text, and text read
 * from the bag is freed in every path, zeroed first when it is secret. TagIterator walks the tags
 * of an enumeration in input-iterator style and keeps a second reference to the original
 * enumeration so that iterators can be compared.
 */
#include <qvcmn/bstr.h>
#include <qvapal/status.h>
#include <qvcmn/unicode.h>
#include <vudevicpp/hosttext.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <cstring>
#include <cwchar>
#include <utility>

namespace vudevicpp {

namespace {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr char kHandleFile[] = "./dep_mirror/deps/vudevicpp/includes/vudevicpp/propbag/PropertyBagHandle";
constexpr char kIteratorFile[] = "./dep_mirror/deps/vudevicpp/includes/vudevicpp/propbag/TagIterator";

// Frees a text the bag handed out; a secret is zeroed first.
class OwnedText {
  public:
    // A secret text is zeroed before it is freed; the flag is fixed at construction.
    explicit OwnedText(bool secret) : secret_(secret) {}
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    ~OwnedText() {
        // explicit_bzero, unlike memset, is not dropped for a block about to be freed.
        if (secret_ && p_ != nullptr) explicit_bzero(p_, qv::cmn::bstrLength(p_) * sizeof(wchar_t));
        qv::cmn::bstrFree(p_);
    }
    // The bag writes its allocated text through this pointer, and the destructor frees it,
    // including when a later step throws.
    wchar_t** out() { return &p_; }
    const wchar_t* get() const { return p_; }

  private:
    wchar_t* p_ = nullptr;
    bool secret_;
};

// Compares COM identity. Interface pointers to one object can differ, but querying each for
// IUnknown yields the object's one canonical pointer, so equal results mean the same object.
bool sameObject(IUnknown* a, IUnknown* b) noexcept {
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    bool same = false;
    if (SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua))) &&
        SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub))))
        same = ua != nullptr && ua == ub;
    // Each successful QueryInterface added a reference, so both are released whatever the
    // comparison found.
    if (ua != nullptr) ua->Release();
    if (ub != nullptr) ub->Release();
    return same;
}

}  // namespace

// --- PropertyBagHandle ---------------------------------------------------------

ErrorLocation PropertyBagHandle::location(std::int32_t line) noexcept {
    return ErrorLocation{kHandleFile, line, kComponent};
}

// The handle takes its own reference, so the caller keeps and still releases theirs.
PropertyBagHandle::PropertyBagHandle(IkzSysPropertyBag4* bag) noexcept : bag_(bag) {
    if (bag_ != nullptr) bag_->AddRef();
}

PropertyBagHandle::PropertyBagHandle(const PropertyBagHandle& other) noexcept
    : PropertyBagHandle(other.bag_) {}

// Transfers the reference without touching the count and leaves the source empty.
PropertyBagHandle::PropertyBagHandle(PropertyBagHandle&& other) noexcept : bag_(other.bag_) {
    other.bag_ = nullptr;
}

PropertyBagHandle& PropertyBagHandle::operator=(const PropertyBagHandle& other) noexcept {
    IkzSysPropertyBag4* bag = other.bag_;  // other may be this handle
    // The AddRef comes before reset: when other is this handle and holds the last reference,
    // releasing first would destroy the bag before it is stored again.
    if (bag != nullptr) bag->AddRef();
    reset();
    bag_ = bag;
    return *this;
}

PropertyBagHandle& PropertyBagHandle::operator=(PropertyBagHandle&& other) noexcept {
    if (this != &other) {
        reset();
        bag_ = other.bag_;
        other.bag_ = nullptr;
    }
    return *this;
}

PropertyBagHandle::~PropertyBagHandle() { reset(); }

// Adopts a reference the caller already owns without an AddRef, such as the one a successful
// QueryInterface returns.
PropertyBagHandle PropertyBagHandle::attach(IkzSysPropertyBag4* bag) noexcept {
    PropertyBagHandle handle;
    handle.bag_ = bag;
    return handle;
}

PropertyBagHandle PropertyBagHandle::fromInterface(IUnknown* bag) {
    IkzSysPropertyBag4* bag4 = nullptr;
    if (bag == nullptr ||
        FAILED(bag->QueryInterface(IID_IkzSysPropertyBag4, reinterpret_cast<void**>(&bag4))) ||
        bag4 == nullptr)
        throw UnexpectedException(location(kLineQueryInterface));
    // The reference QueryInterface added becomes the handle's own.
    return attach(bag4);
}

PropertyBagHandle PropertyBagHandle::fromForeignBag(IkzSysPropertyBag* bag) {
    if (bag == nullptr) throw UnexpectedException(location(kLineNullBag));
    IkzSysPropertyBag4* bag4 = nullptr;
    if (SUCCEEDED(bag->QueryInterface(IID_IkzSysPropertyBag4, reinterpret_cast<void**>(&bag4))) &&
        bag4 != nullptr)
        return attach(bag4);
    // An older bag: carry its content over into a bag of our own.
    CkzDynamicPropertyBagObject* copy = CkzDynamicPropertyBagObject::CreateInstance();
    // The handle takes over copy before copyFrom runs, so when copyFrom fails, the throw below
    // releases copy through the handle's destructor.
    PropertyBagHandle handle = attach(copy);
    const HRESULT hr = copy->copyFrom(bag);
    if (FAILED(hr)) throw HResultException(hr, location(kLineCopy));
    return handle;
}

// Returns an extra reference that the caller must release; an empty handle returns null.
IkzSysPropertyBag4* PropertyBagHandle::addRef() const noexcept {
    if (bag_ != nullptr) bag_->AddRef();
    return bag_;
}

void PropertyBagHandle::reset() noexcept {
    // bag_ is cleared before Release, so the handle never points at a bag whose last reference is
    // being dropped.
    IkzSysPropertyBag4* bag = bag_;
    bag_ = nullptr;
    if (bag != nullptr) bag->Release();
}

PropertyBagHandle PropertyBagHandle::clone() const {
    IkzSysPropertyBag* copy = nullptr;
    // The bag's Clone returns the older interface, so it is queried for the newer one below.
    const HRESULT hr = bag_->Clone(&copy);
    if (FAILED(hr)) throw HResultException(hr, location(kLineCopy));
    IkzSysPropertyBag4* copy4 = nullptr;
    const bool ok =
        copy != nullptr &&
        SUCCEEDED(copy->QueryInterface(IID_IkzSysPropertyBag4, reinterpret_cast<void**>(&copy4))) &&
        copy4 != nullptr;
    // Released in every case: on success copy4 holds its own reference from QueryInterface, which
    // attach adopts.
    if (copy != nullptr) copy->Release();
    if (!ok) throw UnexpectedException(location(kLineQueryInterface));
    return attach(copy4);
}

std::string PropertyBagHandle::getString(std::uint32_t tag) const { return readString(tag, false); }

std::string PropertyBagHandle::getSecretString(std::uint32_t tag) const { return readString(tag, true); }

std::string PropertyBagHandle::readString(std::uint32_t tag, bool secret) const {
    OwnedText text(secret);
    const HRESULT hr = bag_->GetString(tag, text.out());
    throwIfFailed(hr, location(kLineGet));
    // A success code other than S_OK, or no text, reads as an empty string rather than an error.
    if (hr != S_OK || text.get() == nullptr) return std::string();
    return toUtf8(text.get());
}

std::int32_t PropertyBagHandle::getInt(std::uint32_t tag) const {
    std::int32_t value = 0;
    throwIfFailed(bag_->GetInt(tag, &value), location(kLineGet));
    return value;
}

std::uint32_t PropertyBagHandle::getUInt(std::uint32_t tag) const {
    std::uint32_t value = 0;
    throwIfFailed(bag_->GetUInt(tag, &value), location(kLineGet));
    return value;
}

bool PropertyBagHandle::getBool(std::uint32_t tag) const {
    std::int32_t value = 0;
    throwIfFailed(bag_->GetBool(tag, &value), location(kLineGet));
    // Any nonzero value the bag holds reads as true.
    return value != 0;
}

void PropertyBagHandle::setBool(std::uint32_t tag, bool value) const {
    throwIfFailed(bag_->SetBool(tag, value ? 1 : 0), location(kLineSet));
}

void PropertyBagHandle::setInt(std::uint32_t tag, std::int32_t value) const {
    throwIfFailed(bag_->SetInt(tag, value), location(kLineSet));
}

void PropertyBagHandle::setUInt(std::uint32_t tag, std::uint32_t value) const {
    throwIfFailed(bag_->SetUInt(tag, value), location(kLineSet));
}

void PropertyBagHandle::setDouble(std::uint32_t tag, double value) const {
    throwIfFailed(bag_->SetDouble(tag, value), location(kLineSet));
}

// line selects the reported error location, so the two setString overloads report kLineSetText and
// kLineSet. The wide copy lives until SetString returns.
void PropertyBagHandle::setWide(std::uint32_t tag, const std::string& text, std::int32_t line) const {
    const qv::cmn::WideString wide = toWideString(text);
    throwIfFailed(bag_->SetString(tag, wide.c_str()), location(line));
}

void PropertyBagHandle::setString(std::uint32_t tag, const char* text) const {
    setWide(tag, std::string(text), kLineSetText);
}

void PropertyBagHandle::setString(std::uint32_t tag, const std::string& text) const {
    setWide(tag, text, kLineSet);
}

void PropertyBagHandle::setTimestamp(std::uint32_t tag, const kzSysAttrTimestampUTC& value) const {
    throwIfFailed(bag_->SetTimestamp(tag, &value), location(kLineSet));
}

void PropertyBagHandle::setTimestamp(std::uint32_t tag, const qv::cmn::AbsTime& value) const {
    // The timestamp struct is filled with the fraction first and the seconds second.
    const kzSysAttrTimestampUTC stamp{value.fraction(), value.seconds()};
    setTimestamp(tag, stamp);
}

template <class T>
void PropertyBagHandle::writeList(const BagTagList& list, const std::vector<T>& values) const {
    // Checked before anything is written, so an oversized list leaves the bag unchanged. With
    // highestIndex 3, up to 4 values fit and a fifth throws.
    if (values.size() > static_cast<std::size_t>(list.highestIndex()) + 1)
        throw FailException(location(kLineSize));
    // The count tag, when the list has one, is written before the elements.
    if (list.counted()) setInt(list.countTag(), static_cast<std::int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        setElement(list.tagOf(static_cast<std::uint32_t>(i)), values[i]);
}

void PropertyBagHandle::setList(const BagTagList& list, const std::vector<double>& values) const {
    writeList(list, values);
}

void PropertyBagHandle::setList(const BagTagList& list, const std::vector<std::string>& values) const {
    writeList(list, values);
}

void PropertyBagHandle::setListElement(const BagTagList& list, std::uint32_t index,
                                       const std::string& text) const {
    // Writes one element only; the count tag is not changed.
    if (index > list.highestIndex()) throw FailException(location(kLineIndex));
    setString(list.tagOf(index), text);
}

// --- TagIterator ---------------------------------------------------------------

ErrorLocation TagIterator::location(std::int32_t line) noexcept {
    return ErrorLocation{kIteratorFile, line, kComponent};
}

// Takes two references to the same object: enumeration_ serves for comparison and working_ is
// advanced. fetch then reads the first tag, or marks the end when there is none. A null
// enumeration takes no reference and fetches nothing.
TagIterator::TagIterator(IkzSysEnumPropertyTag* enumeration) {
    if (enumeration == nullptr) return;
    enumeration->AddRef();
    enumeration_ = enumeration;
    enumeration->AddRef();
    working_ = enumeration;
    fetch();
}

TagIterator::TagIterator(const TagIterator& other) : atEnd_(other.atEnd_), tag_(other.tag_) {
    // An ended or empty source is copied by state alone, with no references.
    if (other.working_ == nullptr || other.atEnd_) return;
    IkzSysEnumPropertyTag* working = nullptr;
    // Cloning working_ lets the copy advance independently of the source. If the clone throws,
    // nothing has been acquired yet.
    const HRESULT hr = other.working_->Clone(&working);
    if (FAILED(hr)) throw HResultException(hr, location(kLineClone));
    if (working == nullptr) {
        // A clone that gives nothing cannot continue the walk.
        atEnd_ = true;
        tag_ = 0;
        return;
    }
    working_ = working;
    // The copy shares the source's enumeration_ reference target, so the two still compare as
    // walking the same enumeration.
    other.enumeration_->AddRef();
    enumeration_ = other.enumeration_;
}

TagIterator& TagIterator::operator=(const TagIterator& other) {
    if (this != &other) {
        // Copy and swap: if the copy throws, this iterator is unchanged, and the old references
        // are released by the copy's destructor.
        TagIterator copy(other);
        swap(copy);
    }
    return *this;
}

TagIterator::~TagIterator() {
    if (working_ != nullptr) working_->Release();
    if (enumeration_ != nullptr) enumeration_->Release();
}

void TagIterator::swap(TagIterator& other) noexcept {
    std::swap(enumeration_, other.enumeration_);
    std::swap(working_, other.working_);
    std::swap(atEnd_, other.atEnd_);
    std::swap(tag_, other.tag_);
}

void TagIterator::fetch() noexcept {
    std::uint32_t tag = 0;
    // Asks for one tag. Any result but S_OK, including the end of the list, ends the walk, and
    // tag_ keeps its last value.
    atEnd_ = working_ == nullptr || working_->Next(1, &tag, nullptr) != S_OK;
    if (!atEnd_) tag_ = tag;
}

TagIterator& TagIterator::operator++() {
    fetch();
    return *this;
}

bool TagIterator::operator==(const TagIterator& other) const noexcept {
    // Two ended iterators are equal, and an ended one never equals a live one.
    if (atEnd_ || other.atEnd_) return atEnd_ && other.atEnd_;
    // Live iterators compare by their shared enumeration object, not by position, so a copy still
    // equals its source after either one advances.
    return sameObject(enumeration_, other.enumeration_);
}

}  // namespace vudevicpp
