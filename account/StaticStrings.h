/*
 * Gives the client one shared set of texts, prices, rewards and timing values, read as static
 * members without an instance. Because the members are inline, many source files can include this
 * header and still share one object per name. Four strings are not const, so that start-up can
 * replace them; nothing here locks, so they have to be written before other code reads them.
 * Several arrays belong together by index.
 */
#pragma once

#include <array>
#include <string>

namespace dc {

// The fixed configuration values that many screens read. Everything here is set at start-up and
// read-only afterwards. The deployment identifiers and addCoinsHackString are settings of the
// client's configuration (ApplyDeploymentSettings, before the first world runs); the values
// below are the defaults.
struct StaticStrings {
    inline static const std::string notificationTitle = "Dice Court";
    inline static const std::string notificationMessage = "Get your FREE fortune spin!";
    inline static const float WaitTimeUntilStartWithBots = 5.0f;

    // Deployment settings: the back-end title (5 characters), the relay and chat applications
    // (GUID text), and the nickname that grants coins (14 characters).
    inline static std::string PlayFabTitleID = "DC14A";
    // Has to equal the default relayAppId of server::BackendOptions; StaticStrings_test compares
    // the two and expects 36 characters, so change both sides together.
    inline static std::string PhotonAppID = "6f1c2a4e-93b0-4d5e-a7c8-2b9e0d4f1a63";
    // The test checks only the length of this one, 36 characters, and compares it with no server
    // default.
    inline static std::string PhotonChatID = "c83e5b17-0a2d-4f69-b4e1-7d5a92c6e0f8";

    inline static const std::string facebookShareLinkTitle = "";
    inline static const std::string SharePrivateLinkMessage = "";
    inline static const std::string SharePrivateLinkMessage2 = "";
    inline static const std::string ShareScreenShotText = "";
    // StartScriptController prints this amount and the next on the login screen. The three numbers
    // fit together: 2500 + 7500 = 10000, so a change to one upsets that sum.
    inline static const int initCoinsCountGuest = 2500;
    inline static const int initCoinsCountFacebook = 10000;
    inline static const int CoinsForLinkToFacebook = 7500;
    inline static const int rewardForVideoAd = 250;
    inline static const std::string facebookInviteMessage = "Come play this great game!";
    inline static const int rewardCoinsForFriendInvite = 250;
    inline static const int rewardCoinsForShareViaFacebook = 50;

    inline static std::string addCoinsHackString = "dicecourt-gold";

    // This text and "is starting" have no subject and read on from a name, while "You start, good
    // luck" stands alone.
    inline static const std::string runOutOfTime = "ran out of time";
    inline static const std::string waitingForOpponent = "Waiting for your opponent";
    inline static const std::string youAreBreaking = "You start, good luck";
    inline static const std::string opponentIsBreaking = "is starting";
    inline static const std::string IWantPlayAgain = "I want to play again!";
    inline static const std::string cantPlayRightNow = "Can't play right now";
    inline static const std::string offlineModePlayer1Name = "Player 1";
    inline static const std::string offlineModePlayer2Name = "Player 2";
    inline static const float photonDisconnectTimeout = 0.2f;
    inline static const float photonDisconnectTimeoutLong = 300.0f;
    // Ascending stakes, paired by index with bidValuesStrings: bidValues[4] is 250000 and its
    // label is "250k". The size is part of the type: removing an entry but keeping 8 leaves a
    // silent 0 at the end, while a ninth entry does not compile.
    inline static const std::array<int, 8> bidValues = {500,    2000,    10000,   50000,
                                                        250000, 1000000, 2000000, 5000000};
    inline static const std::array<std::string, 8> bidValuesStrings = {"500",  "2000", "10k", "50k",
                                                                       "250k", "1M",   "2M",  "5M"};
    inline static const bool isFourPlayerModeEnabled = true;
    inline static const std::string SoundsKey = "EnableSounds";
    inline static const std::string VibrationsKey = "EnableVibrations";
    inline static const std::string NotificationsKey = "EnableNotifications";
    inline static const std::string FriendsRequestesKey = "EnableFriendsRequestes";
    inline static const std::string PrivateRoomKey = "EnablePrivateRoomRequestes";
    inline static const std::array<std::string, 18> chatMessages = {"Please don't kill",
                                                                    "Play Fast",
                                                                    "I will eat you",
                                                                    "You are good",
                                                                    "Well played",
                                                                    "Today is your day",
                                                                    "Hehehe",
                                                                    "Unlucky",
                                                                    "Thanks",
                                                                    "Yeah",
                                                                    "Remove Blockade",
                                                                    "Good Game",
                                                                    "Oops",
                                                                    "Today is my day",
                                                                    "All the best",
                                                                    "Hi",
                                                                    "Hello",
                                                                    "Nice move"};
    // One price for each name in chatNames, by index: chatPrices[0], 1000, goes with "Motivate",
    // and the other five are 3000.
    inline static const std::array<int, 6> chatPrices = {1000, 3000, 3000, 3000, 3000, 3000};
    // Five entries, not six: index 5 is valid for the chat arrays but past the end here.
    inline static const std::array<int, 5> emojisPrices = {1000, 3000, 5000, 5000, 5000};
    inline static const std::array<std::string, 6> chatNames = {"Motivate", "Emoticons", "Cheers",
                                                                "Gags",     "Laughing",  "Talking"};
    // Row r holds the messages of chatNames[r]: chatMessagesExtended[3][1] is "LOL", from "Gags".
    // The doubled outer braces are needed, since with a single pair the first row would be taken
    // for the whole inner array and the rest would not compile.
    inline static const std::array<std::array<std::string, 6>, 6> chatMessagesExtended = {{
        {"Never give up", "You can do it", "I know you have it in you!", "You play like a pro!",
         "You can win now!", "You're great!"},
        {":)", ":(", ":o", ";D", ":P", ":|"},
        {"Keep it going", "Go opponents!", "Fabulastic", "You're awesome", "Best shot ever",
         "That was amazing"},
        {"OMG", "LOL", "ROFL", "O'RLY?!", "CYA", "YOLO"},
        {"Hahaha!!!", "Ho ho ho!!!", "Mwhahahaa", "Jejeje", "Booooo!", "Muuuuuuuhhh!"},
        {"Yes", "No", "I don't know", "Maybe", "Definitely", "Of course"},
    }};
};

} // namespace dc
