// Two dicecourt processes on one dicecourt-server become friends in a match, see each other come
// online and go offline as the other process starts and stops, and play a challenge from the
// friends list in a private room to its finish window.
#include "harness/ChildProcess.h"
#include "harness/OnlineDevice.h"
#include "harness/RecordFiles.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace dc {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Game time inside a match runs this much faster; the menu keeps real time.
constexpr const char* kMatchTimeScale = "20";

// Waits in the menu until the test ends the process.
const std::string kStayInTheMenu = "wait 900\n";

const std::string kToTheFinishAndBack = "until Canvas/GameFinishWindow/Window active 180\n"
                                        "click Canvas/GameFinishWindow/Window/LeaveButton\n"
                                        "until Canvas/Menu/QuickGameButton active 30\n";

// The friends window, until its one row shows the friend in that state.
std::string FriendIs(const std::string& state) {
    return "until FriendsWindow/List/Friend/Status text=" + state + " 120\n";
}

const std::string kOpenFriends = "until Canvas/Menu/FriendsButton active 60\n"
                                 "click Canvas/Menu/FriendsButton\n";

// A quick game; in the match A opens the opponent's information and adds them as a friend.
const std::string kAddsAFriendInAMatch = "until Canvas/Menu/QuickGameButton active 60\n"
                                         "click Canvas/Menu/QuickGameButton\n"
                                         // A's first turn: every device is in the match, so B
                                         // hears the request (a fixed wait was too short under load).
                                         "until Canvas/Player0/Main/Timer active 120\n"
                                         "click Canvas/Player2/Main/Avatar\n"
                                         "until PlayerInfoWindow/Window/AddFriendButton active 10\n"
                                         "click PlayerInfoWindow/Window/AddFriendButton\n"
                                         "until AddedFriendWindow active 30\n"
                                         "click AddedFriendWindow/Close\n" +
                                         kToTheFinishAndBack;

// The same quick game; B accepts the friend request that comes.
const std::string kAcceptsAFriendInAMatch = "until Canvas/Menu/QuickGameButton active 60\n"
                                            "click Canvas/Menu/QuickGameButton\n"
                                            "until InvitationDialog/AcceptButton active 60\n"
                                            "click InvitationDialog/AcceptButton\n"
                                            "until AddedFriendWindow active 30\n"
                                            "click AddedFriendWindow/Close\n" +
                                            kToTheFinishAndBack;

// A record without what each device holds for itself.
std::vector<std::string> Record(const fs::path& file) {
    return OnlineDevice::Comparable(ReadLines(file));
}

// How often the process logged that its friend's presence became `status`.
int PresenceNotices(const ChildProcess& process, int status) {
    std::istringstream lines(process.output());
    const std::string to = " to: " + std::to_string(status);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.find("Status change for: ") != std::string::npos && line.ends_with(to);
    return count;
}

// The end of what a process wrote, where a script that failed says why.
std::string Tail(const ChildProcess& process) {
    const std::string output = process.output();
    return output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
}

class FriendsProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        server::ServerHostOptions options;
        options.dataDir = dir.path() / "server";
        // A killed process stops answering; the chat notices within a few seconds.
        options.chat.transport.peerTimeoutMs = 3000;
        host = std::make_unique<server::ServerHost>(options);
        host->Start();
    }

    fs::path Data(const std::string& player) const { return dir.path() / player; }

    std::unique_ptr<ChildProcess> Start(const std::string& name, const std::string& player,
                                        const std::string& script) {
        const fs::path file = dir.path() / (name + ".script");
        std::ofstream(file) << script;
        return std::make_unique<ChildProcess>(
            DICECOURT_BINARY,
            std::vector<std::string>{"--headless", "--verbose", "--autoplay", "--time-scale", kMatchTimeScale,
                                     "--server", "http://127.0.0.1:" + std::to_string(host->port("backend")),
                                     "--data", Data(player).string(), "--script", file.string()},
            dir.path() / (name + ".out"));
    }

    // Until the process has logged `count` notices of its friend's presence becoming `status`.
    void SeesFriend(const ChildProcess& process, int status, int count) {
        EXPECT_TRUE(WaitFor([&] { return PresenceNotices(process, status) >= count; }, seconds(240)))
            << process.outputFile() << "\n"
            << Tail(process);
    }

    server::TempDir dir;
    std::unique_ptr<server::ServerHost> host;
};

TEST_F(FriendsProcesses, FriendsFromAMatchSeeEachOthersPresenceAndPlayAChallenge) {
    // A match: A makes the room, B joins it; A adds B, B accepts.
    auto a = Start("a1", "a", kAddsAFriendInAMatch + kOpenFriends + FriendIs("Online") + kStayInTheMenu);
    ASSERT_TRUE(WaitFor([&] { return a->output().find("OnCreatedRoom") != std::string::npos; }, seconds(60)))
        << Tail(*a);
    auto b = Start("b1", "b", kAcceptsAFriendInAMatch + kOpenFriends + FriendIs("Online") + kStayInTheMenu);
    SeesFriend(*a, 2, 1);
    SeesFriend(*b, 2, 1);
    ASSERT_FALSE(HasFailure());

    // B stops and starts again; then A does.
    b->Wait(seconds(0));
    SeesFriend(*a, 0, 1);
    b = Start("b2", "b",
              kOpenFriends + FriendIs("Online") +
                  "until InvitationDialog/AcceptButton active 240\n"
                  "click InvitationDialog/AcceptButton\n" +
                  kToTheFinishAndBack);
    SeesFriend(*a, 2, 2);
    SeesFriend(*b, 2, 1);
    ASSERT_FALSE(HasFailure());
    a->Wait(seconds(0));
    SeesFriend(*b, 0, 1);

    // A challenges B from the friends list; B accepts and both play the private room's match.
    a = Start("a2", "a",
              kOpenFriends + FriendIs("Online") +
                  // A row shows once its friend's name has come.
                  "until FriendsWindow/List/Friend/InviteFriendButton active 60\n"
                  "click FriendsWindow/List/Friend/InviteFriendButton\n"
                  // The room's owner starts once the friend is in.
                  "until Slots/Slot0/Avatar active 240\n"
                  "click MatchPlayers/StartButton\n" +
                  kToTheFinishAndBack);
    SeesFriend(*b, 2, 2);
    EXPECT_EQ(a->Wait(seconds(300)), 0) << a->outputFile() << "\n" << Tail(*a);
    EXPECT_EQ(b->Wait(seconds(60)), 0) << b->outputFile() << "\n" << Tail(*b);
    if (HasFailure()) return;
    const std::vector<std::string> record = Record(NewestMatchRecord(Data("a")));
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(Record(NewestMatchRecord(Data("b"))), record) << "one match, the same on both devices";
    for (const char* player : {"a", "b"})
        EXPECT_EQ(RecordCount(Data(player)), 2)
            << player << ": the match that made them friends and the challenge";
}

} // namespace
} // namespace dc
