/*
 * Runs the social network and the back-end as real servers on loopback and drives both over HTTP.
 * In the fixture one host serves both, and each test carries the token from a social login to the
 * back-end itself, whose status shows whether it was accepted. The last test splits the two over
 * separate hosts, so the token check has to cross HTTP. Logins create the accounts that later
 * steps rely on, so the order of calls inside a test matters.
 */
#include "server/backend/ApiTestClient.h"
#include "server/common/TestStorage.h"
#include "server/host/ServerHost.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace dc::server {
namespace {

using nlohmann::json;

// A client of the social network's stand-in on loopback.
struct Social {
    explicit Social(int port) : http("127.0.0.1", port) { http.set_read_timeout(10); }

    // Any method but POST goes out as GET, without the body. A transport failure gives status 0
    // and a null body, so a status check reports it; a reply that is not JSON comes back as a JSON
    // string.
    ApiAnswer Send(const std::string& method, const std::string& path, const json& body = nullptr,
                   const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result result = method == "POST"
                                     ? http.Post(path.c_str(), headers, body.dump(), "application/json")
                                     : http.Get(path.c_str(), headers);
        if (!result) return {0, nullptr};
        json parsed = json::parse(result->body, nullptr, false);
        return {result->status, parsed.is_discarded() ? json(result->body) : parsed};
    }
    // Drops the status, so a refused login shows only in the fields missing from the body.
    json LogIn(const std::string& name) { return Send("POST", "/login", {{"name", name}}).body; }

    httplib::Client http;
};

class SocialServerTest : public ::testing::Test {
protected:
    // The clients are built last, because they need the ports of the started host.
    SocialServerTest() {
        ServerHostOptions options;
        options.dataDir = dir.path();
        options.only = {"social", "backend"};
        host = std::make_unique<ServerHost>(options);
        host->Start();
        social = std::make_unique<Social>(host->port("social"));
        backend = std::make_unique<ApiTestClient>(host->port("backend"));
    }

    ApiAnswer BackendLogin(const std::string& token) {
        return backend->Call("LoginWithFacebook",
                             {{"TitleId", "DC14A"}, {"AccessToken", token}, {"CreateAccount", true}});
    }

    // Members are destroyed in reverse order, so the host is gone before the directory it keeps
    // its data in.
    TempDir dir;
    std::unique_ptr<ServerHost> host;
    std::unique_ptr<Social> social;
    std::unique_ptr<ApiTestClient> backend;
};

TEST_F(SocialServerTest, TheBackEndAcceptsItsTokensAndRefusesOthers) {
    const json ana = social->LogIn("Ana");
    ASSERT_TRUE(ana.contains("access_token")) << ana.dump();
    ApiAnswer first = BackendLogin(ana["access_token"]);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_TRUE(first.body["NewlyCreated"].get<bool>());

    // The same name is the same social account, so the same back-end account.
    const json again = social->LogIn("Ana");
    EXPECT_EQ(again["user_id"], ana["user_id"]);
    ApiAnswer second = BackendLogin(again["access_token"]);
    EXPECT_EQ(second.body["PlayFabId"], first.body["PlayFabId"]);
    EXPECT_FALSE(second.body["NewlyCreated"].get<bool>());

    std::string forged = ana["access_token"];
    // A final A becomes B and any other character becomes A, so the text is sure to differ from
    // the issued token.
    forged.back() = forged.back() == 'A' ? 'B' : 'A';
    EXPECT_EQ(BackendLogin(forged).status, 401);
    EXPECT_EQ(BackendLogin("not-a-token").status, 401);

    // A logged-in guest links the social account.
    ApiAnswer guest = backend->Call("LoginWithCustomID",
                                    {{"TitleId", "DC14A"}, {"CustomId", "guest-1"}, {"CreateAccount", true}});
    const json bea = social->LogIn("Bea");
    ApiAnswer link =
        backend->Call("LinkFacebookAccount", {{"AccessToken", bea["access_token"]}, {"ForceLink", true}},
                      guest.body["SessionTicket"]);
    EXPECT_EQ(link.status, 200) << link.body.dump();
}

TEST_F(SocialServerTest, ProfilePictureFriendsRequestsAndShares) {
    // Bea has to log in too: she is the one friend Ana is offered, and the recipient of the
    // request.
    const json ana = social->LogIn("Ana"), bea = social->LogIn("Bea");
    const std::string token = ana["access_token"];
    EXPECT_EQ(social->Send("GET", "/me?fields=name", nullptr, token).body["name"], "Ana");
    EXPECT_EQ(social->Send("GET", "/me?fields=name").status, 401);

    const json picture =
        social->Send("GET", "/me?fields=picture.width(200).height(200)", nullptr, token).body;
    const std::string url = picture["picture"]["data"]["url"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(host->port("social"));
    // The URL is absolute while the client is already bound to host and port, so the prefix is cut
    // off below. Stopping here on a mismatch keeps substr from throwing on a shorter text.
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    // Fetched without a token, and not through Send, which would lose the Content-Type header.
    httplib::Result image = social->http.Get(url.substr(prefix.size()).c_str());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(image->body.substr(0, 8), "\x89PNG\r\n\x1a\n");

    const json friends = social->Send("GET", "/me/invitable_friends", nullptr, token).body["data"];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["name"], "Bea");

    // Account ids have sixteen digits, so 123 cannot name one.
    EXPECT_EQ(social->Send("POST", "/me/apprequests", {{"message", "Play!"}, {"to", {"123"}}}, token).status,
              400);
    ApiAnswer sent =
        social->Send("POST", "/me/apprequests", {{"message", "Play!"}, {"to", {bea["user_id"]}}}, token);
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    const json received = social->Send("GET", "/me/apprequests", nullptr, bea["access_token"]).body["data"];
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]["from"]["name"], "Ana");
    EXPECT_EQ(received[0]["message"], "Play!");

    ApiAnswer post =
        social->Send("POST", "/me/feed", {{"link", "https://dicecourt.invalid/room/12345678"}}, token);
    EXPECT_EQ(post.status, 200);
    // AddPost puts the user's id in front of a random part.
    EXPECT_TRUE(post.body["id"].get<std::string>().starts_with(ana["user_id"].get<std::string>()));
}

TEST_F(SocialServerTest, RefusesNamesNobodyCouldType) {
    // Each value is unfit in its own way: empty, blank, with a line break, 61 characters long, not
    // a string.
    for (const json& name : {json(""), json("   "), json("a\nb"), json(std::string(61, 'x')), json(5)})
        EXPECT_EQ(social->Send("POST", "/login", {{"name", name}}).status, 400) << name.dump();
    // Send passes the body through dump(), so the server receives a quoted JSON string where the
    // login expects an object with a name.
    EXPECT_EQ(social->Send("POST", "/login", "not json").status, 400);
}

TEST(SocialServerElsewhereTest, ABackEndOfAnotherProcessChecksTokensOverHttp) {
    TempDir socialDir, backendDir;
    ServerHostOptions socialOptions;
    socialOptions.dataDir = socialDir.path();
    socialOptions.only = {"social"};
    // This host starts first because the back-end's options need its port twice: in the URL for
    // the token check, and in the ports that GetServiceAddresses is expected to report.
    ServerHost socialHost(socialOptions);
    socialHost.Start();
    ServerHostOptions backendOptions;
    backendOptions.dataDir = backendDir.path();
    backendOptions.only = {"backend"};
    backendOptions.backend.socialUrl = "http://127.0.0.1:" + std::to_string(socialHost.port("social"));
    backendOptions.ports["social"] = socialHost.port("social");
    ServerHost backendHost(backendOptions);
    backendHost.Start();

    Social social(socialHost.port("social"));
    ApiTestClient backend(backendHost.port("backend"));
    const json ana = social.LogIn("Ana");
    ApiAnswer login =
        backend.Call("LoginWithFacebook",
                     {{"TitleId", "DC14A"}, {"AccessToken", ana["access_token"]}, {"CreateAccount", true}});
    EXPECT_EQ(login.status, 200) << login.body.dump();
    // The login before this one was accepted, so the social server is known to be reachable and
    // the 401 is its verdict on the token.
    EXPECT_EQ(
        backend
            .Call("LoginWithFacebook", {{"TitleId", "DC14A"}, {"AccessToken", "x"}, {"CreateAccount", true}})
            .status,
        401);

    // The back-end tells clients where the social network is, and the others it knows.
    const json addresses = backend.Call("GetServiceAddresses", json::object()).body;
    EXPECT_EQ(addresses["social"], socialHost.port("social"));
    EXPECT_EQ(addresses["makerAppKey"], backendHost.makerAppKey());
}

} // namespace
} // namespace dc::server
