/*
 * Covers the base object layer: reference counts and the autorelease pool, weak references, the
 * ordered dictionary, string conversions, the random generator and object callbacks. Objects from
 * create() belong to the pool until it is cleared, while those made with new belong to the caller.
 * Several tests compare the global live object count, so tests that fill the pool clear it before
 * they finish.
 */
#include <gtest/gtest.h>

#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/base/Values.h"

using namespace engine;

// The count goes from 1 (owned by the pool) to 2 by retain, back to 1 when the pool is cleared,
// and to 0 by the final release, which destroys the object.
TEST(RefTest, AutoreleasePoolReleasesOncePerDrain) {
    std::size_t before = Ref::liveCount();
    String* s = String::create("x");
    s->retain();
    AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(s->getReferenceCount(), 1u);
    EXPECT_EQ(Ref::liveCount(), before + 1);
    s->release();
    EXPECT_EQ(Ref::liveCount(), before);
}

// The weak reference adds nothing to the count, so a single release destroys the string. wasSet()
// stays true afterwards, which tells an expired reference from one that never had a target.
TEST(RefTest, WeakRefExpiresWithItsObject) {
    auto* s = new String("y");
    WeakRef<String> weak(s);
    EXPECT_EQ(weak.get(), s);
    s->release();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_TRUE(weak.wasSet());
}

// Storing under an existing key swaps the value but not the position. "b" is set first and again
// last, yet it stays in front of "a", and there are three keys, not four.
TEST(DictionaryTest, IteratesInInsertionOrderAndKeepsPlaceOnReplace) {
    Dictionary* d = Dictionary::create();
    d->setObject(String::create("1"), "b");
    d->setObject(String::create("2"), "a");
    d->setObject(String::create("3"), "c");
    d->setObject(String::create("4"), "b");
    Array* keys = d->allKeys();
    ASSERT_EQ(keys->count(), 3u);
    EXPECT_EQ(as<String>(keys->objectAtIndex(0))->getString(), "b");
    EXPECT_EQ(as<String>(keys->objectAtIndex(1))->getString(), "a");
    EXPECT_EQ(d->valueForKey("b")->getString(), "4");
    d->removeObjectForKey("a");
    EXPECT_EQ(d->valueForKey("c")->getString(), "3");
    // valueForKey gives an empty string object for a missing key, so its result can be read
    // without a null check. objectForKey returns null instead.
    EXPECT_EQ(d->valueForKey("missing")->getString(), "");
    AutoreleasePool::getInstance()->clear();
}

// Integer and string keys are separate: 10 does not match "10". The key is written as intptr_t so
// that the integer overload is chosen.
TEST(DictionaryTest, IntegerKeysAndExactKinds) {
    Dictionary* d = Dictionary::create();
    d->setObject(Integer::create(7), intptr_t{10});
    EXPECT_EQ(as<Integer>(d->objectForKey(intptr_t{10}))->getValue(), 7);
    EXPECT_EQ(d->objectForKey("10"), nullptr);
    EXPECT_TRUE(isExactly<Integer>(d->objectForKey(intptr_t{10})));
    EXPECT_FALSE(isExactly<String>(d->objectForKey(intptr_t{10})));
    AutoreleasePool::getInstance()->clear();
}

// The integer conversion cuts off fractions and stops at the limits of int. "4294967297" is 2^32 +
// 1 and would wrap round to 1, but must give 2147483647. The boolean follows the text, not the
// number: "abc" is true although its integer value is 0, while "" and "0" are false.
TEST(StringTest, Conversions) {
    struct Case { const char* text; int i; float f; bool b; };
    const Case cases[] = {{"", 0, 0.0f, false}, {"12", 12, 12.0f, true}, {"-3", -3, -3.0f, true},
                          {"2.5", 2, 2.5f, true}, {"0", 0, 0.0f, false}, {"abc", 0, 0.0f, true},
                          {"100000000000000000000", 2147483647, 1e20f, true},
                          {"-4294967296", -2147483647 - 1, -4294967296.0f, true},
                          {"4294967297", 2147483647, 4294967297.0f, true}};
    for (const auto& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << c.text;
        EXPECT_FLOAT_EQ(s.floatValue(), c.f) << c.text;
        EXPECT_EQ(s.boolValue(), c.b) << c.text;
    }
}

// Pins the exact sequence for a fixed seed. lrand48 gives the top 31 bits of a 48-bit state, so
// results are never negative, and the second value checks that the state advances between calls.
TEST(RandomTest, MatchesThe48BitGenerator) {
    Random r;
    r.seed(0);
    // srand48(0); lrand48() gives these first values.
    EXPECT_EQ(r.next(), 366850414L);
    EXPECT_EQ(r.next(), 1610402240L);
}

namespace {
// A callback target that gives up its own last reference while its handler is running.
class SelfReleasing : public Ref {
public:
    void onCall(Ref*) {
        if (owner) {
            // The pointer is copied and cleared before the release, so a second call would not
            // release again.
            Ref* self = owner;
            owner = nullptr;
            self->release();
        }
        // Reads a member after the release, so the object has to stay alive until the handler
        // returns. Whoever makes the call must see to that.
        ++(*calls);
    }
    Ref* owner = nullptr;
    int* calls = nullptr;
};
}  // namespace

// The reference from new is the only one, and the handler drops it. invoke returns true because
// the handler ran. Afterwards the target reads as null, and the next invoke returns false without
// a call.
TEST(ObjectCallbackTest, TargetMayLetItselfGoAndIsThenDropped) {
    int calls = 0;
    auto* target = new SelfReleasing();
    target->owner = target;
    target->calls = &calls;
    ObjectCallback callback;
    callback.target.reset(target);
    callback.selector = callfuncO_selector(&SelfReleasing::onCall);
    EXPECT_TRUE(callback.invoke(nullptr));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(callback.target.get(), nullptr);
    EXPECT_FALSE(callback.invoke(nullptr));
    EXPECT_EQ(calls, 1);
}
