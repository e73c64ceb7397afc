#pragma once
// The engine-based account login: a service model whose request posts "x_auth_username" and
// "x_auth_password" (the task arguments "username" and "password") to
// "/nb/public/xauth_login.php". The engine signs it without a token because it carries
// "x_auth_username"; the reply is a service envelope.
//
// The credentials travel only in the task's arguments: the task made by
// taskWithUserName() files the reply under the category's default identifier ("0"), so the
// password never becomes part of a data identifier, a cache key or a description.
//
// Thread-safety: see KSVServiceModel.
#include <memory>
#include <string>

#include "sdk/service/KSVServiceModel.h"

namespace orv::sdk {

class KSVLoginModel : public KSVServiceModel {
    KSV_DATA_MODEL_CLASS(KSVLoginModel, KSVServiceModel)

public:
    // A refresh task for the login; the arguments are URL-escaped here, as task arguments are.
    static std::shared_ptr<KSVHttpTask> taskWithUserName(const std::shared_ptr<void>& sender,
                                                         const std::string& username,
                                                         const std::string& password);

    std::shared_ptr<KSVHttpRequest> ksvHttpRequestForTask(
        const std::shared_ptr<KSVHttpTask>& task) override;
};

}  // namespace orv::sdk
