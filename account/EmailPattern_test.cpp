#include "account/EmailPattern.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

struct Case {
    const char* address;
    bool accepted;
};

// What the original .NET expression accepts and refuses (its conditionals, look-arounds, and
// .NET's Unicode \w and \d), case by case.
const Case kCases[] = {
    {"david.jones@proseware.com", true},
    {"d.j@server1.proseware.com", true},
    {"jones@ms1.proseware.com", true},
    {"j@proseware.com9", true},
    {"js#internal@proseware.com", true},
    {"j_9@[129.126.118.1]", true},
    {"j.s@server1.proseware.com", true},
    {"\"j\\\"s\\\"\"@proseware.com", true}, // a quoted local part with escaped quotes
    {"\"a b\"@proseware.com", true},
    {"dAvid@proseware.com", true},          // only the first and last characters must be lower-case
    {"a_b@b_c.com", true},                  // \w inside the labels takes "_"
    {"ana@b\xC3\xA9.com", true},            // and Unicode letters ("bé")
    {"z@[\xD9\xA1.2.3.4]", true},           // \d is any Unicode decimal digit (Arabic-Indic one)
    {"a@bc.de\n", true},                    // "$" also matches before a final line feed
    {"a@b.abcdefghijklmnopqrstuvwx", true}, // a last label of 24 characters
    {"David.Jones@proseware.com", false},   // upper-case first letter
    {"j.@server1.proseware.com", false},    // the local part ends in a dot
    {"j..s@proseware.com", false},          // two dots in a row
    {"js*@proseware.com", false},           // ends in a symbol
    {"js@proseware..com", false},
    {"js@proseware.c", false}, // a last label of one character
    {"js@proseware.COM", false},
    {"a@b.abcdefghijklmnopqrstuvwxy", false}, // 25 characters
    {"j@[1.2.3]", false},
    {"j@[1234.2.3.4]", false},
    {"\"j\\\"@proseware.com", false}, // the closing quote is escaped
    {"\"unclosed@proseware.com", false},
    {"plainaddress", false},
    {"@proseware.com", false},
    {"", false},
    {"a@bc.de\n\n", false},
    {"a\n@bc.de", false},
    {"a@b\xFF.com", false}, // not UTF-8
};

TEST(EmailPatternTest, AcceptsAndRefusesWhatTheOriginalDoes) {
    for (const Case& test : kCases)
        EXPECT_EQ(IsValidRegistrationEmail(test.address), test.accepted) << "\"" << test.address << "\"";
}

} // namespace
} // namespace dc
