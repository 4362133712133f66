#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dc {

// Replays match records (one JSON object a line, as MatchRecorder writes them) through the
// board's rules and reports, per match, the first line that does not follow from the lines
// before it: an illegal or wrongly chosen move, a computer seat's roll that is not the shared
// sequence's, a capture, joint or home arrival that did not happen (or one that is missing), a
// turn handed to the wrong seat, a wrong finish, order or prize.
class RecordVerifier {
public:
    struct Failure {
        int match = 0;      // the record's "m"
        int lineNumber = 0; // as passed to Line
        std::string line;
        std::string reason;
    };

    RecordVerifier();
    ~RecordVerifier();
    RecordVerifier(const RecordVerifier&) = delete;
    RecordVerifier& operator=(const RecordVerifier&) = delete;

    // One record line. After its first failure a match's lines are skipped until the next start.
    void Line(std::string_view text, int lineNumber);
    // Matches seen (start lines). A match whose lines stop early has not failed: it was cut short.
    int matches() const { return matches_; }
    const std::vector<Failure>& failures() const { return failures_; }

private:
    struct Match;
    void Fail(std::string_view text, int lineNumber, std::string reason);

    std::vector<Failure> failures_;
    int matches_ = 0;
    std::unique_ptr<Match> match_;
};

// Verifies the lines of one or more records; the failures, one per failing match.
std::vector<RecordVerifier::Failure> VerifyRecords(const std::vector<std::string>& lines);

} // namespace dc
