#pragma once

// The maker's server data in the shared storage layer: users and their flags, Gem balances
// per data key, daily amounts per source, invitations, withdrawals, reports and settings.
// Every change is one transaction, so a refused change leaves nothing behind.

#include "server/common/Database.h"
#include "server/maker/DailyLimits.h"
#include "wire/maker/ReqCode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace dc::maker {

struct MakerUser {
    std::string userId;
    int64_t number = 0; // the small integer id shown as "id"
    std::string appKey;
    std::string uniqueId;
    std::string inviteCode;
    std::string fromInviteCode;
    bool inBlackList = false;
    bool isBlock = false;
    bool isWarn = false;
    bool isCloseGlobalDraw = false;
    int64_t inviteAmount = 0;
    int64_t inviteReward = 0;
    int64_t createdAt = 0; // seconds since 1970 UTC
    int64_t lastLoginAt = 0;
};

enum class AccountFlag { BlackList, Block, Warn, CloseGlobalDraw };

// Balances are kept in thousandths, so fractional changes add up exactly.
inline constexpr int64_t kBalanceScale = 1000;
// How long the results of identified balance changes are remembered (two days: a resend within
// a day is always recognised).
inline constexpr int64_t kChangeMemorySeconds = 2 * 86400;

class MakerStore {
public:
    // Brings the maker's tables up to date.
    explicit MakerStore(server::Database& database);

    // A new user with fresh random ids; an existing one when `uniqueId` is already known.
    MakerUser Register(const std::string& appKey, const std::string& uniqueId, int64_t now);
    std::optional<MakerUser> FindUser(const std::string& userId);
    std::optional<MakerUser> FindByUniqueId(const std::string& appKey, const std::string& uniqueId);
    void TouchLogin(const std::string& userId, int64_t now);
    // False when the user does not exist.
    bool SetFlag(const std::string& userId, AccountFlag flag, bool on);

    // Adds `delta` thousandths to the balance. Refuses (and changes nothing) when the result
    // would be negative or when an increase would pass a daily limit (thousandths) on `day`:
    // that of its source or that of all sources of the data key. A change with a `requestId` is applied at
    // most once: a repeat within kChangeMemorySeconds of the first (at `now`, seconds since 1970 UTC) changes
    // nothing and answers with the first result.
    ReqCode ChangeBalance(const std::string& userId, const std::string& dataKey, int64_t delta,
                          const std::string& source, int64_t day, DailyLimits limits,
                          const std::string& requestId = {}, int64_t now = 0);
    int64_t Balance(const std::string& userId, const std::string& dataKey);

    // Redeems `code` for `userId`: both sides get their reward on `dataKey` (thousandths).
    ReqCode Redeem(const std::string& userId, const std::string& code, const std::string& dataKey,
                   int64_t inviterReward, int64_t redeemerReward);

    // Records a withdrawal and takes `cost` thousandths from the balance.
    ReqCode Withdraw(const std::string& userId, const std::string& dataKey, int64_t cost, int64_t productId,
                     int64_t countryId, const std::string& phone, const std::string& email, int64_t now);
    int64_t WithdrawalCount(const std::string& userId);

    // "show", "click" (subject: the promotion id) and "source" (subject: the channel key).
    void Report(const std::string& kind, const std::string& userId, const std::string& subject,
                int64_t amount, int64_t now);
    int64_t ReportCount(const std::string& kind);

    std::optional<std::string> Setting(const std::string& name);
    void SetSetting(const std::string& name, const std::string& value);

    // Rows in all tables of the maker (for tests that check nothing was stored).
    int64_t RowCount();

private:
    void Migrate();

    server::Database& database_;
};

} // namespace dc::maker
