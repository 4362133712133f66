// The rules checks that every device of an online match runs on its own board: a board locked
// by the home-entry condition is lifted at the same hand-over everywhere, and a device whose
// board drifted apart is noticed by the others at the next hand-over.

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "harness/LockstepOnLoopback.h"
#include "match/GameManager.h"
#include "match/LudoPathObjectController.h"
#include "match/LudoPawnController.h"
#include "match/PlayerObject.h"
#include "platform/analytics/Analytics.h"

#include <functional>
#include <gtest/gtest.h>

namespace dc {
namespace {

// Nobody rolls: each turn ends when its player's timer runs out on that player's device, which
// hands the turn over on every device.
class LockstepRules : public LockstepOnLoopback {
protected:
    void Start(MyGameMode mode) {
        LockstepOptions options = Options(2, 2, mode, 5);
        options.automaticPlayers = false;
        match = std::make_unique<LockstepMatch>(options, Services());
        ASSERT_TRUE(match->Start()) << match->error();
        ASSERT_TRUE(match->RunUntilReady()) << match->error();
    }

    // The test hook: puts a pawn of `seat` on its path entry on one device only, as if it had
    // walked there.
    void Place(int device, int seat, int pawnIndex, int entry) {
        World::Scope scope(match->world(device));
        GameManager& game = GameManager::Instance();
        auto& pawn =
            *game.playerObjects[size_t(seat)]->pawns[size_t(pawnIndex)]->GetComponent<LudoPawnController>();
        if (pawn.currentPosition >= 0) pawn.path[size_t(pawn.currentPosition)]->RemovePawn(&pawn);
        pawn.currentPosition = entry;
        pawn.isOnBoard = true;
        pawn.state = PawnState::Standing;
        pawn.path[size_t(entry)]->AddPawn(&pawn);
    }
    void Join(int device, int seat, int mainIndex, int otherIndex) {
        World::Scope scope(match->world(device));
        GameManager& game = GameManager::Instance();
        auto pawn = [&](int index) {
            return game.playerObjects[size_t(seat)]->pawns[size_t(index)]->GetComponent<LudoPawnController>();
        };
        pawn(mainIndex)->pawnInJoint = pawn(otherIndex);
        pawn(mainIndex)->mainInJoint = true;
        pawn(otherIndex)->pawnInJoint = pawn(mainIndex);
    }
    PlayerObject& Seat(int device, int seat) {
        return *match->world(device).singleton<GameManager>().playerObjects[size_t(seat)];
    }
    bool Run(const std::function<bool()>& done) { return match->Run(120, done); }

    std::unique_ptr<LockstepMatch> match;
};

TEST_F(LockstepRules, TheTwoLockPositionsAreLiftedAtTheNextHandOverOnEveryDevice) {
    struct LockCase {
        const char* name;
        MyGameMode mode;
        bool joints;
    };
    for (const LockCase& c : {LockCase{"every pawn waits on entry 50", MyGameMode::Quick, false},
                              LockCase{"two joints on 49 and 50", MyGameMode::Master, true}}) {
        ASSERT_NO_FATAL_FAILURE(Start(c.mode)) << c.name;
        for (int device = 0; device < match->devices(); ++device) {
            for (int seat : {0, 1})
                for (int pawn = 0; pawn < 4; ++pawn)
                    Place(device, seat, pawn, c.joints && seat == 0 && pawn < 2 ? 49 : 50);
            if (c.joints) {
                Join(device, 0, 0, 1);
                Join(device, 0, 2, 3);
            }
        }
        auto liftedEverywhere = [&] {
            for (int device = 0; device < match->devices(); ++device)
                for (int seat : {0, 1})
                    if (!Seat(device, seat).canEnterHome) return false;
            return true;
        };
        ASSERT_TRUE(Run(liftedEverywhere)) << c.name << ": " << match->error();
        for (int device = 0; device < match->devices(); ++device) {
            for (int seat : {0, 1})
                EXPECT_FALSE(Seat(device, seat).homeLockObjects->activeSelf())
                    << c.name << " device " << device;
            EXPECT_TRUE(match->world(device).log().Contains("Home-entry condition lifted")) << c.name;
            EXPECT_FALSE(match->world(device).log().Contains("Desync at turn")) << c.name;
        }
        EXPECT_FALSE(match->Desynced()) << c.name;
    }
}

TEST_F(LockstepRules, ADeviceWhoseBoardDriftedApartIsNoticedAtTheNextHandOver) {
    ASSERT_NO_FATAL_FAILURE(Start(MyGameMode::Classic));
    Place(1, 0, 2, 10); // only device 1 sees seat 0's pawn 2 on the board
    auto noticed = [&](int device) {
        return [this, device] { return match->world(device).log().Contains("Desync at turn"); };
    };
    ASSERT_TRUE(Run(noticed(0))) << match->error();
    ASSERT_TRUE(Run(noticed(1))) << match->error() << ": device 1 notices device 0's digest too";

    bool recorded = false;
    for (const std::string& line : match->RawRecord(0))
        recorded = recorded || line.find(R"("e":"desync","turn":)") != std::string::npos;
    EXPECT_TRUE(recorded);
    World::Scope scope(match->world(0));
    const auto events = Analytics::Instance().events();
    EXPECT_NE(std::find(events.begin(), events.end(), "match_desync"), events.end());
}

} // namespace
} // namespace dc
