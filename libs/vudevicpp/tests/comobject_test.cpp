/*
 * Exercises the COM object base: a map-driven QueryInterface, one shared reference count, and
 * destruction when that count reaches zero. The test class has two interface tables. CTestObject
 * declares its map with the QV_ macros and exposes the root's m_dwRef through count and setCount,
 * so tests can read or force the count. CQVComObject wraps the class and is what the tests create,
 * query and release. The destructor records the count it sees and bumps g_destroyed, which SetUp
 * clears, so each test can check for exactly one destruction. Further cases walk hand-built maps
 * with function entries through InternalQueryInterface, and death tests check that contract
 * violations stop the process.
 */
#include <gtest/gtest.h>
#include <vudevicpp/comobject.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Distinct interface identifiers for the test. IID_ITestFirstOld is mapped to the same table as
// IID_ITestFirst, and IID_IOther appears in no map of CTestObject, so it serves as an identifier
// nobody answers.
constexpr IID IID_ITestFirst = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x01}};
constexpr IID IID_ITestFirstOld = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x02}};
constexpr IID IID_ITestSecond = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x03}};
constexpr IID IID_IOther = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0x04}};

// A minimal interface with one method. The protected non-virtual destructor keeps callers from
// deleting through the interface, so lifetime runs only through Release.
struct ITestFirst : IUnknown {
    virtual int first() = 0;

  protected:
    ~ITestFirst() = default;
};

// Second interface table; CTestObject inherits both, so the object carries two IUnknown subobjects
// that must act on one count.
struct ITestSecond : IUnknown {
    virtual int second() = 0;

  protected:
    ~ITestSecond() = default;
};

// Atomic because, in the many-threads tests, the last Release and with it the destructor may run
// on any thread.
std::atomic<int> g_destroyed{0};
// Destruction runs with the count at 1, so that a reference taken and
// dropped while the object is torn down cannot destroy it a second time.
std::int32_t g_countSeenInDestructor = -1;

// Derives both test interfaces and the multi-threaded root, whose m_dwRef is the count that AddRef
// and Release through either table act on (the thread test checks this).
class CTestObject : public ITestFirst,
                    public ITestSecond,
                    public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS> {
  public:
    // The map lists each identifier with the table that answers it, and two identifiers may name
    // the same table. IUnknown is not listed, yet the first test expects it to be answered with
    // the first table.
    QV_BEGIN_COM_MAP(CTestObject)
    QV_COM_INTERFACE_ENTRY_IID(IID_ITestFirst, ITestFirst)
    QV_COM_INTERFACE_ENTRY_IID(IID_ITestFirstOld, ITestFirst)
    QV_COM_INTERFACE_ENTRY_IID(IID_ITestSecond, ITestSecond)
    QV_END_COM_MAP()

    int first() override { return 1; }
    int second() override { return 2; }

    // Reads and writes the root's counter directly, bypassing AddRef and Release. setCount lets
    // tests put the count at the overflow limit, or back to 1 before the final Release.
    std::int32_t count() const { return m_dwRef; }
    void setCount(std::int32_t value) { m_dwRef = value; }

  protected:
    // Protected, so only the final Release can destroy the object; it records the count it ran
    // with and one more destruction.
    virtual ~CTestObject() {
        g_countSeenInDestructor = m_dwRef;
        ++g_destroyed;
    }
};

using TestObject = CQVComObject<CTestObject>;

// The pointer-returning CreateInstance hands back an object that already holds one reference,
// unlike the HRESULT overload, which leaves the count at 0.
TestObject* makeWithOneReference() {
    TestObject* object = TestObject::CreateInstance();
    EXPECT_EQ(object->count(), 1);
    return object;
}

class ComObjectTest : public ::testing::Test {
  protected:
    // Resets the destruction counter so each test sees only its own objects;
    // g_countSeenInDestructor is not reset and is read only right after a destruction.
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(ComObjectTest, QueryInterfaceAnswersEveryMapEntryWithItsTable) {
    TestObject* object = makeWithOneReference();
    ITestFirst* first = object;
    ITestSecond* second = object;

    struct Case {
        const char* what;
        const IID* iid;
        void* expected;
    };
    // The IUnknown identifier with its first two Data4 bytes exchanged is expected to be answered
    // as IUnknown too.
    IID unknownSwapped = IID_IUnknown;
    std::swap(unknownSwapped.Data4[0], unknownSwapped.Data4[1]);
    const Case cases[] = {
        {"IUnknown", &IID_IUnknown, first},   {"IUnknown, swapped form", &unknownSwapped, first},
        {"first", &IID_ITestFirst, first},    {"first, older id", &IID_ITestFirstOld, first},
        {"second", &IID_ITestSecond, second},
    };
    // Every successful QueryInterface adds a reference: 5 cases asked through 2 tables make 10
    // calls, taking the count from 1 to 11.
    std::int32_t expectedCount = 1;
    for (const Case& c : cases) {
        // Each identifier is asked through both tables, to show the answer does not depend on the
        // table the call arrives on.
        for (IUnknown* via : {static_cast<IUnknown*>(first), static_cast<IUnknown*>(second)}) {
            // A non-null preset shows that the call really writes the out pointer.
            void* out = reinterpret_cast<void*>(0x1);
            ASSERT_EQ(via->QueryInterface(*c.iid, &out), S_OK) << c.what;
            EXPECT_EQ(out, c.expected) << c.what;
            EXPECT_EQ(object->count(), ++expectedCount) << c.what;
        }
    }
    // The tables returned are the real ones.
    void* out = nullptr;
    // Asked through the first table for the second, the result must be the ITestSecond table
    // itself, so second() on it gives 2. Its Release brings the count back to 11.
    ASSERT_EQ(first->QueryInterface(IID_ITestSecond, &out), S_OK);
    EXPECT_EQ(static_cast<ITestSecond*>(out)->second(), 2);
    static_cast<ITestSecond*>(out)->Release();

    while (object->count() > 1) object->Release();
    // The loop above dropped the ten references taken by the cases, so this Release takes the
    // count from 1 to 0 and destroys the object exactly once.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ComObjectTest, QueryInterfaceRefusesUnknownIdsAndNullOut) {
    TestObject* object = makeWithOneReference();
    // IUnknown with only its last byte changed must be refused, so the whole identifier is
    // compared.
    IID almostUnknown = IID_IUnknown;
    almostUnknown.Data4[7] = 0x47;
    for (const IID* iid : {&IID_IOther, &IID_IkzSysExpert2, static_cast<const IID*>(&almostUnknown)}) {
        void* out = reinterpret_cast<void*>(0x1);
        // On refusal the out pointer is cleared to null and no reference is taken.
        EXPECT_EQ(object->QueryInterface(*iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(object->count(), 1);
    }
    // A null out pointer gives E_POINTER and leaves the count unchanged.
    EXPECT_EQ(object->QueryInterface(IID_ITestFirst, nullptr), E_POINTER);
    EXPECT_EQ(object->count(), 1);
    object->Release();
}

TEST_F(ComObjectTest, CountsAndOneDestructionAtZero) {
    TestObject* object = nullptr;
    // This overload reports through an HRESULT and leaves the object with no reference, so the
    // caller's first AddRef takes it to 1.
    ASSERT_EQ(TestObject::CreateInstance(&object), S_OK);
    EXPECT_EQ(object->count(), 0);
    // AddRef and Release return the new count, 0→1→2→1→0, and only the step to 0 destroys.
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(g_countSeenInDestructor, 1);
}

// Odd-numbered threads go through the ITestFirst table and even ones through ITestSecond, so both
// tables contend on the one counter. 8 threads × 200000 balanced pairs must leave the count at 1
// and destroy nothing.
TEST_F(ComObjectTest, ThreadsAddingAndDroppingReferencesLeaveTheCount) {
    TestObject* object = makeWithOneReference();
    const int kThreads = 8;
    const int kPairs = 200000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([object, t] {
            IUnknown* via = t % 2 ? static_cast<IUnknown*>(static_cast<ITestFirst*>(object))
                                  : static_cast<IUnknown*>(static_cast<ITestSecond*>(object));
            for (int i = 0; i < kPairs; ++i) {
                via->AddRef();
                via->Release();
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(object->count(), 1);
    EXPECT_EQ(g_destroyed, 0);
    object->Release();
    EXPECT_EQ(g_destroyed, 1);
}

TEST_F(ComObjectTest, LastReleaseFromManyThreadsDestroysOnce) {
    // Repeated 50 times, because a race in the last Release shows only now and then.
    for (int round = 0; round < 50; ++round) {
        g_destroyed = 0;
        TestObject* object = makeWithOneReference();
        const int kThreads = 8;
        // Eight references in all, one per thread; after every thread has released, exactly one
        // Release must have reached zero.
        for (int t = 1; t < kThreads; ++t) object->AddRef();
        // The threads spin on this flag, so that their Release calls overlap as closely as
        // possible once it is set.
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&go, object] {
                while (!go) std::this_thread::yield();
                object->Release();
            });
        go = true;
        for (auto& th : threads) th.join();
        ASSERT_EQ(g_destroyed, 1) << "round " << round;
    }
}

// Its constructor always throws, to show how CQVComObject's creation reports a failed
// construction.
struct ThrowingConstruction : public ITestFirst,
                              public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS> {
    QV_BEGIN_COM_MAP(ThrowingConstruction)
    QV_COM_INTERFACE_ENTRY_IID(IID_ITestFirst, ITestFirst)
    QV_END_COM_MAP()
    ThrowingConstruction() { throw std::runtime_error("no"); }
    int first() override { return 0; }
};

TEST_F(ComObjectTest, FailedConstructionGivesOutOfMemory) {
    // Preset to a non-null value so the test sees the HRESULT overload clear it on failure.
    CQVComObject<ThrowingConstruction>* object = reinterpret_cast<CQVComObject<ThrowingConstruction>*>(0x1);
    EXPECT_EQ(CQVComObject<ThrowingConstruction>::CreateInstance(&object), E_OUTOFMEMORY);
    EXPECT_EQ(object, nullptr);
    try {
        // The pointer-returning overload reports the same failure by throwing the HRESULT as an
        // int.
        CQVComObject<ThrowingConstruction>::CreateInstance();
        FAIL() << "no exception";
    } catch (int code) {
        EXPECT_EQ(code, E_OUTOFMEMORY);
    }
}

// A map may hold function entries: one with an identifier answers for it
// alone, one without is asked for every identifier it is reached with.
HRESULT answerFirst(void* object, const IID&, void** out, std::int64_t argument) {
    // The entry function receives the object as the CTestObject pointer given to
    // InternalQueryInterface. Whatever identifier it is asked for, it answers with the ITestFirst
    // table and takes a reference as QueryInterface would. It returns S_OK when its argument is 0
    // and S_FALSE otherwise.
    auto* self = static_cast<TestObject*>(static_cast<CTestObject*>(object));
    *out = static_cast<ITestFirst*>(self);
    self->AddRef();
    return argument == 0 ? S_OK : S_FALSE;
}
// Answers nothing and returns its argument as the result, so the map picks the HRESULT for each
// entry.
HRESULT refuse(void*, const IID&, void**, std::int64_t argument) { return static_cast<HRESULT>(argument); }

TEST_F(ComObjectTest, FunctionEntriesAreCalledInMapOrder) {
    TestObject* object = makeWithOneReference();
    CTestObject* base = object;
    // Byte offset of the ITestFirst base within CTestObject, which a simple entry uses to turn the
    // object pointer into the table pointer.
    const std::int64_t firstOffset = qvOffsetOfClass<ITestFirst, CTestObject>();
    // Entries are tried in order: a simple one for IID_ITestFirst, a function bound to IID_IOther
    // returning E_FAIL, an unbound function returning S_FALSE, and answerFirst bound to
    // IID_ITestSecond.
    const QVIntMapEntry map[] = {
        {&IID_ITestFirst, firstOffset, QV_INTMAP_SIMPLE},
        {&IID_IOther, E_FAIL, reinterpret_cast<std::uintptr_t>(&refuse)},
        {nullptr, S_FALSE, reinterpret_cast<std::uintptr_t>(&refuse)},
        {&IID_ITestSecond, 0, reinterpret_cast<std::uintptr_t>(&answerFirst)},
        {nullptr, 0, QV_INTMAP_END},
    };
    void* out = nullptr;
    // A negative result of an entry with an identifier is final.
    EXPECT_EQ(CQVComObjectRootBase::InternalQueryInterface(base, map, IID_IOther, &out), E_FAIL);
    // Entries without identifier that do not answer let the walk go on.
    EXPECT_EQ(CQVComObjectRootBase::InternalQueryInterface(base, map, IID_ITestSecond, &out), S_OK);
    // For IID_ITestSecond the unbound entry returned S_FALSE and answerFirst then answered with
    // the ITestFirst table, not the one asked for. Its AddRef took the count to 2.
    EXPECT_EQ(out, static_cast<ITestFirst*>(object));
    EXPECT_EQ(object->count(), 2);
    object->Release();
    // IID_ITestFirstOld matches no bound entry, and the unbound entry returns S_FALSE, so the walk
    // reaches the end entry and gives E_NOINTERFACE.
    EXPECT_EQ(CQVComObjectRootBase::InternalQueryInterface(base, map, IID_ITestFirstOld, &out),
              E_NOINTERFACE);
    object->Release();
    EXPECT_EQ(g_destroyed, 1);
}

// Releasing an object whose count is 0 breaks the contract; the death test expects the process to
// stop.
void releaseWithoutReference() {
    TestObject* object = nullptr;
    TestObject::CreateInstance(&object);
    object->Release();
}

// AddRef with the count already at INT32_MAX must stop the process rather than overflow.
void addRefAtLimit() {
    TestObject* object = TestObject::CreateInstance();
    object->setCount(INT32_MAX);
    object->AddRef();
}

// A map holding nothing but its end entry is expected to stop the process when queried.
void queryMalformedMap() {
    TestObject* object = TestObject::CreateInstance();
    const QVIntMapEntry bad[] = {{nullptr, 0, QV_INTMAP_END}};
    void* out = nullptr;
    CQVComObjectRootBase::InternalQueryInterface(static_cast<CTestObject*>(object), bad, IID_IUnknown, &out);
}

using ComObjectDeathTest = ComObjectTest;

TEST_F(ComObjectDeathTest, ContractViolationsStopTheProcess) {
    // The threadsafe style runs each death test in a freshly started process, instead of forking
    // one that has already run threads in earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(releaseWithoutReference(), "");
    EXPECT_DEATH(addRefAtLimit(), "");
    EXPECT_DEATH(queryMalformedMap(), "");
}

// One below the limit still grows: INT32_MAX - 1 plus one gives INT32_MAX, returned as an unsigned
// count. setCount(1) then lets a single Release destroy the object.
TEST_F(ComObjectTest, CountJustBelowTheLimitStillGrows) {
    TestObject* object = makeWithOneReference();
    object->setCount(INT32_MAX - 1);
    EXPECT_EQ(object->AddRef(), static_cast<std::uint32_t>(INT32_MAX));
    object->setCount(1);
    object->Release();
    EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
