/*
 * Pins what Hash32 gives for known text, empty or null input and numbers, which hash as their
 * decimal text, and checks that its ordering is unsigned.
 */
#include <gtest/gtest.h>

#include "Misc/Hash32.h"

using Qel::Hash32;

TEST(Hash32, KnownValues) {
    EXPECT_EQ(Hash32("abc").value(), 0xC8232689u);
    EXPECT_EQ(Hash32("").value(), 0u);
    EXPECT_EQ(Hash32(static_cast<const char*>(nullptr)).value(), 0u);
    EXPECT_EQ(Hash32("abc", 0).value(), 0u);
    EXPECT_EQ(Hash32(nullptr, 3).value(), 0u);
    EXPECT_EQ(Hash32("abcdef", 3), Hash32("abc"));
    EXPECT_EQ(Hash32().value(), 0u);
}

TEST(Hash32, NumbersHashTheirText) {
    EXPECT_EQ(Hash32(5), Hash32("5"));
    EXPECT_EQ(Hash32(5u), Hash32("5"));
    EXPECT_EQ(Hash32(-1), Hash32("-1"));
    // The same bits printed as unsigned read 4294967295, so the signed and unsigned constructors
    // need separate number formatting.
    EXPECT_EQ(Hash32(static_cast<unsigned>(-1)), Hash32("4294967295"));
    EXPECT_TRUE(Hash32("12") == 12);
    EXPECT_TRUE(Hash32("12") == 12u);
    EXPECT_TRUE(Hash32("12") == "12");
    EXPECT_TRUE(Hash32("12") != "13");
}

TEST(Hash32, OrderIsUnsigned) {
    Hash32 a("abc");  // 0xC8232689: large as unsigned, negative as signed
    Hash32 b("5");
    // The order is checked against value() because 0xC8232689 would count as negative in a signed
    // comparison.
    EXPECT_EQ(a < b, a.value() < b.value());
    EXPECT_EQ(a > b, a.value() > b.value());
    EXPECT_NE(Hash32("dlc/ssba/0001.ssba"), Hash32("dlc/ssba/0002.ssba"));
}
