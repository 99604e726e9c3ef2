/*
 * Tests the recording sink with a small in-memory name enumerator. They cover reference counting
 * through QueryInterface and Release, and the recording of complete, failed and absent name lists
 * with the chosen result. They also check that a closed gate holds a delivery in flight on another
 * thread.
 */
#include <gtest/gtest.h>
#include <notifysink/recordingsink.h>
#include <qvcmn/bstr.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using notifysink::Delivery;
using notifysink::RecordingSink;

// A minimal host-side name enumerator over fixed texts; fails after
// failAfter names when failAfter is set.
class Names final : public IkzSysEnumStringList {
  public:
    // A negative failAfter never fails, so the list ends with S_FALSE after the last name.
    explicit Names(std::vector<std::wstring> names, int failAfter = -1)
        : names_(std::move(names)), failAfter_(failAfter) {}
    HRESULT QueryInterface(const IID&, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The enumerator lives on the stack, so its reference calls count nothing.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    HRESULT Next(std::uint32_t count, wchar_t** out, std::uint32_t* fetched) override {
        if (count != 1) return E_NOTIMPL;
        // The failure check comes before the end check, so with failAfter 1 the second call
        // answers E_FAIL even though a name remains.
        if (failAfter_ >= 0 && static_cast<int>(next_) >= failAfter_) return E_FAIL;
        if (next_ == names_.size()) {
            if (fetched) *fetched = 0;
            return S_FALSE;
        }
        *out = qv::cmn::bstrAlloc(names_[next_++].c_str());
        if (fetched) *fetched = 1;
        return S_OK;
    }
    HRESULT Skip(std::uint32_t) override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT Clone(IkzSysEnumStringList**) override { return E_NOTIMPL; }

  private:
    std::vector<std::wstring> names_;
    int failAfter_;
    std::size_t next_ = 0;
};

TEST(RecordingSink, AnswersItsInterfacesAndCountsReferences) {
    RecordingSink* sink = RecordingSink::create();
    void* out = nullptr;
    EXPECT_EQ(sink->QueryInterface(IID_IkzSysFrameworkNotificationHandler, &out), S_OK);
    EXPECT_EQ(out, static_cast<IkzSysFrameworkNotificationHandler*>(sink));
    EXPECT_EQ(sink->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(sink->QueryInterface(IID_IkzSysExpert2, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // One reference from create plus one for each of the two successful queries; the refused query
    // adds none.
    EXPECT_EQ(sink->references(), 3u);
    EXPECT_EQ(sink->Release(), 2u);
    EXPECT_EQ(sink->Release(), 1u);
    // Reaching zero deletes the sink, so it is not used after this.
    EXPECT_EQ(sink->Release(), 0u);
}

TEST(RecordingSink, RecordsEveryDeliveryAndReturnsTheChosenResult) {
    RecordingSink* sink = RecordingSink::create();
    Names two({L"PXI1Slot2", L"\u00C4nderung"});
    Names broken({L"a", L"b"}, 1);
    EXPECT_EQ(sink->Notify(nullptr, 1, &two), S_OK);
    sink->setResult(E_FAIL);
    EXPECT_EQ(sink->Notify(nullptr, 3, &broken), E_FAIL);
    EXPECT_EQ(sink->Notify(nullptr, 9, nullptr), E_FAIL);
    const std::vector<Delivery> got = sink->deliveries();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].names, (std::vector<std::wstring>{L"PXI1Slot2", L"\u00C4nderung"}));
    EXPECT_TRUE(got[0].namesComplete);
    // The broken list gave "a" and then E_FAIL, so one name is kept and the list is marked
    // incomplete.
    EXPECT_EQ(got[1].names, std::vector<std::wstring>{L"a"});
    EXPECT_FALSE(got[1].namesComplete);
    EXPECT_EQ(got[2].kind, 9u);
    EXPECT_TRUE(got[2].names.empty());
    sink->Release();
}

TEST(RecordingSink, AClosedGateKeepsADeliveryInFlight) {
    RecordingSink* sink = RecordingSink::create();
    sink->closeGate();
    Names one({L"x"});
    std::thread deliverer([&] { sink->Notify(nullptr, 1, &one); });
    // Notify records before it waits at the gate, so this returns while the delivering thread is
    // still blocked.
    ASSERT_TRUE(sink->waitForDeliveries(1, std::chrono::seconds(60)));
    EXPECT_EQ(sink->inFlight(), 1u);
    sink->openGate();
    deliverer.join();
    EXPECT_EQ(sink->inFlight(), 0u);
    // Only one delivery was made, so a wait for two times out and answers false.
    EXPECT_FALSE(sink->waitForDeliveries(2, std::chrono::milliseconds(1)));
    sink->Release();
}

}  // namespace
