/*
 * Serves a small social network over HTTP: login, account lists, token checks, pictures, requests
 * between users and posts. Logging in yields a signed token, and the /me routes take it back as a
 * bearer header to find the calling account. Handlers read their input, throw a Refusal when it
 * does not fit, and otherwise answer from the store. One shared wrapper turns whatever they throw
 * into a JSON error, so a handler can stop at any point without writing a response itself.
 */
#include "server/social/SocialServer.h"

#include "server/common/Log.h"
#include "server/common/RelayToken.h"
#include "server/social/SocialPicture.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>

namespace dc::server {

namespace {

using json = nlohmann::json;

// The tokens are relay-style signed tokens under the social network's own key and application.
constexpr const char* kTokenApp = "social";
// Compared with std::string::size, so it counts bytes: thirty two-byte letters fill it.
constexpr size_t kMaxNameBytes = 60;

// Thrown by value and not derived from std::exception, so the route wrapper needs a catch of its
// own for it.
struct Refusal {
    int status;
    std::string message;
};

int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Send(httplib::Response& response, int status, const json& body) {
    response.status = status;
    // Invalid UTF-8 is replaced while dumping; the default handler would throw instead.
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json Body(const httplib::Request& request) {
    // With exceptions off, malformed text gives a discarded value, which is not an object, so it
    // is refused with 400 like an array or a number.
    json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) throw Refusal{400, "the body must be a JSON object"};
    return body;
}

// A name a person would type: printable, no line breaks, not blank.
std::string AccountName(const json& body) {
    if (!body.contains("name") || !body["name"].is_string()) throw Refusal{400, "name is required"};
    const std::string name = body["name"];
    if (name.empty() || name.size() > kMaxNameBytes || name.find_first_not_of(' ') == std::string::npos)
        throw Refusal{400, "the name must have 1 to 60 characters"};
    // As unsigned char, the bytes of UTF-8 letters are 0x80 and above and pass; as signed char
    // they could be negative and fall below 0x20.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) throw Refusal{400, "the name may not hold control characters"};
    return name;
}

std::string PictureUrl(const httplib::Request& request, const std::string& id, int size) {
    // Built on the Host header, so the link uses the same address the caller reached the server
    // by.
    return "http://" + request.get_header_value("Host") + "/picture/" + id + "?size=" + std::to_string(size);
}

json Picture(const httplib::Request& request, const std::string& id, int size) {
    return {{"data", {{"url", PictureUrl(request, id, size)}, {"width", size}, {"height", size}}}};
}

// "picture.width(200).height(200)" -> 200; other fields -> 0.
int PictureSize(const std::string& field) {
    // At most four digits, so stoi cannot overflow; a five-digit size does not match and gives 0.
    static const std::regex pattern(R"(picture(?:\.width\((\d{1,4})\))?(?:\.height\((\d{1,4})\))?)");
    std::smatch match;
    if (!std::regex_match(field, match, pattern)) return 0;
    // Width wins over height: "picture.width(200).height(100)" gives 200, "picture.height(100)"
    // gives 100 and plain "picture" gives 50.
    const int size = match[1].matched ? std::stoi(match[1]) : match[2].matched ? std::stoi(match[2]) : 50;
    // The lower bound of 16 keeps a matched field from ever returning 0, which callers read as
    // "not a picture field". A width of 5 becomes 16 and 9999 becomes 512.
    return std::clamp(size, 16, 512);
}

} // namespace

// http_ takes its thread count from options_ because the parameter has been moved from, so
// options_ must be declared before http_ in the class. The routes are in place before Start can be
// called.
SocialServer::SocialServer(Database& database, SocialServerOptions options)
    : store_(database), options_(std::move(options)), http_(options_.threads) {
    AddRoutes();
}

SocialServer::~SocialServer() {
    // The handlers use `this` and the store, so serving is stopped before the members go away.
    Stop();
}

int SocialServer::Start(const std::string& host, int port) {
    return http_.Start(host, port);
}

void SocialServer::Stop() {
    http_.Stop();
}

// Empty when the token does not verify, and also when it does but its account is not in the store.
std::optional<std::string> SocialServer::UserOfToken(const std::string& accessToken) {
    std::optional<std::string> user =
        VerifyRelayToken(options_.tokenKey, kTokenApp, accessToken, NowSeconds());
    if (user && !store_.Find(*user)) return std::nullopt;
    return user;
}

void SocialServer::AddRoutes() {
    HttpRoutes& http = http_.server();
    // Every route answers JSON; a refusal becomes {"error": ...} with its status.
    const auto route = [](auto handler) {
        return [handler](const httplib::Request& request, httplib::Response& response) {
            try {
                handler(request, response);
            } catch (const Refusal& refusal) {
                Send(response, refusal.status, {{"error", refusal.message}});
            } catch (const std::exception& error) {
                // The real reason goes to the log only; the caller gets a general message.
                LogEvent("error", "social_request_failed",
                         {{"path", request.path}, {"reason", error.what()}});
                Send(response, 500, {{"error", "the social network could not answer"}});
            }
        };
    };
    // Resolves the calling account or throws a 401. The routes capture this lambda by value, since
    // it is a local that is gone once AddRoutes returns.
    const auto user = [this](const httplib::Request& request) {
        const std::string header = request.get_header_value("Authorization");
        std::optional<std::string> id;
        // Seven is the length of "Bearer ". A missing header reads as an empty string and ends in
        // the same 401.
        if (header.starts_with("Bearer ")) id = UserOfToken(header.substr(7));
        if (!id) throw Refusal{401, "a valid access token is required"};
        return *store_.Find(*id);
    };

    http.Post("/login", route([this](const httplib::Request& request, httplib::Response& response) {
                  const SocialAccount account = store_.AccountNamed(AccountName(Body(request)));
                  // The token carries the absolute expiry, while the answer reports the lifetime
                  // in seconds.
                  const int64_t expires = NowSeconds() + options_.tokenSeconds;
                  Send(response, 200,
                       {{"user_id", account.id},
                        {"name", account.name},
                        {"access_token", IssueRelayToken(options_.tokenKey, kTokenApp, account.id, expires)},
                        {"expires_in", options_.tokenSeconds}});
              }));
    http.Get("/accounts", route([this](const httplib::Request&, httplib::Response& response) {
                 json data = json::array();
                 for (const SocialAccount& account : store_.Accounts())
                     data.push_back({{"id", account.id}, {"name", account.name}});
                 Send(response, 200, {{"data", data}});
             }));
    http.Get("/debug_token", route([this](const httplib::Request& request, httplib::Response& response) {
                 std::optional<std::string> id = UserOfToken(request.get_param_value("input_token"));
                 // A bad token is a normal answer here: status 200 with is_valid false and no
                 // user_id.
                 json data = {{"is_valid", id.has_value()}};
                 if (id) data["user_id"] = *id;
                 Send(response, 200, {{"data", data}});
             }));
    http.Get("/me", route([user](const httplib::Request& request, httplib::Response& response) {
                 const SocialAccount account = user(request);
                 json answer = {{"id", account.id}};
                 std::string fields = request.get_param_value("fields");
                 // Splits at commas. For "name,picture" the pieces start at 0 and 5, and start
                 // then becomes 13, past the size of 12, which ends the loop. An empty list makes
                 // one pass that matches nothing, so the answer holds just the id. Unknown fields
                 // are ignored.
                 for (size_t start = 0; start <= fields.size();) {
                     // find returns npos for the last piece, and min turns that into the end of
                     // the string.
                     const size_t end = std::min(fields.find(',', start), fields.size());
                     const std::string field = fields.substr(start, end - start);
                     if (field == "name") answer["name"] = account.name;
                     if (const int size = PictureSize(field))
                         answer["picture"] = Picture(request, account.id, size);
                     start = end + 1;
                 }
                 Send(response, 200, answer);
             }));
    http.Get(R"(/picture/(\d{1,20}))",
             route([this](const httplib::Request& request, httplib::Response& response) {
                 const std::string id = request.matches[1];
                 if (!store_.Find(id)) throw Refusal{404, "no such account"};
                 int size = 200;
                 // Wrapping the number as a field reuses the parsing and limits of PictureSize:
                 // "1000" is served at 512, while "abc" or an empty value gives 0 and is refused
                 // below.
                 if (request.has_param("size"))
                     size = PictureSize("picture.width(" + request.get_param_value("size") + ")");
                 if (size == 0) throw Refusal{400, "size must be a number"};
                 response.set_content(SocialPicture(id, size), "image/png");
             }));
    http.Get("/me/invitable_friends",
             route([this, user](const httplib::Request& request, httplib::Response& response) {
                 const SocialAccount me = user(request);
                 json data = json::array();
                 // Everyone but the caller is listed, each with a 50-pixel picture link.
                 for (const SocialAccount& account : store_.Accounts())
                     if (account.id != me.id)
                         data.push_back({{"id", account.id},
                                         {"name", account.name},
                                         {"picture", Picture(request, account.id, 50)}});
                 Send(response, 200, {{"data", data}});
             }));
    http.Post("/me/apprequests",
              route([this, user](const httplib::Request& request, httplib::Response& response) {
                  const SocialAccount me = user(request);
                  const json body = Body(request);
                  if (!body.contains("to") || !body["to"].is_array() || body["to"].empty() ||
                      body["to"].size() > 50)
                      throw Refusal{400, "to must list 1 to 50 users"};
                  std::vector<std::string> to;
                  // All recipients are checked before anything is stored, so one unknown id
                  // refuses the whole request. Repeated ids are kept as given.
                  for (const json& id : body["to"]) {
                      if (!id.is_string() || !store_.Find(id)) throw Refusal{400, "to names an unknown user"};
                      to.push_back(id);
                  }
                  const std::string message = body.value("message", "");
                  if (message.size() > 500) throw Refusal{400, "the message is too long"};
                  Send(response, 200, {{"request", store_.AddRequest(me.id, to, message)}, {"to", to}});
              }));
    http.Get("/me/apprequests",
             route([this, user](const httplib::Request& request, httplib::Response& response) {
                 const SocialAccount me = user(request);
                 json data = json::array();
                 for (const SocialRequest& sent : store_.RequestsTo(me.id)) {
                     // A sender who is no longer found still leaves the request in the list, with
                     // an empty name.
                     const std::optional<SocialAccount> from = store_.Find(sent.fromId);
                     data.push_back({{"id", sent.id},
                                     {"from", {{"id", sent.fromId}, {"name", from ? from->name : ""}}},
                                     {"message", sent.message}});
                 }
                 Send(response, 200, {{"data", data}});
             }));
    http.Post("/me/feed", route([this, user](const httplib::Request& request, httplib::Response& response) {
                  const SocialAccount me = user(request);
                  const json body = Body(request);
                  // The order matters: the const operator[] needs the key to exist, and
                  // get<std::string> throws on other types, which would turn a 400 into a 500.
                  if (!body.contains("link") || !body["link"].is_string() ||
                      body["link"].get<std::string>().empty() ||
                      body["link"].get<std::string>().size() > 2000)
                      throw Refusal{400, "link is required"};
                  Send(response, 200, {{"id", store_.AddPost(me.id, body["link"])}});
              }));
}

} // namespace dc::server
