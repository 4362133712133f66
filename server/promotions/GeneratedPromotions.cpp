/*
 * Makes a fixed set of promotion files and describes them in JSON for the maker's service. One
 * table drives both halves: WritePromotionMedia encodes the entries the folder lacks, and
 * PromotionPositions lists the same entries with their addresses. ServeGeneratedPromotions runs
 * the first and passes on the second only when no file failed.
 */
#include "server/promotions/GeneratedPromotions.h"

#include "server/common/Log.h"
#include "server/maker/MakerService.h"
#include "server/promotions/PromotionArt.h"

#include <functional>
#include <system_error>
#include <vector>

namespace dc::promotions {

namespace {

// Both sizes are even, which suits the clips' 4:2:0 pictures with their colour at half width and
// height.
constexpr int kWidth = 384;
constexpr int kHeight = 120;

struct Promotion {
    // `file` is both the name in the folder and the end of the address handed out.
    int id;
    const char* file;
    const char* iconType;
    const char* longUrl;
    // Encodes the file into the path given; an error text, empty on success.
    std::function<std::string(const std::filesystem::path&)> make;
};

// Frame rate and length stay at ClipSpec's defaults: 120 frames at 30 fps, a clip of 4 seconds.
std::string Clip(ClipKind kind, void (*paint)(int, Canvas&), const std::filesystem::path& file) {
    ClipSpec spec;
    spec.kind = kind;
    spec.width = kWidth;
    spec.height = kHeight;
    spec.paint = paint;
    return EncodeClip(spec, file);
}

// In rotation order: the server sorts nothing, the slot sorts by "weigh".
const std::vector<Promotion>& Promotions() {
    static const std::vector<Promotion> promotions = {
        {1, "dice-roll.mp4", "video", "https://example.org/dice-court/dice-roll",
         [](const std::filesystem::path& file) { return Clip(ClipKind::Mp4, PaintDiceRoll, file); }},
        {2, "board.png", "image", "https://example.org/dice-court/board",
         [](const std::filesystem::path& file) { return EncodePng(BoardBanner(kWidth, kHeight), file); }},
        {3, "pawn-race.webm", "video", "https://example.org/dice-court/pawn-race",
         [](const std::filesystem::path& file) { return Clip(ClipKind::WebM, PaintPawnRace, file); }},
        {4, "gems.png", "image", "https://example.org/dice-court/gems",
         [](const std::filesystem::path& file) { return EncodePng(GemBanner(kWidth, kHeight), file); }},
    };
    return promotions;
}

} // namespace

// Stops at the first failure. Files finished before it stay, and a later call goes on with the
// missing ones.
std::string WritePromotionMedia(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot create " + folder.string() + ": " + error.message();
    for (const Promotion& promotion : Promotions()) {
        std::filesystem::path file = folder / promotion.file;
        // Only the name is looked at, so after a change to a drawing the old file must be deleted
        // before the new one is made.
        if (std::filesystem::exists(file, error)) continue;
        // The muxer picks the container from the name, so the partial file keeps the extension.
        std::filesystem::path partial = folder / ("partial-" + std::string(promotion.file));
        if (std::string failure = promotion.make(partial); !failure.empty()) {
            // The result of the removal is not looked at: the encoding failure is what the caller
            // gets to see.
            std::filesystem::remove(partial, error);
            return promotion.file + std::string(": ") + failure;
        }
        std::filesystem::rename(partial, file, error);
        if (error) return "cannot write " + file.string() + ": " + error.message();
    }
    return {};
}

// `filesUrl` must end with a slash, since the file name is joined straight to it.
nlohmann::json PromotionPositions(const std::string& filesUrl) {
    nlohmann::json ads = nlohmann::json::array();
    // Counts down along the table, so four entries get "4", "3", "2" and "1", written as text.
    int weigh = static_cast<int>(Promotions().size());
    for (const Promotion& promotion : Promotions()) {
        ads.push_back({{"id", promotion.id},
                       {"url", ""},
                       {"long_url", promotion.longUrl},
                       {"icon", filesUrl + promotion.file},
                       {"weigh", std::to_string(weigh--)},
                       {"icon_type", promotion.iconType}});
    }
    return nlohmann::json::array({{{"position", kMenuPosition}, {"banner_rule", "ordinal"}, {"ads", ads}}});
}

void ServeGeneratedPromotions(maker::MakerService& service, const std::filesystem::path& filesDir,
                              const std::string& filesUrl) {
    if (std::string error = WritePromotionMedia(filesDir); !error.empty()) {
        server::LogEvent("error", "promotions_not_made", {{"error", error}});
        return;
    }
    service.SetGeneratedPositions(PromotionPositions(filesUrl));
}

std::string LocalFilesUrl(const std::string& host, int port) {
    std::string reachable = host == "0.0.0.0" ? "127.0.0.1" : host == "::" ? "[::1]" : host;
    // "::1" gets its brackets here, while "::" already has them from the line above and is left
    // alone. A host without a colon, even an empty one, never reaches front().
    if (reachable.find(':') != std::string::npos && reachable.front() != '[')
        reachable = "[" + reachable + "]";
    return "http://" + reachable + ":" + std::to_string(port) + "/files/";
}

} // namespace dc::promotions
