/*
 * Pins the exact text that signing and transport produce, since client and server must agree byte
 * for byte or signatures stop verifying. Expected results are mostly literals, so a change in
 * ordering, escaping or number formatting fails here. The signature is checked only as a
 * composition of SigningText and Sha1Hex, whose own digests are anchored by known answers.
 */
#include "wire/maker/RequestSigning.h"

#include <gtest/gtest.h>

namespace dc::maker {
namespace {

TEST(RequestSigning, SignedTextIsInKeyOrderWithTheTimestampRepeated) {
    Params params = {{"version", std::string("1.4")},          {"userId", std::string("u1")},
                     {"timestamp", std::string("1700000000")}, {"dataKey", std::string("gem")},
                     {"appKey", std::string("key")},           {"sign", std::string("ignored")}};
    EXPECT_EQ(SigningText(params), "appKey=key&dataKey=gem&timestamp=1700000000&userId=u1&version=1.4"
                                   "1700000000");
    EXPECT_EQ(Sign(params, "secret"), Sha1Hex(SigningText(params) + "secret"));
}

TEST(RequestSigning, ValuesAreFormEscapedOnlyInTheSignedText) {
    Params params = {{"timestamp", std::string("1")}, {"position", std::string("a b/c")}};
    // The closing "11" is the timestamp's value 1 followed by its repetition, with no separator.
    EXPECT_EQ(SigningText(params), "position=a+b%2fc&timestamp=11");
    EXPECT_EQ(ToForm(params), "timestamp=1&position=a b/c");
}

TEST(RequestSigning, UrlEscapeTable) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"azAZ09-._~()*", "azAZ09-._~()*"},
        {"@&;:<>=?\"'/\\!#%+$,{}|^[]`",
         "%40%26%3b%3a%3c%3e%3d%3f%22%27%2f%5c%21%23%25%2b%24%2c%7b%7d%7c%5e%5b%5d%60"},
        {"a b", "a+b"},
        {"\xc3\xa9", "%c3%a9"},
        {std::string("\x01\x7f", 2), "%01%7f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEscape(c.in), c.out) << c.in;
}

TEST(RequestSigning, QueryTextOnTheWireAndBack) {
    struct Case {
        std::string form, wire;
    } cases[] = {
        {"timestamp=1&dataKey=Gem", "timestamp=1&dataKey=Gem"},
        {"dataKey=a b/c", "dataKey=a%20b/c"},
        {"k=100%#x", "k=100%25%23x"},
        {"k=\xc3\xa9\"<>", "k=%c3%a9%22%3c%3e"},
    };
    // A literal "%" has to travel as "%25", or decoding "100%#x" would hit a malformed escape. A
    // space becomes "%20" rather than "+", because PercentDecode leaves "+" alone.
    for (const auto& c : cases) {
        EXPECT_EQ(QueryForWire(c.form), c.wire) << c.form;
        EXPECT_EQ(PercentDecode(c.wire), c.form);
    }
    EXPECT_EQ(PercentDecode("a+b"), "a+b");
    // One bad escape rejects the whole text: "a%g1" yields nothing, not "a".
    for (const char* bad : {"%", "%4", "%zz", "a%g1"})
        EXPECT_FALSE(PercentDecode(bad)) << bad;
}

TEST(RequestSigning, Sha1KnownAnswers) {
    EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(RequestSigning, JsonWritesNumbersBareAndTextsEscaped) {
    Params params = {{"timestamp", std::string("17")},
                     {"num", int32_t{1}},
                     {"value", 1234.5f},
                     {"ratio", 0.1},
                     {"code", std::string("a\"b\\c\n")}};
    // Quoting follows the variant's type, not the content: the timestamp "17" is held as a string
    // and stays quoted.
    EXPECT_EQ(ToJson(params), R"({"timestamp":"17","num":1,"value":1234.5,"ratio":0.1,"code":"a\"b\\c\n"})");
    EXPECT_EQ(ToJson({}), "{}");
}

TEST(RequestSigning, NumberTextForms) {
    EXPECT_EQ(ValueText(5.0f), "5");
    EXPECT_EQ(ValueText(0.1f), "0.1");
    // Nine integer digits exceed the seven allowed, so the value is rounded to 1.234568 and takes
    // exponent form.
    EXPECT_EQ(ValueText(123456789.0f), "1.234568e+08");
    EXPECT_EQ(ValueText(int32_t{-7}), "-7");
    EXPECT_EQ(JsonQuote(std::string("\x01", 1)), "\"\\u0001\"");
}

} // namespace
} // namespace dc::maker
