#include "support/service/LoginFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/FileUtils.h"
#include "platform/foundation/JsonValue.h"

#include "support/service/ImageFixtures.h"
#include "support/service/LocalService.h"
#include "support/service/OAuthCheck.h"

namespace orv::test {
namespace {

struct FixtureUser {
    std::string account, password;
    Json uid;  // a number or a text, as the service sends it
    std::string nickName, logo;
    int level = 0, gender = 0;
    std::string token, tokenSecret;
};

struct LoginState {
    std::mutex mutex;
    std::map<std::string, FixtureUser> users;          // by account
    std::map<std::string, std::string> socialBindings;  // appuid -> account
    int nextUid = 9000;
    std::string accountsFile;                 // "": registered accounts are not kept
    std::vector<std::string> registered;      // accounts made by "/login/regist.php", in order
};

// The registered accounts as the file keeps them.
Json registeredAccounts(const LoginState& state) {
    Json accounts = Json::array();
    for (const std::string& account : state.registered) {
        const FixtureUser& u = state.users.at(account);
        accounts.push_back(Json{{"account", u.account}, {"password", u.password}, {"uid", u.uid},
                                {"name", u.nickName}, {"token", u.token}, {"token_secret", u.tokenSecret}});
    }
    return Json{{"next_uid", state.nextUid}, {"accounts", accounts}};
}

// Caller holds the state's mutex.
void keepRegisteredAccounts(const LoginState& state) {
    if (state.accountsFile.empty()) return;
    const std::string folder = std::filesystem::path(state.accountsFile).parent_path().string();
    ErrorPtr error = folder.empty() ? nullptr : makeDirectories(folder, 0700);
    if (!error) error = writeFileAtomically(state.accountsFile, registeredAccounts(state).dump(1), 0600);
    if (error) std::fprintf(stderr, "local service: registered accounts not kept: %s\n", error->description().c_str());
}

// Reads back what keepRegisteredAccounts wrote; a missing file is a service without accounts
// yet, a damaged one is said and left for a person to look at (the next registration replaces
// it).
void readRegisteredAccounts(LoginState& state, LocalService& service) {
    if (state.accountsFile.empty()) return;
    const std::optional<std::string> stored = readFile(state.accountsFile);
    if (!stored) return;
    const Json kept = Json::parse(*stored, nullptr, false);
    if (!kept.is_object() || !kept.contains("accounts") || !kept["accounts"].is_array()) {
        std::fprintf(stderr, "local service: %s is no list of accounts; none read\n", state.accountsFile.c_str());
        return;
    }
    for (const Json& a : kept["accounts"]) {
        if (!a.is_object()) continue;
        auto text = [&a](const char* key) {
            return a.contains(key) && a[key].is_string() ? a[key].get<std::string>() : std::string();
        };
        FixtureUser user{text("account"), text("password"), a.contains("uid") ? a["uid"] : Json(),
                         text("name"),    "",               0,
                         0,               text("token"),    text("token_secret")};
        if (user.account.empty() || user.token.empty() || state.users.count(user.account)) continue;
        state.users[user.account] = user;
        state.registered.push_back(user.account);
        service.addToken(user.token, user.tokenSecret);
        if (user.uid.is_number_integer()) state.nextUid = std::max(state.nextUid, user.uid.get<int>() + 1);
    }
    if (kept.contains("next_uid") && kept["next_uid"].is_number_integer())
        state.nextUid = std::max(state.nextUid, kept["next_uid"].get<int>());
}

Json kitFailure(const std::string& info) { return Json{{"status", 0}, {"info", info}}; }

Json baseInfoOf(const FixtureUser& user) {
    return Json{{"oauth_token", user.token},   {"oauth_token_secret", user.tokenSecret},
                {"uid", user.uid},             {"uname", user.nickName},
                {"ulogo", user.logo},          {"urank", user.level},
                {"ugender", user.gender}};
}

Json kitLogin(const FixtureUser& user, std::optional<int> bang = std::nullopt) {
    Json ext = Json::object();
    if (bang) ext["bang"] = *bang;
    return Json{{"status", 1}, {"info", ""}, {"data", {{"baseinfo", baseInfoOf(user)}, {"extinfo", ext}}}};
}

// The user's picture goes out as the address of the service's own copy.
void answer(const LocalService& service, ServiceReply& out, Json body) {
    applyImageUrls(service, body);
    out.body = body.dump();
}

std::string hex32(int seed) {
    static const char* digits = "0123456789abcdef";
    std::string text;
    unsigned value = static_cast<unsigned>(seed) * 2654435761u;
    for (int i = 0; i < 32; ++i) {
        value = value * 1103515245u + 12345u;
        text.push_back(digits[(value >> 16) & 0xF]);
    }
    return text;
}

}  // namespace

std::string fixtureLogoUrl(const std::string& baseUrl) {
    return baseUrl + "/img/" + std::string(kFixtureLogo).substr(std::strlen(kSampleImageHost));
}

void installLoginFixtures(LocalService& service, const std::string& accountsFile) {
    installImageFixtures(service, {kFixtureLogo});
    auto state = std::make_shared<LoginState>();
    state->accountsFile = accountsFile;
    state->users[kFixtureAccount] = {kFixtureAccount, kFixturePassword,  Json(1234),
                                     kFixtureNickName, kFixtureLogo,     kFixtureLevel,
                                     kFixtureGender,   kFixtureToken,    kFixtureTokenSecret};
    state->users[kFixtureAccount2] = {kFixtureAccount2, kFixturePassword2, Json(kFixtureUid2),
                                      "walker",         "",                1,
                                      0,                kFixtureToken2,    kFixtureTokenSecret2};
    state->socialBindings[kFixtureSocialBoundUid] = kFixtureAccount;
    service.addToken(kFixtureToken, kFixtureTokenSecret);
    service.addToken(kFixtureToken2, kFixtureTokenSecret2);
    service.addToken(kFixtureDefaultToken, kFixtureDefaultTokenSecret);
    readRegisteredAccounts(*state, service);
    // The sharing kit's sample account has its picture here (the kit's "/img/u/sample-avatar.png":
    // pictures are served under "/img/"; the service does not link the kit).
    installImageFixtures(service, {kSampleImageHost + std::string("u/sample-avatar.png")});

    service.on("POST", "/login/login.php", [state, &service](const ServiceRequest& r, ServiceReply& out) {
        std::string account = r.param("x_auth_username");
        std::string password = r.param("x_auth_password");
        if (account.empty() && password.empty()) {
            FixtureUser anonymous{"", "", Json(0), "", "", 0, 0, kFixtureDefaultToken,
                                  kFixtureDefaultTokenSecret};
            return answer(service, out, kitLogin(anonymous));
        }
        std::lock_guard lock(state->mutex);
        auto user = state->users.find(account);
        if (user == state->users.end() || user->second.password != password)
            return answer(service, out, kitFailure(kFixtureWrongPasswordInfo));
        answer(service, out, kitLogin(user->second));
    });

    service.on("POST", "/login/regist.php",
               [state, &service](const ServiceRequest& r, ServiceReply& out) {
                   std::string account = r.param("x_auth_username");
                   std::string password = r.param("x_auth_password");
                   std::string name = r.param("name");
                   FixtureUser user;
                   {
                       std::lock_guard lock(state->mutex);
                       if (account.empty() || password.empty())
                           return answer(service, out, kitFailure("account and password are required"));
                       if (state->users.count(account))
                           return answer(service, out, kitFailure("account already registered"));
                       int uid = state->nextUid++;
                       user = {account, password, Json(uid), name, "", 0, 0,
                               std::to_string(uid) + "_" + hex32(uid), hex32(uid + 7)};
                       state->users[account] = user;
                       state->registered.push_back(account);
                       keepRegisteredAccounts(*state);
                   }
                   service.addToken(user.token, user.tokenSecret);
                   answer(service, out, kitLogin(user));
               });

    service.on("POST", "/login/connect.php", [state, &service](const ServiceRequest& r, ServiceReply& out) {
        const std::string step = r.param("t");
        const std::string origin = r.param("origin");
        const std::string appuid = r.param("appuid");
        if (origin != "wb" && origin != "qz" && origin != "Rren")
            return answer(service, out, kitFailure("unsupported origin"));
        if (r.param("appkey").empty() || r.param("token").empty() || r.param("expires_in").empty())
            return answer(service, out, kitFailure("social credential missing"));
        std::lock_guard lock(state->mutex);
        if (step == "vCheck") {
            if (appuid == kFixtureSocialOddUid)
                return answer(service, out, Json{{"status", 1}, {"data", {{"extinfo", {{"bang", 2}}}}}});
            auto bound = state->socialBindings.find(appuid);
            if (bound == state->socialBindings.end())
                return answer(service, out, Json{{"status", 1}, {"data", {{"extinfo", {{"bang", 0}}}}}});
            return answer(service, out, kitLogin(state->users.at(bound->second), 1));
        }
        if (step == "vBangCheckMail") {
            // A known address must prove it is the user's (bang 0); a new one is bound at once.
            std::string email = r.param("email");
            if (state->users.count(email))
                return answer(service, out, Json{{"status", 1}, {"data", {{"extinfo", {{"bang", 0}}}}}});
            return answer(service, out, kitFailure("new accounts are not made by the fixtures"));
        }
        if (step == "vCheckMailSend") return answer(service, out, Json{{"status", 1}});
        if (step == "vBang") {
            auto user = state->users.find(r.param("email"));
            if (user == state->users.end() || user->second.password != r.param("pass"))
                return answer(service, out, kitFailure(kFixtureWrongPasswordInfo));
            state->socialBindings[appuid] = user->first;
            return answer(service, out, kitLogin(user->second, 1));
        }
        answer(service, out, kitFailure("unknown step"));
    });

    service.on("POST", "/nb/public/xauth_login.php",
               [state, &service](const ServiceRequest& r, ServiceReply& out) {
                   // The engine sends its parameter values escaped once already.
                   std::string account = formDecode(r.param("x_auth_username"));
                   std::string password = formDecode(r.param("x_auth_password"));
                   std::lock_guard lock(state->mutex);
                   auto user = state->users.find(account);
                   if (user == state->users.end() || user->second.password != password) {
                       out.status = 401;
                       out.body = Json{{"rc", 401}, {"rm", "unauthorized"}, {"data", nullptr}}.dump();
                       return;
                   }
                   const FixtureUser& u = user->second;
                   Json data{{"uid", u.uid},       {"uname", u.nickName},
                             {"avatar", u.logo},   {"level", u.level},
                             {"gender", u.gender}, {"extra", {{"mddid", "10065"}, {"mddname", "北京"}}},
                             {"oauth_token", u.token}, {"oauth_token_secret", u.tokenSecret}};
                   answer(service, out, Json{{"rc", 0}, {"rm", ""}, {"data", data}});
               });
}

}  // namespace orv::test
