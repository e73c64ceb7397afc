/*
 * Answers the login paths from a small set of accounts held in memory, which the handlers share
 * through one LoginState and guard with its mutex. installLoginFixtures fills that state with the
 * built-in users, adds the accounts read back from the file, and only then registers the handlers.
 * A handler looks up or makes a FixtureUser, turns it into a reply, and passes that through
 * answer(), which rewrites picture addresses. A new account must enter the map, the file and the
 * service's token list before its handler returns, or the client would hold a token whose
 * signature cannot be checked.
 */
#include "support/service/LoginFixtures.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/JsonValue.h"

#include "support/service/ImageFixtures.h"
#include "support/service/KeptFiles.h"
#include "support/service/LocalService.h"
#include "support/service/OAuthCheck.h"

namespace orv::test {
namespace {

// The users are built by position in brace lists, so a field added or moved here must be followed
// in readRegisteredAccounts, makeAccount and the handlers' fixtures.
struct FixtureUser {
    std::string account, password;  // no password: made by a social sign-in, which alone signs it in
    Json uid;  // a number or a text, as the service sends it
    std::string nickName, logo;
    int level = 0, gender = 0;
    std::string token, tokenSecret;
};

// The handlers hold this through a shared_ptr and take the mutex before touching the maps, the
// counter or the list. Each name in `registered` and each account in `socialBindings` must be a
// key of `users`, because both are looked up with at(), which throws on a missing key.
struct LoginState {
    std::mutex mutex;
    std::map<std::string, FixtureUser> users;          // by account
    std::map<std::string, std::string> socialBindings;  // appuid -> account
    // Starts above the built-in uids 1234 and 5678, so a new account cannot collide with them.
    int nextUid = 9000;
    std::string accountsFile;                 // "": registered accounts are not kept
    // Accounts made by "/login/regist.php" or by a social sign-in with a new address, in order.
    std::vector<std::string> registered;
};

// The digits depend on the seed alone, so a uid gets the same token in every run. The arithmetic
// is unsigned because it is meant to wrap. Each digit comes from bits 16 to 19, since the low bits
// of such a generator repeat after a short cycle.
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

constexpr const char* kAccountsWhat = "registered accounts";

// The registered accounts and the social accounts' bindings as the file keeps them.
Json registeredAccounts(const LoginState& state) {
    // Built-in users are not in `registered`, so they are not written. Level and gender are left
    // out too; both are 0 for an account made here and come back as 0.
    Json accounts = Json::array();
    for (const std::string& account : state.registered) {
        const FixtureUser& u = state.users.at(account);
        accounts.push_back(Json{{"account", u.account}, {"password", u.password}, {"uid", u.uid},
                                {"name", u.nickName}, {"logo", u.logo}, {"token", u.token},
                                {"token_secret", u.tokenSecret}});
    }
    Json bindings = Json::object();
    for (const auto& [appuid, account] : state.socialBindings) bindings[appuid] = account;
    return Json{{"next_uid", state.nextUid}, {"accounts", accounts}, {"bindings", bindings}};
}

// Caller holds the state's mutex.
void keepRegisteredAccounts(const LoginState& state) {
    keepJson(state.accountsFile, registeredAccounts(state), kAccountsWhat);
}

// Reads back what keepRegisteredAccounts wrote; a missing file is a service without accounts
// yet, a damaged one is said and left for a person to look at (the next registration replaces
// it).
void readRegisteredAccounts(LoginState& state, LocalService& service) {
    const Json kept = readKeptJson(state.accountsFile, kAccountsWhat);
    if (!kept.is_object() || !kept.contains("accounts") || !kept["accounts"].is_array()) {
        // Null is passed over silently, while any other value without an "accounts" array is
        // reported. Either way the state stays as it was, with the built-in users only.
        if (!kept.is_null())
            std::fprintf(stderr, "local service: %s is no list of accounts; none read\n", state.accountsFile.c_str());
        return;
    }
    for (const Json& a : kept["accounts"]) {
        if (!a.is_object()) continue;
        // A missing field or one of another type reads as empty text, so a bad entry is judged by
        // the test below instead of throwing.
        auto text = [&a](const char* key) {
            return a.contains(key) && a[key].is_string() ? a[key].get<std::string>() : std::string();
        };
        FixtureUser user{text("account"), text("password"), a.contains("uid") ? a["uid"] : Json(),
                         text("name"),    text("logo"),     0,
                         0,               text("token"),    text("token_secret")};
        // An account needs a name and a token, but an empty password is accepted because accounts
        // made by a social sign-in have none. A name already present is skipped: built-in users
        // win over the file, and the first of two duplicates wins.
        if (user.account.empty() || user.token.empty() || state.users.count(user.account)) continue;
        state.users[user.account] = user;
        state.registered.push_back(user.account);
        service.addToken(user.token, user.tokenSecret);
        // Moves the counter past each uid read: after 9004 the next account gets at least 9005, so
        // no uid or token is handed out twice.
        if (user.uid.is_number_integer()) state.nextUid = std::max(state.nextUid, user.uid.get<int>() + 1);
    }
    if (kept.contains("next_uid") && kept["next_uid"].is_number_integer())
        state.nextUid = std::max(state.nextUid, kept["next_uid"].get<int>());
    // A binding to an account that was not read is dropped, as "vCheck" would throw when looking
    // it up.
    if (kept.contains("bindings") && kept["bindings"].is_object())
        for (const auto& [appuid, account] : kept["bindings"].items())
            if (account.is_string() && state.users.count(account.get<std::string>()))
                state.socialBindings.emplace(appuid, account.get<std::string>());
}

// An e-mail address as a service takes one: one "@" with text before it, a domain of labels
// (letters, digits, "-") with at least one dot after it, no blanks, 254 bytes at most.
bool isMailAddress(const std::string& text) {
    const size_t at = text.find('@');
    if (text.size() > 254 || at == 0 || at == std::string::npos || text.find('@', at + 1) != std::string::npos)
        return false;
    // Bytes are taken as unsigned so that UTF-8 bytes compare as 0x80 and above and are refused.
    // The test against the blank also catches a zero byte, which strchr would otherwise match at
    // its terminator.
    for (unsigned char c : text.substr(0, at))
        if (c <= ' ' || c >= 0x7f || std::strchr("()<>,;:\\\"[]", c)) return false;
    const std::string domain = text.substr(at + 1);
    if (domain.find('.') == std::string::npos) return false;
    size_t label = 0;
    // Runs one step past the end so that the last label is checked like those before a dot.
    for (size_t i = 0; i <= domain.size(); ++i) {
        if (i == domain.size() || domain[i] == '.') {
            // `label` is the length of the label that ends just before i. For the domain "b-.cn",
            // i is 2 and label is 2, so domain[1] is the "-" that refuses it. An empty label, as
            // in "a..b", is tested first, which also keeps i - 1 from being read when i is 0.
            if (label == 0 || domain[i - 1] == '-' || domain[i - label] == '-') return false;
            label = 0;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(domain[i]);
        if (!std::isalnum(c) && c != '-') return false;
        ++label;
    }
    return true;
}

// The account's password matches; an account without one (made by a social sign-in) has none
// to match.
bool passwordMatches(const FixtureUser& user, const std::string& password) {
    // Without the first test, an empty password would sign in to an account made by a social
    // sign-in.
    return !user.password.empty() && user.password == password;
}

// A new account for `account` (caller holds the state's mutex; the account is new): its uid and
// token are the next ones, and it is kept.
FixtureUser makeAccount(LoginState& state, const std::string& account, const std::string& password,
                        const std::string& name, const std::string& logo) {
    // The uid leads the token, as in "9000_" and 32 digits, because signedInUidOf reads it back
    // from there. Writing the file and calling addToken are left to the caller.
    const int uid = state.nextUid++;
    FixtureUser user{account, password, Json(uid), name, logo, 0, 0, std::to_string(uid) + "_" + hex32(uid),
                     hex32(uid + 7)};
    state.users[account] = user;
    state.registered.push_back(account);
    return user;
}

// A refusal is told by "status" 0 alone; the HTTP status stays 200.
Json kitFailure(const std::string& info) { return Json{{"status", 0}, {"info", info}}; }

// The uid goes out in the type it is stored in: a number for the first built-in user, a text for
// the second.
Json baseInfoOf(const FixtureUser& user) {
    return Json{{"oauth_token", user.token},   {"oauth_token_secret", user.tokenSecret},
                {"uid", user.uid},             {"uname", user.nickName},
                {"ulogo", user.logo},          {"urank", user.level},
                {"ugender", user.gender}};
}

// Without `bang`, "extinfo" is an empty object, not null. The account login and registration leave
// it out; the connect steps pass 1.
Json kitLogin(const FixtureUser& user, std::optional<int> bang = std::nullopt) {
    Json ext = Json::object();
    if (bang) ext["bang"] = *bang;
    return Json{{"status", 1}, {"info", ""}, {"data", {{"baseinfo", baseInfoOf(user)}, {"extinfo", ext}}}};
}

// The user's picture goes out as the address of the service's own copy.
void answer(const LocalService& service, ServiceReply& out, Json body) {
    // Only this reply's body is changed. The stored user keeps the address it was given, so the
    // accounts file does not pick up the rewritten one.
    applyImageUrls(service, body);
    out.body = body.dump();
}


}  // namespace

std::string fixtureLogoUrl(const std::string& baseUrl) {
    // Cuts off as many characters as the sample host has, so kFixtureLogo must begin with that
    // host. The result ends in "/img/u/1234.png".
    return baseUrl + "/img/" + std::string(kFixtureLogo).substr(std::strlen(kSampleImageHost));
}

std::string signedInUidOf(const ServiceRequest& request) {
    const std::string token = request.param("oauth_token");
    // "9000_..." gives "9000". A missing token is empty text without a "_", so it gives "", as
    // does the anonymous uid "0".
    const size_t cut = token.find('_');
    const std::string uid = cut == std::string::npos ? std::string() : token.substr(0, cut);
    return uid == "0" ? std::string() : uid;
}

void installLoginFixtures(LocalService& service, const std::string& accountsFile) {
    installImageFixtures(service, {kFixtureLogo});
    // Each handler copies the pointer, which keeps the state alive after this function returns.
    // The service is captured by reference, so a handler must not run once the service is gone.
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
    // The anonymous pair belongs to no entry in `users`, yet requests signed with it must pass the
    // signature check.
    service.addToken(kFixtureDefaultToken, kFixtureDefaultTokenSecret);
    // Must follow the built-in users, which take precedence over entries of the same name. No lock
    // is needed, as no handler shares the state yet.
    readRegisteredAccounts(*state, service);
    // The sharing kit's sample account has its picture here (the kit's "/img/u/sample-avatar.png":
    // pictures are served under "/img/"; the service does not link the kit).
    installImageFixtures(service, {kSampleImageHost + std::string("u/sample-avatar.png")});

    service.on("POST", "/login/login.php", [state, &service](const ServiceRequest& r, ServiceReply& out) {
        std::string account = r.param("x_auth_username");
        std::string password = r.param("x_auth_password");
        // Only both fields empty ask for the anonymous pair. With just one empty, the lookup below
        // refuses the login.
        if (account.empty() && password.empty()) {
            FixtureUser anonymous{"", "", Json(0), "", "", 0, 0, kFixtureDefaultToken,
                                  kFixtureDefaultTokenSecret};
            return answer(service, out, kitLogin(anonymous));
        }
        // Held until the reply is built, because `user` points into the map.
        std::lock_guard lock(state->mutex);
        auto user = state->users.find(account);
        if (user == state->users.end() || !passwordMatches(user->second, password))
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
                       // The test for a taken address and the insertion share one lock, so two
                       // simultaneous registrations of an address cannot both succeed. The file is
                       // written under it too, so an older state cannot overwrite a newer one.
                       // `user` is a copy, usable after the lock ends.
                       std::lock_guard lock(state->mutex);
                       if (account.empty() || password.empty() || name.empty())
                           return answer(service, out, kitFailure(kFixtureRegistrationIncomplete));
                       if (!isMailAddress(account))
                           return answer(service, out, kitFailure(kFixtureNotAMailAddress));
                       if (state->users.count(account))
                           return answer(service, out, kitFailure(kFixtureAddressTaken));
                       user = makeAccount(*state, account, password, name, "");
                       keepRegisteredAccounts(*state);
                   }
                   service.addToken(user.token, user.tokenSecret);
                   answer(service, out, kitLogin(user));
               });

    service.on("POST", "/login/connect.php", [state, &service](const ServiceRequest& r, ServiceReply& out) {
        const std::string step = r.param("t");
        const std::string origin = r.param("origin");
        const std::string appuid = r.param("appuid");
        // The origin is only checked here; bindings are keyed by appuid alone.
        if (origin != "wb" && origin != "qz" && origin != "Rren")
            return answer(service, out, kitFailure("不支持此账号登录"));
        if (appuid.empty() || r.param("appkey").empty() || r.param("token").empty() || r.param("expires_in").empty())
            return answer(service, out, kitFailure("授权信息不完整，请重新授权"));
        std::lock_guard lock(state->mutex);
        if (step == "vCheck") {
            // Tested before the bindings, so this appuid gets "bang" 2 even after it has been
            // bound.
            if (appuid == kFixtureSocialOddUid)
                return answer(service, out, Json{{"status", 1}, {"data", {{"extinfo", {{"bang", 2}}}}}});
            auto bound = state->socialBindings.find(appuid);
            if (bound == state->socialBindings.end())
                return answer(service, out, Json{{"status", 1}, {"data", {{"extinfo", {{"bang", 0}}}}}});
            return answer(service, out, kitLogin(state->users.at(bound->second), 1));
        }
        if (step == "vBangCheckMail") {
            // A known address must prove it is the user's (bang 0); a new one becomes a new
            // account bound to the social account at once (bang 1, a login).
            const std::string email = r.param("email");
            const std::string name = r.param("name");
            if (email.empty() || name.empty()) return answer(service, out, kitFailure(kFixtureProfileIncomplete));
            if (!isMailAddress(email)) return answer(service, out, kitFailure(kFixtureNotAMailAddress));
            // Nothing is bound yet in this case; the client can go on to "vBang" with the address
            // and its password.
            if (state->users.count(email))
                return answer(service, out, Json{{"status", 1}, {"data", {{"extinfo", {{"bang", 0}}}}}});
            // The empty password means that neither the password logins nor "vBang" will accept
            // this account.
            const FixtureUser user = makeAccount(*state, email, "", name, r.param("logo"));
            // Set before the file is written, so that the account and its binding are kept
            // together.
            state->socialBindings[appuid] = email;
            keepRegisteredAccounts(*state);
            service.addToken(user.token, user.tokenSecret);
            return answer(service, out, kitLogin(user, 1));
        }
        if (step == "vCheckMailSend") return answer(service, out, Json{{"status", 1}});
        if (step == "vBang") {
            // The service sends no code mail, so no code is right.
            if (!r.hasParam("pass")) return answer(service, out, kitFailure(kFixtureWrongCodeInfo));
            // An empty "pass" counts as present, so it gets this far and is refused as a wrong
            // password, not as a wrong code.
            auto user = state->users.find(r.param("email"));
            if (user == state->users.end() || !passwordMatches(user->second, r.param("pass")))
                return answer(service, out, kitFailure(kFixtureWrongPasswordInfo));
            // Replaces any earlier binding of this appuid. The account already exists, so its
            // token is already known to the service.
            state->socialBindings[appuid] = user->first;
            keepRegisteredAccounts(*state);
            return answer(service, out, kitLogin(user->second, 1));
        }
        answer(service, out, kitFailure("请求无效，请稍后再试"));
    });

    service.on("POST", "/nb/public/xauth_login.php",
               [state, &service](const ServiceRequest& r, ServiceReply& out) {
                   // The engine sends its parameter values escaped once already.
                   std::string account = formDecode(r.param("x_auth_username"));
                   // An "&" sent as "%2526" is "%26" in the parameters and becomes "&" here.
                   // Without this second round, a password with such characters would not match.
                   std::string password = formDecode(r.param("x_auth_password"));
                   std::lock_guard lock(state->mutex);
                   auto user = state->users.find(account);
                   if (user == state->users.end() || !passwordMatches(user->second, password)) {
                       // Unlike the kit's paths, a refusal here sets the HTTP status as well as
                       // "rc". Empty credentials are refused too, as there is no anonymous login
                       // on this path.
                       out.status = 401;
                       out.body = Json{{"rc", 401}, {"rm", kFixtureWrongPasswordInfo}, {"data", nullptr}}.dump();
                       return;
                   }
                   const FixtureUser& u = user->second;
                   // The same user under other names than in "baseinfo": "avatar" for "ulogo",
                   // "level" for "urank". The "extra" place is the same for each user.
                   Json data{{"uid", u.uid},       {"uname", u.nickName},
                             {"avatar", u.logo},   {"level", u.level},
                             {"gender", u.gender}, {"extra", {{"mddid", "10065"}, {"mddname", "北京"}}},
                             {"oauth_token", u.token}, {"oauth_token_secret", u.tokenSecret}};
                   answer(service, out, Json{{"rc", 0}, {"rm", ""}, {"data", data}});
               });
}

}  // namespace orv::test
