/*
 * Checks the codec through whole messages: what Encode writes, Decode must give back, and what
 * breaks a bound or the format must be refused. The refusal tests cover both ends, with an empty
 * buffer from the encoder and an error text from the decoder. Malformed packets are mostly made by
 * encoding a valid message and changing single bytes, so they depend on the exact byte layout.
 */
#include "wire/ChatMessages.h"
#include "wire/RelayMessages.h"

#include <gtest/gtest.h>

namespace dc::wire {
namespace {

// On a failed decode the fallback JoinLobby is returned after the error is recorded. A caller's
// std::get for another type then throws, instead of reading an empty optional.
RelayClientMessage RoundTrip(const RelayClientMessage& message) {
    Bytes bytes = EncodeAny(message);
    auto decoded = Decode<RelayClientMessage>(bytes);
    EXPECT_TRUE(decoded.message) << decoded.error;
    return decoded.message.value_or(JoinLobby{});
}

TEST(WireCodec, RelayMessagesSurviveARoundTrip) {
    CreateRoom create;
    create.name = "12345678";
    create.options.maxPlayers = 4;
    create.options.isVisible = false;
    create.options.customProperties = {
        {"pc", Value(500)}, {"m", Value("ClassicTwoPlayer500")}, {"x", Value()}};
    create.options.lobbyProperties = {"pc"};
    auto back = std::get<CreateRoom>(RoundTrip(create));
    EXPECT_EQ(back.name, "12345678");
    EXPECT_EQ(back.options.maxPlayers, 4);
    // Not set above, so this covers a default value travelling over the wire.
    EXPECT_TRUE(back.options.isOpen);
    EXPECT_FALSE(back.options.isVisible);
    EXPECT_EQ(back.options.customProperties, create.options.customProperties);
    EXPECT_EQ(back.options.lobbyProperties, create.options.lobbyProperties);

    RaiseEvent event{.code = 199, .content = Value(-7)};
    auto eventBack = std::get<RaiseEvent>(RoundTrip(event));
    EXPECT_EQ(eventBack.code, 199);
    EXPECT_EQ(eventBack.content, Value(-7));

    Authenticate auth{.appVersion = "1.4", .userId = "A1", .nickname = "A1", .parameters = {{"Token", "t"}}};
    auto authBack = std::get<Authenticate>(RoundTrip(auth));
    EXPECT_EQ(authBack.parameters, auth.parameters);
}

TEST(WireCodec, ServerListsAndChatRoundTrip) {
    JoinedRoom joined;
    joined.created = true;
    joined.name = "r";
    joined.localActorNumber = 2;
    joined.masterActorNumber = 1;
    joined.players = {{1, "A"}, {2, "B"}};
    Bytes bytes = Encode(joined);
    auto decoded = Decode<RelayServerMessage>(bytes);
    ASSERT_TRUE(decoded.message) << decoded.error;
    auto& back = std::get<JoinedRoom>(*decoded.message);
    EXPECT_EQ(back.players.size(), 2u);
    EXPECT_EQ(back.players[1].nickname, "B");
    EXPECT_EQ(back.masterActorNumber, 1);

    StatusUpdate status{.userId = "F", .status = 2, .hasMessage = true, .message = "hi"};
    // The encoded packet is a temporary that is gone after this statement. Reader::Text copies the
    // bytes into the message's own strings, so the result stays usable.
    auto chat = Decode<ChatServerMessage>(Encode(status));
    ASSERT_TRUE(chat.message) << chat.error;
    EXPECT_EQ(std::get<StatusUpdate>(*chat.message).message, "hi");
}

// Each message is one past its bound. Together they reach the check in Text directly, through Val,
// and in List.
TEST(WireCodec, EncoderRefusesFieldsOverTheirBound) {
    EXPECT_TRUE(Encode(JoinRoom{.name = std::string(kMaxNameLength + 1, 'x')}).empty());
    EXPECT_TRUE(
        Encode(RaiseEvent{.code = 1, .content = Value(std::string(kMaxTextLength + 1, 'x'))}).empty());
    AddFriends many;
    many.userIds.assign(kMaxFriends + 1, "id");
    EXPECT_TRUE(Encode(many).empty());
}

// Nine bytes, which the cases below index: 0 version, 1 type, 2 code, 3 value tag, 4 and 5 text
// length (3, 0), 6 to 8 the text "4;2".
Bytes Valid() {
    return Encode(RaiseEvent{.code = 50, .content = Value("4;2")});
}

TEST(WireCodec, DecoderRejectsMalformedPackets) {
    struct Case {
        const char* what;
        Bytes bytes;
        const char* error;
    };
    Bytes truncated = Valid();
    // The length still says 3 but two bytes remain, so the reader stops with "truncated at byte
    // 6".
    truncated.pop_back();
    Bytes trailing = Valid();
    trailing.push_back(0);
    Bytes badVersion = Valid();
    badVersion[0] = kProtocolVersion + 1;
    Bytes badTag = Valid();
    badTag[3] = 9;
    Bytes longText = Valid();
    // Both length bytes at 0xff claim 65535 bytes. The bound is tested before the remaining size,
    // hence "exceeds" and not "truncated".
    longText[4] = 0xff;
    longText[5] = 0xff;
    Bytes badBool = Encode(SetRoomFlags{});
    // Byte 2 is the first after the header, here a boolean.
    badBool[2] = 2;
    const Case cases[] = {
        {"empty", {}, "too short"},
        {"header only of unknown type", {kProtocolVersion, 200}, "unknown message type"},
        {"truncated", truncated, "truncated"},
        {"trailing byte", trailing, "trailing"},
        {"other version", badVersion, "protocol version"},
        {"unknown value tag", badTag, "value tag"},
        {"text over its bound", longText, "exceeds"},
        {"boolean not 0 or 1", badBool, "boolean"},
        {"server message sent to the server", Encode(LeftRoom{}), "unknown message type"},
    };
    // The expected text is only a fragment of the error, so each case must fail for its own reason
    // while the full wording stays free to change.
    for (const Case& c : cases) {
        auto decoded = Decode<RelayClientMessage>(c.bytes);
        EXPECT_FALSE(decoded.message) << c.what;
        EXPECT_NE(decoded.error.find(c.error), std::string::npos) << c.what << ": " << decoded.error;
    }
}

TEST(WireCodec, PropertyTablesHaveOneEncoding) {
    // Two entries written in descending key order, as a hostile sender might.
    Writer w;
    // Built by hand, since encoding a property table would write the keys in ascending order.
    // After "z", the key "a" compares lower and the reader stops there.
    w.U8(kProtocolVersion);
    w.U8(SetRoomProperties::kType);
    w.U16(2);
    w.Text("z", kMaxNameLength);
    w.Val(Value(1));
    w.Text("a", kMaxNameLength);
    w.Val(Value(2));
    auto decoded = Decode<RelayClientMessage>(w.take());
    EXPECT_FALSE(decoded.message);
    EXPECT_NE(decoded.error.find("out of order"), std::string::npos);
}

} // namespace
} // namespace dc::wire
