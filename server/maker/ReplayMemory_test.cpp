/*
 * Pins down how a memory with a fixed number of places answers repeated requests. A kept answer is
 * replayed without running the work again, an answer the predicate turns down is not, and a full
 * memory refuses new keys.
 */
#include "server/maker/ReplayMemory.h"

#include <gtest/gtest.h>

using dc::maker::ReplayMemory;

TEST(ReplayMemory, ARepeatGetsTheFirstAnswerUntilItExpiresAndAFullMemoryRefuses) {
    ReplayMemory<int> memory(2);
    int carriedOut = 0;
    auto carryOut = [&] { return ++carriedOut; };
    auto always = [](int) { return true; };
    EXPECT_EQ(memory.Once("a", 100, 0, carryOut, always), 1);
    EXPECT_EQ(memory.Once("a", 100, 50, carryOut, always), 1);
    EXPECT_EQ(memory.Once("b", 200, 50, carryOut, always), 2);
    EXPECT_EQ(memory.Once("c", 200, 50, carryOut, always), std::nullopt); // full
    EXPECT_EQ(carriedOut, 2);
    // Past its window "a" is forgotten, which makes room.
    EXPECT_EQ(memory.Once("c", 200, 101, carryOut, always), 3);
    // "b" and "c" now hold both places until 200, so even the key known earlier is refused.
    EXPECT_EQ(memory.Once("a", 300, 101, carryOut, always), std::nullopt);
}

TEST(ReplayMemory, AnAnswerNotKeptLetsTheSameRequestBeCarriedOutAgain) {
    ReplayMemory<int> memory(10);
    int carriedOut = 0;
    auto carryOut = [&] { return ++carriedOut; };
    auto keepEven = [](int answer) { return answer % 2 == 0; };
    // 1 is odd and not kept, so the second call runs again; its 2 is kept and replayed by the
    // third.
    EXPECT_EQ(memory.Once("a", 100, 0, carryOut, keepEven), 1);
    EXPECT_EQ(memory.Once("a", 100, 0, carryOut, keepEven), 2);
    EXPECT_EQ(memory.Once("a", 100, 0, carryOut, keepEven), 2);
}
