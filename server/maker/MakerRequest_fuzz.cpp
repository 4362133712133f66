// Feeds arbitrary bytes as POST bodies and GET queries to the maker's server: it must answer
// every one with a JSON envelope, and whatever the parsers accept must be within the limits.
#include "server/maker/MakerService.h"

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace {

// Built on the first call and kept for the whole run, so later inputs meet the state that earlier
// ones left. The process id in the folder name keeps parallel runs apart.
dc::maker::MakerService& Service() {
    static std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dc-maker-fuzz-" + std::to_string(getpid()));
    static std::unique_ptr<dc::server::Database> database = [] {
        std::filesystem::create_directories(dir);
        // Exit work runs in reverse order. This handler is registered after dir is complete and
        // before database is, so the database is closed first and the folder is removed while dir
        // still exists.
        std::atexit([] { std::filesystem::remove_all(dir); });
        return dc::server::OpenDatabase("", dir);
    }();
    static dc::maker::MakerStore store(*database);
    static dc::maker::MakerService service(store, dc::maker::UnlimitedSettings("key", "secret"));
    return service;
}

// No fields means the input was refused, which is a valid outcome. An abort makes the fuzzer
// report the input.
void CheckLimits(const std::optional<dc::maker::Fields>& fields) {
    if (!fields) return;
    if (fields->entries.size() > dc::maker::kMaxFields) std::abort();
    for (const auto& [key, field] : fields->entries) {
        if (key.empty() || key.size() > dc::maker::kMaxKeyBytes) std::abort();
        if (field.text.size() > dc::maker::kMaxValueBytes) std::abort();
    }
}

void CheckEnvelope(const dc::maker::MakerAnswer& answer) {
    // The two paths used here exist, so even a refused request has to come back with status 200.
    if (answer.status != 200) std::abort();
    nlohmann::json body = nlohmann::json::parse(answer.body, nullptr, false);
    // The object check comes first because [] throws on other kinds. A missing code reads as null
    // and fails the integer check.
    if (!body.is_object() || !body["code"].is_number_integer()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckLimits(dc::maker::ParseJsonFields(bytes));
    CheckLimits(dc::maker::ParseQueryFields(bytes));
    CheckEnvelope(Service().Handle("POST", "/api/extApi/sign/user/login", "", bytes, "fuzz"));
    CheckEnvelope(Service().Handle("GET", "/api/extApi/sign/user/data/query", bytes, "", "fuzz"));
    return 0;
}
