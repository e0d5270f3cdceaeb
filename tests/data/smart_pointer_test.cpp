/*
 * These tests check data::ZorSmartPointer, a handle whose holder count lives in an int32_t the
 * caller supplies (through init) or that create sets up. Copies, assignments, clones and
 * assignFrom all share that count. The last release runs the destruct policy, and only for an
 * owning handle; ZorSmartPointerTyped<char> frees its bytes whatever the flag. Tracked records
 * each destruction and Counted records each Release, so every test can check that a resource goes
 * exactly once, or never.
 */
#include "data/smart_pointer.h"

#include <gtest/gtest.h>

namespace {

// Counts its destructions, so tests can see exactly-once destruction.
struct Tracked {
    // The counter lives outside the object, so the test can still read it after the object is
    // gone.
    explicit Tracked(int* destroyed) : destroyed(destroyed) {}
    ~Tracked() { ++*destroyed; }
    int* destroyed;
};

// A COM-style object: destroyed by its last Release.
struct Counted {
    // Starts at one reference, like a freshly made object; Release only counts and decrements and
    // never frees, which is why the last test deletes the object itself.
    int references = 1;
    int* released;
    void Release() {
        ++*released;
        --references;
    }
};

using TrackedHandle = data::ZorSmartPointer<Tracked, data::DeleteDestruct<Tracked>, data::TypeNameFunctor>;

// The first handle is on the heap so it can be deleted while its copy lives: the count drops 2 to
// 1 with no destruction, then 1 to 0 at the copy's scope end, destroying once.
TEST(SmartPointer, CopiesShareAndTheLastOwningReleaseDestroysOnce) {
    int destroyed = 0;
    int32_t count = 0;
    auto* first = new TrackedHandle;
    // The arguments are the resource, the external count, and whether the handle owns the
    // resource; the count becomes 1.
    first->init(new Tracked(&destroyed), &count, true);
    EXPECT_EQ(count, 1);
    {
        TrackedHandle second(*first);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(second.get(), first->get());
        delete first;
        EXPECT_EQ(destroyed, 0) << "a copy still holds the resource";
        EXPECT_EQ(count, 1);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(count, 0);
}

TEST(SmartPointer, AssigningTheSameHolderChangesNothing) {
    int destroyed = 0;
    auto a = TrackedHandle::create(new Tracked(&destroyed));
    TrackedHandle b = a;
    ASSERT_EQ(a.count(), 2);
    // Both already share one count, so assigning must neither add a holder (3) nor drop one (1).
    b = a;
    a = b;
    EXPECT_EQ(a.count(), 2);
    EXPECT_EQ(destroyed, 0);
}

TEST(SmartPointer, AssignmentReleasesThePreviousResource) {
    int destroyedA = 0, destroyedB = 0;
    auto a = TrackedHandle::create(new Tracked(&destroyedA));
    auto b = TrackedHandle::create(new Tracked(&destroyedB));
    // a's old resource had one holder, so giving it up destroys it; b's resource gains a holder,
    // making 2.
    a = b;
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(destroyedB, 0);
    EXPECT_EQ(b.count(), 2);
    EXPECT_TRUE(a.owns());
}

// The resource sits on the stack, so an owning destruct here would delete memory never allocated
// with new.
TEST(SmartPointer, ANonOwningHandleNeverDestroys) {
    int destroyed = 0;
    Tracked resource(&destroyed);
    int32_t count = 0;
    {
        TrackedHandle handle;
        handle.init(&resource, &count, false);
        TrackedHandle copy = handle;
        TrackedHandle other;
        other = copy;
        // Three handles share the count; none owns, so reaching 0 at scope end must leave the
        // resource alone.
        EXPECT_EQ(count, 3);
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(destroyed, 0);
}

// An empty handle has a null resource and a zero count, and copying or assigning it keeps the
// target empty.
TEST(SmartPointer, EmptyHandles) {
    TrackedHandle empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_EQ(empty.getResource(), nullptr);
    EXPECT_EQ(empty.count(), 0);
    TrackedHandle copy = empty;
    copy = empty;
    EXPECT_TRUE(copy.empty());
}

TEST(SmartPointer, CloneAndAssignFromThroughTheAbstractBase) {
    int released = 0;
    using SurfaceHandle =
        data::ZorSmartPointer<Counted, data::DXReleaseDestruct<Counted>, data::SurfaceNameFunctor>;
    auto handle = SurfaceHandle::create(new Counted{1, &released});
    Counted* object = handle.get();
    // clone returns a new heap handle through the abstract base and counts as one more holder.
    data::ZorSmartPointerAbstract* clone = handle.clone();
    EXPECT_EQ(handle.count(), 2);
    EXPECT_EQ(clone->getResource(), object);

    SurfaceHandle target;
    EXPECT_TRUE(target.assignFrom(*clone));
    EXPECT_EQ(handle.count(), 3);

    // A handle of another kind refuses to share and stays as it was.
    TrackedHandle other;
    // assignFrom refuses a source of a different kind and returns false, leaving the target
    // unchanged.
    EXPECT_FALSE(other.assignFrom(*clone));
    EXPECT_TRUE(other.empty());

    // Holders drop 3, 2, 1, and only the last release calls Release.
    delete clone;
    target.release();
    EXPECT_EQ(released, 0);
    handle.release();
    EXPECT_EQ(released, 1);
    delete object;
}

// Both cube and volume textures report "Texture"; the typed pointer reports "Data".
TEST(SmartPointer, KindNames) {
    struct Case {
        std::string name;
        const char* expected;
    };
    auto nameOf = [](const data::ZorSmartPointerAbstract& h) {
        std::string s;
        h.typeName(s);
        return s;
    };
    const Case cases[] = {
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::TextureNameFunctor>()), "Texture"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::CubeTextureNameFunctor>()),
         "Texture"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::VolumeTextureNameFunctor>()),
         "Texture"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::SurfaceNameFunctor>()), "Surface"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::EffectNameFunctor>()), "Effect"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::MeshNameFunctor>()), "Mesh"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::SkinnedMeshNameFunctor>()),
         "SkinnedMesh"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::CSGMeshNameFunctor>()), "CSGMesh"},
        {nameOf(data::ZorSmartPointer<int, data::NullDestruct<int>, data::TypeNameFunctor>()), "Undefined"},
        {nameOf(data::ZorSmartPointerTyped<char>()), "Data"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.name, c.expected);
}

TEST(SmartPointerTyped, SharesBytesAndFreesThemWithTheLastRelease) {
    int32_t count = 0;
    char* bytes = new char[16]();
    data::ZorSmartPointerTyped<char> a;
    a.init(bytes, &count, false);  // the owning flag does not matter for byte arrays
    {
        data::ZorSmartPointerTyped<char> b;
        ASSERT_TRUE(b.assignFrom(a));
        EXPECT_EQ(b.get(), bytes);
        EXPECT_EQ(count, 2);
        // b already shares a's bytes, so the count stays at 2.
        b = a;
        EXPECT_EQ(count, 2);
    }
    EXPECT_EQ(count, 1);
    a.release();  // frees the array; ASan reports a leak or a double free otherwise
    EXPECT_EQ(count, 0);
    EXPECT_EQ(a.get(), nullptr);
}

}  // namespace
