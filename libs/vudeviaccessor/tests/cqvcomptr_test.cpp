/*
 * Tests CQVComPtr's reference counting and ExpertPtr's ownership against a fake expert whose
 * FakeExpertRef keeps one reference of its own, so counts start at 1. CQVComPtr must add exactly
 * one reference per holder and hand references over on move, Attach and Detach. On assignment it
 * must keep its pointer when the source is another interface of the same object. ExpertPtr must
 * call Uninitialize before Release on unload and destruction, but only release when it is
 * replaced.
 */
#include "fakehostexpert.h"

#include <vudeviaccessor/cqvcomptr.h>
#include <vudeviaccessor/expertloader.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using accessortest::FakeExpertRef;
using accessortest::FakeHostExpert;
using accessortest::refCount;
using testing::ElementsAre;

// The implicit conversion to IkzSysExpert's base gives the pointer that a CQVComPtr<IUnknown>
// built from the expert holds.
IUnknown* asUnknown(IkzSysExpert* expert) { return expert; }

TEST(VudEviComPtr, HoldsExactlyOneReferenceOfItsOwn) {
    FakeExpertRef<> expert;
    {
        CQVComPtr<IkzSysExpert> held(expert.expert());
        EXPECT_EQ(refCount(expert.expert()), 2u);
        CQVComPtr<IkzSysExpert> copy(held);
        EXPECT_EQ(refCount(expert.expert()), 3u);
        // A move takes over the copy's reference, so the count stays at 3 and copy is left empty.
        CQVComPtr<IkzSysExpert> moved(std::move(copy));
        EXPECT_FALSE(copy);
        EXPECT_EQ(refCount(expert.expert()), 3u);
        moved.Release();
        EXPECT_FALSE(moved);
        EXPECT_EQ(refCount(expert.expert()), 2u);
    }
    EXPECT_EQ(refCount(expert.expert()), 1u);

    // Attach takes over a reference; Detach hands it back.
    expert.expert()->AddRef();
    CQVComPtr<IkzSysExpert> attached;
    // Attach adds no reference, so it now owns the AddRef above: 1 + 1 = 2.
    attached.Attach(expert.expert());
    EXPECT_EQ(refCount(expert.expert()), 2u);
    // Detach hands the reference back without releasing it, hence the explicit Release afterwards.
    IkzSysExpert* const detached = attached.Detach();
    EXPECT_EQ(detached, expert.expert());
    EXPECT_EQ(refCount(expert.expert()), 2u);
    detached->Release();
}

TEST(VudEviComPtr, AssignmentKeepsTheHeldPointerOfTheSameObject) {
    FakeExpertRef<> expert;
    void* plugPlay = nullptr;
    ASSERT_EQ(expert.expert()->QueryInterface(IID_IkzSysExpertPlugPlay, &plugPlay), S_OK);
    CQVComPtr<IUnknown> viaPlugPlay(static_cast<IkzSysExpertPlugPlay*>(plugPlay));
    // The QueryInterface reference is dropped at once; viaPlugPlay keeps its own.
    static_cast<IkzSysExpertPlugPlay*>(plugPlay)->Release();
    CQVComPtr<IUnknown> viaExpert(asUnknown(expert.expert()));
    // Two different pointers to one object are the precondition for the identity rule tested
    // below.
    ASSERT_NE(viaPlugPlay.get(), viaExpert.get());
    const std::uint32_t before = refCount(expert.expert());

    // Both sides point into the same object, so viaExpert keeps its own pointer and no count
    // changes.
    viaExpert = viaPlugPlay;
    EXPECT_EQ(viaExpert.get(), asUnknown(expert.expert()));
    EXPECT_EQ(refCount(expert.expert()), before);

    // The same pointer, and self-assignment, change nothing either.
    CQVComPtr<IUnknown> same(asUnknown(expert.expert()));
    viaExpert = same;
    viaExpert = viaExpert;
    EXPECT_EQ(viaExpert.get(), asUnknown(expert.expert()));
    // Only the reference held by same was added: before + 1.
    EXPECT_EQ(refCount(expert.expert()), before + 1);
}

TEST(VudEviComPtr, AssignmentOfAnotherObjectOrOfNothingSwapsTheReference) {
    FakeExpertRef<> first;
    FakeExpertRef<> second;
    CQVComPtr<IkzSysExpert> held(first.expert());
    const CQVComPtr<IkzSysExpert> other(second.expert());

    // first is left with FakeExpertRef's single reference; second is held by its FakeExpertRef,
    // other and held, which makes 3.
    held = other;
    EXPECT_EQ(held.get(), second.expert());
    EXPECT_EQ(refCount(first.expert()), 1u);
    EXPECT_EQ(refCount(second.expert()), 3u);

    // Assigning an empty pointer releases the held one.
    held = CQVComPtr<IkzSysExpert>();
    EXPECT_FALSE(held);
    EXPECT_EQ(refCount(second.expert()), 2u);

    held = other;
    EXPECT_EQ(held.get(), second.expert());
    EXPECT_EQ(refCount(second.expert()), 3u);
}

TEST(VudEviExpertPtr, UnloadUninitializesThenReleases) {
    FakeExpertRef<> expert;
    {
        VudEVIAccessor::ExpertPtr owner;
        // The temporary's reference ends with the statement, leaving ExpertPtr's own: 2.
        owner = CQVComPtr<IkzSysExpert>(expert.expert());
        EXPECT_EQ(refCount(expert.expert()), 2u);
        owner.unload();
        EXPECT_FALSE(owner);
        EXPECT_EQ(refCount(expert.expert()), 1u);
        EXPECT_THAT(expert->calls(), ElementsAre("Uninitialize"));
        owner.unload();  // an empty owner does nothing
        // Held again, so that the destructor's unload is checked below.
        owner = CQVComPtr<IkzSysExpert>(expert.expert());
    }
    // The destructor unloads.
    EXPECT_THAT(expert->calls(), ElementsAre("Uninitialize", "Uninitialize"));
    EXPECT_EQ(refCount(expert.expert()), 1u);
}

TEST(VudEviExpertPtr, ReplacingTheExpertReleasesTheOldOneWithoutUninitialize) {
    FakeExpertRef<> first;
    FakeExpertRef<> second;
    VudEVIAccessor::ExpertPtr owner;
    owner = CQVComPtr<IkzSysExpert>(first.expert());
    // Replacement goes through CQVComPtr assignment: first is released, and its empty call list
    // shows no Uninitialize.
    owner = CQVComPtr<IkzSysExpert>(second.expert());
    EXPECT_EQ(owner.get(), second.expert());
    EXPECT_EQ(refCount(first.expert()), 1u);
    EXPECT_TRUE(first->calls().empty());

    owner = CQVComPtr<IkzSysExpert>();
    EXPECT_FALSE(owner);
    EXPECT_EQ(refCount(second.expert()), 1u);
    EXPECT_TRUE(second->calls().empty());
}

}  // namespace
