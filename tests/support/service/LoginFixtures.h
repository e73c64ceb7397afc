#pragma once
// The login web interface of the local service, with fixture users: "/login/login.php"
// (account login, and the anonymous default token for an empty account and password),
// "/login/regist.php", "/login/connect.php" (steps "vCheck", "vBangCheckMail",
// "vCheckMailSend", "vBang") and the engine-based "/nb/public/xauth_login.php". Every reply of
// the kit's paths is the kit's envelope {"status", "info", "data": {"baseinfo", "extinfo"}};
// xauth_login.php answers the service envelope, or HTTP 401 for a wrong password.
//
// Signatures are checked by the service as for every other path: install the fixtures after
// the client credentials were added (addConsumer); the tokens the fixtures hand out are added
// here.
//
// Thread-safety: installLoginFixtures() any thread; the handlers run on the service's threads.
#include <string>

namespace orv::test {

class LocalService;
struct ServiceRequest;

// An account login with this password succeeds; "uid" is sent as the number 1234.
inline constexpr const char* kFixtureAccount = "traveller@orvianta.test";
inline constexpr const char* kFixturePassword = "p&ss=w0rd 旅";
inline constexpr const char* kFixtureUid = "1234";
inline constexpr const char* kFixtureNickName = "行者";
// The user's picture, on the sample host; the service serves it and sends the address of its
// own copy (fixtureLogoUrl), so that a signed-in user shows a portrait.
inline constexpr const char* kFixtureLogo = "http://img.orvianta.test/u/1234.png";
inline constexpr int kFixtureLevel = 3;
inline constexpr int kFixtureGender = 1;
inline constexpr const char* kFixtureToken = "1234_4f1c2a9be07d38e6c5b1a0f29d7e6c31";
inline constexpr const char* kFixtureTokenSecret = "d93b0e7a5c14f862be03a7d9c5e1f460";
// A second account whose "uid" is sent as a text.
inline constexpr const char* kFixtureAccount2 = "walker";
inline constexpr const char* kFixturePassword2 = "walk-2-far";
inline constexpr const char* kFixtureUid2 = "5678";
inline constexpr const char* kFixtureToken2 = "5678_0b6e3f91c2d74a58e1f09c3b7a6d2e54";
inline constexpr const char* kFixtureTokenSecret2 = "7a2c9e05d1f348b6c0e9a7d3b5f1c284";
// The anonymous pair the default-token request gets (uid 0).
inline constexpr const char* kFixtureDefaultToken = "0_a81f3c6e9d2b4705e1c8f3a6d9b20e47";
inline constexpr const char* kFixtureDefaultTokenSecret = "3e7b1d9c0a5f2846e1b7c3d9a0f56e28";
// The address the service at BASE_URL ("http://127.0.0.1:<port>") sends for kFixtureLogo.
std::string fixtureLogoUrl(const std::string& baseUrl);
// The messages of the service's refusals, in the words the screens show: a wrong password
// (or an account made by a social sign-in, which has none), a wrong mailed code, a
// registration missing a field, an address that is not one, an address already registered,
// and a social profile missing its nick name or address.
inline constexpr const char* kFixtureWrongPasswordInfo = "用户名或密码错误";
inline constexpr const char* kFixtureWrongCodeInfo = "验证码错误";
inline constexpr const char* kFixtureRegistrationIncomplete = "请填写邮箱、密码和昵称";
inline constexpr const char* kFixtureNotAMailAddress = "邮箱格式不正确";
inline constexpr const char* kFixtureAddressTaken = "该邮箱已被注册";
inline constexpr const char* kFixtureProfileIncomplete = "请填写昵称和邮箱";

// Social accounts ("origin" and "appuid" of the connect steps): bound to kFixtureAccount, not
// bound yet, and one whose check reply carries a "bang" of 2. A social account not bound yet
// is bound by "vBangCheckMail" to a new address at once (a new account without a password,
// with the nick name and picture sent), or by "vBang" to a known address and its password.
inline constexpr const char* kFixtureSocialBoundUid = "wb-1001";
inline constexpr const char* kFixtureSocialNewUid = "wb-2002";
inline constexpr const char* kFixtureSocialOddUid = "wb-3003";

// Adds the handlers, the fixture users and their tokens to the service. Registration takes
// an e-mail address that no account has yet, a password and a nick name. With `accountsFile`,
// the accounts registered through "/login/regist.php" or a social sign-in, and the social
// accounts' bindings, are kept in that file (written whole at each change, its folder made
// when missing) and read back here, tokens included, so that they and their sessions outlive
// a restart of the service; without it they live in memory only.
void installLoginFixtures(LocalService& service, const std::string& accountsFile = "");

// The account a request's token names ("<uid>_..."); "" for the anonymous token ("0_...") and
// for none. A user's own lists (favourites, wish list) are kept under it.
std::string signedInUidOf(const ServiceRequest& request);

}  // namespace orv::test
