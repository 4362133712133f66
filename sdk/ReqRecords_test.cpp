/*
 * Checks without server or device how ParseReqContainer fills envelopes from JSON text, with
 * defaults for absent or mistyped fields and none for bodies that are not objects, and that a
 * record survives being written and read back.
 */
#include "sdk/ReqContainer.h"

#include <gtest/gtest.h>

namespace dc::QiriSDK {
namespace {

TEST(ReqRecords, MembersAreMatchedByNameAndAbsentOnesKeepDefaults) {
    auto envelope = ParseReqContainer<ReqLogin>(
        R"({"code":0,"msgEn":"ok","data":{"userId":"42","isWarn":true,"unknown":1,
          "isBlock":"yes","forceVersion":7}})");
    ASSERT_TRUE(envelope);
    EXPECT_EQ(envelope->code, ReqCode::Success);
    EXPECT_EQ(envelope->msgEn, "ok");
    EXPECT_EQ(envelope->msg, "");
    EXPECT_EQ(envelope->data.userId, "42");
    EXPECT_TRUE(envelope->data.isWarn);
    EXPECT_FALSE(envelope->data.isBlock);       // wrong kind keeps the default
    EXPECT_EQ(envelope->data.forceVersion, ""); // likewise
}

TEST(ReqRecords, NestedListsAndTheirDefaults) {
    auto envelope = ParseReqContainer<ReqAds>(
        R"({"code":0,"data":{"DefaultName":"g","AdsList":[
          {"Name":"g","AppID":{"Android":"app"},"Weight":3},{}]}})");
    ASSERT_TRUE(envelope);
    ASSERT_EQ(envelope->data.AdsList.size(), 2u);
    const AdsInfo& first = envelope->data.AdsList[0];
    EXPECT_EQ(first.AppID.Android, "app");
    EXPECT_EQ(first.AppID.IOS, "");
    EXPECT_EQ(first.Weight, 3);
    const AdsInfo& second = envelope->data.AdsList[1];
    // The second entry is {}, so these values are the defaults of AdsInfo.
    EXPECT_EQ(second.Type, "GoogleAds");
    EXPECT_EQ(second.Weight, 1);
    EXPECT_EQ(second.MaxSuccessCount, 20);
    EXPECT_EQ(second.MaxFailCount, 5);
}

TEST(ReqRecords, ErrorCodeAndMissingData) {
    auto envelope = ParseReqContainer<ReqQuery>(R"({"code":10016,"msgEn":"Insufficient balance"})");
    ASSERT_TRUE(envelope);
    // The number is cast straight to ReqCode, so 10016 has to be the enumerator's value.
    EXPECT_EQ(envelope->code, ReqCode::InsufficientBalance);
    EXPECT_EQ(envelope->data.value, 0.0f);
}

TEST(ReqRecords, BodiesThatAreNotAnObjectGiveNoEnvelope) {
    // The first three bodies fail to parse, which gives a discarded value since exceptions are
    // turned off. The last three are valid JSON and are turned down by the object check.
    for (const char* body : {"", "not json", "{\"code\":0", "[1,2]", "12", "null"}) {
        EXPECT_FALSE(ParseReqContainer<ReqTime>(body)) << body;
    }
}

TEST(ReqRecords, WritingGivesBackWhatWasRead) {
    ReqAds ads;
    ads.DefaultName = "g";
    AdsInfo info;
    info.Name = "v";
    info.Type = "VideoNetAds";
    info.RewardedVideoID.Android = "rv";
    ads.AdsList.push_back(info);
    // Nested records are converted too: the list, its entry and the id inside it become JSON here
    // and records again below.
    nlohmann::json written = ads;
    EXPECT_EQ(written["AdsList"][0]["RewardedVideoID"]["Android"], "rv");
    ReqAds again = written.get<ReqAds>();
    EXPECT_EQ(again.AdsList[0].Type, "VideoNetAds");
    EXPECT_EQ(again.AdsList[0].RewardedVideoID.Android, "rv");
    EXPECT_EQ(again.DefaultName, "g");
}

} // namespace
} // namespace dc::QiriSDK
