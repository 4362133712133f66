/*
 * Pins the text form of the relay payloads in both directions: exact encodings, values surviving a
 * round trip, and contents that decoding must refuse. Field order matters, because the text
 * carries no names and swapped fields would still decode.
 */
#include "match/RelayPayload.h"

#include <gtest/gtest.h>

namespace dc {
namespace {

TEST(RelayPayload, EveryEventRoundTripsThroughItsOneEncodingAndDecoding) {
    EXPECT_EQ(EncodePayload(DiceRollPayload{4, 2}), RelayContent("4;2"));
    EXPECT_EQ(EncodePayload(PawnMovePayload{2, 3, 4}), RelayContent("2;3;4"));
    EXPECT_EQ(EncodePayload(PawnRemovePayload{1, 0}), RelayContent("1;0"));
    EXPECT_EQ(EncodePayload(DiceSavePayload{1, 2, 3}), RelayContent("1;2;3"));
    EXPECT_EQ(EncodePayload(BoardDigestPayload{12, 1, 18446744073709551615ull}),
              RelayContent("12;1;18446744073709551615"));

    const auto move = DecodePayload<PawnMovePayload>(EncodePayload(PawnMovePayload{2, 3, 4}));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->pawn, 2);
    EXPECT_EQ(move->seat, 3);
    EXPECT_EQ(move->steps, 4);
    const auto digest =
        DecodePayload<BoardDigestPayload>(EncodePayload(BoardDigestPayload{7, 3, 1ull << 63}));
    ASSERT_TRUE(digest);
    EXPECT_EQ(digest->turn, 7);
    EXPECT_EQ(digest->seat, 3);
    // This value is one above the signed 64-bit maximum, so it survives only if the digest is read
    // as unsigned.
    EXPECT_EQ(digest->digest, 1ull << 63);
    EXPECT_TRUE(DecodePayload<DiceSavePayload>(RelayContent("1;2;3")));
    EXPECT_TRUE(DecodePayload<PawnRemovePayload>(RelayContent("-1;0")))
        << "ranges are the receiver's to check";
}

TEST(RelayPayload, ContentThatIsNotExactlyThePayloadsFieldsIsRefused) {
    // Covers too few and too many fields, stray or doubled separators, letters, spaces, empty
    // text, a number too large for int, and the integer alternative of the content.
    for (const RelayContent& content :
         {RelayContent("4"), RelayContent("4;2;1"), RelayContent("4;"), RelayContent(";4;2"),
          RelayContent("4;;2"), RelayContent("x;2"), RelayContent(" 4;2"), RelayContent("4;2 "),
          RelayContent(""), RelayContent("4;99999999999"), RelayContent(5)})
        EXPECT_FALSE(DecodePayload<DiceRollPayload>(content))
            << (std::holds_alternative<int>(content) ? "int" : std::get<std::string>(content));
    // A minus sign is accepted for signed fields only, so the digest refuses it.
    EXPECT_FALSE(DecodePayload<BoardDigestPayload>(RelayContent("1;2;-3")));
    // One more than the largest 64-bit value must fail rather than wrap to 0.
    EXPECT_FALSE(DecodePayload<BoardDigestPayload>(RelayContent("1;2;18446744073709551616")));
}

} // namespace
} // namespace dc
