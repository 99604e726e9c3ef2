// The intrusively counted item holder shared by the item cache, the item
// factory and queued tasks: an item lives until the last holder of a
// reference lets go, whichever thread that is.
//
//     SharedPtrHelper<Item>* holder = SharedPtrHelper<Item>::create(item);
//     holder->addRef();   // a further holder
//     holder->release();  // each holder lets go once; the last deletes the item
#ifndef VUDEVICPP_SHAREDPTRHELPER_H
#define VUDEVICPP_SHAREDPTRHELPER_H

#include <qvcmn/refcount.h>

#include <memory>

namespace vudevicpp {

class SharedPtrHelperBase : public qv::cmn::RefCountedInterface<SharedPtrHelperBase> {
  protected:
    ~SharedPtrHelperBase() override = default;
};

template <class T>
class SharedPtrHelper
    : public qv::cmn::RefCountedImplementation<SharedPtrHelperBase, qv::cmn::RefCountedThreadSafePolicy> {
  public:
    // A new holder owning item, with one reference for the caller. When the
    // holder cannot be made (std::bad_alloc), item is deleted.
    static SharedPtrHelper* create(T* item) {
        std::unique_ptr<T> owned(item);
        SharedPtrHelper* holder = new SharedPtrHelper();
        try {
            holder->init(0);
        } catch (...) {
            delete holder;
            throw;
        }
        holder->item_ = owned.release();
        holder->addRef();
        return holder;
    }

    // The held item; never null for a holder made by create().
    T* get() const noexcept { return item_; }
    T* operator->() const noexcept { return item_; }

  protected:
    // Reached only through the last release().
    ~SharedPtrHelper() override {
        delete item_;
        this->destroyMutex();
    }

  private:
    SharedPtrHelper() = default;

    T* item_ = nullptr;
};

}  // namespace vudevicpp

#endif  // VUDEVICPP_SHAREDPTRHELPER_H
