/*
 * Runs the address check over good and bad samples, printing the sample that fails, and compares
 * one normalized address.
 */
#include "server/backend/EmailAddress.h"

#include <gtest/gtest.h>

using namespace dc::server;

TEST(EmailAddress, AcceptsOrdinaryAddressesAndRefusesMalformedOnes) {
    for (const char* good : {"ann@example.com", "Ann.Lee+dice@mail.example.co.uk", "a1@b-c.de"})
        EXPECT_TRUE(IsValidEmailAddress(good)) << good;
    for (const char* bad :
         {"", "ann", "ann@", "@example.com", "ann@example", "ann@example.c", "ann@@example.com",
          "an n@example.com", "ann..lee@example.com", ".ann@example.com", "ann@-example.com",
          "ann@example.c0m", "x'); DROP TABLE accounts; --@example.com"})
        EXPECT_FALSE(IsValidEmailAddress(bad)) << bad;
    // 250 plus 12 characters make 262, so the limit of 254 refuses this address before its local
    // part is measured.
    EXPECT_FALSE(IsValidEmailAddress(std::string(250, 'a') + "@example.com"));
    EXPECT_EQ(NormalizedEmailAddress("Ann@Example.COM"), "ann@example.com");
}
