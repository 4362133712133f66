/*
 * Checks how the readers in BackendAnswers treat answer bodies, without a server or a network.
 * Literal JSON texts go through Parse into the readers, which either refuse a wrong shape with an
 * empty optional or hand back the fields. ReadError takes the raw text instead, as it also has to
 * cope with bodies that are not JSON.
 */
#include "platform/backend/BackendAnswers.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

using nlohmann::json;

// With exceptions turned off, text that does not parse gives a discarded value, so "not json"
// reaches the reader as input instead of ending the test here.
json Parse(const char* text) {
    return json::parse(text, nullptr, false);
}

TEST(BackendAnswers, AnswersOfTheWrongShapeAreRefusedNotThrown) {
    const char* logins[] = {
        R"([])",
        R"({"PlayFabId": "A", "SessionTicket": ""})",
        R"({"PlayFabId": 7, "SessionTicket": "t"})",
        R"({"PlayFabId": "A", "SessionTicket": "t", "NewlyCreated": "yes"})",
        R"({"SessionTicket": "t"})",
        "not json",
    };
    for (const char* text : logins)
        EXPECT_FALSE(ReadLoginAnswer(Parse(text))) << text;

    // A key's entry has to be an object with a text "Value": the bare "5", the number 5 and a null
    // value are refused alike.
    const char* userData[] = {
        R"({"Data": []})",
        R"({"Data": {"Coins": 5}})",
        R"({"Data": {"Coins": {"Value": null}}})",
        R"({"Data": {"Coins": "5"}})",
        R"("Data")",
    };
    for (const char* text : userData)
        EXPECT_FALSE(ReadUserData(Parse(text))) << text;

    const char* friends[] = {R"({"Friends": {}})", R"({"Friends": [1]})",
                             R"({"Friends": [{"FriendPlayFabId": 1}]})"};
    for (const char* text : friends)
        EXPECT_FALSE(ReadFriends(Parse(text))) << text;

    EXPECT_FALSE(ReadRelayToken(Parse(R"({"PhotonCustomAuthenticationToken": ["t"]})")));
}

TEST(BackendAnswers, WellFormedAnswersAreRead) {
    auto login = ReadLoginAnswer(Parse(R"({"PlayFabId": "A1", "SessionTicket": "t", "NewlyCreated": true})"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->result.PlayFabId, "A1");
    EXPECT_TRUE(login->result.NewlyCreated);
    EXPECT_EQ(login->sessionTicket, "t");

    auto data =
        ReadUserData(Parse(R"({"Data": {"Coins": {"Value": "5", "Permission": "Public", "Extra": 1}}})"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->at("Coins").Value, "5");
    EXPECT_EQ(data->at("Coins").Permission, "Public");
    // A missing LastUpdated is no error and stays empty, and the unknown "Extra" is ignored.
    EXPECT_EQ(data->at("Coins").LastUpdated, "");
    EXPECT_EQ(ReadUserData(Parse("{}"))->size(), 0u) << "no Data: an empty record";
}

TEST(BackendAnswers, ErrorsKeepTheServersTextOrNameTheStatus) {
    BackendError named =
        ReadError(409, R"({"error": "UsersAlreadyFriends", "errorMessage": "Already friends."})");
    EXPECT_EQ(named.error, "UsersAlreadyFriends");
    EXPECT_EQ(named.errorMessage, "Already friends.");
    EXPECT_EQ(named.httpCode, 409);

    // None of these bodies has a usable "error" text, so name and message come from the status
    // alone.
    for (const char* body : {"<html>oops</html>", R"({"error": 5})", ""}) {
        BackendError plain = ReadError(502, body);
        EXPECT_EQ(plain.error, "ServiceError") << body;
        EXPECT_EQ(plain.errorMessage, "The back-end answered HTTP 502") << body;
    }
}

} // namespace
} // namespace dc
