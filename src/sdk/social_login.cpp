/*
 * Simulates a social login from one configured profile. Requests queue closures in due_, and
 * poll() runs them in call order, which is how init() takes effect before a sign-in requested
 * after it. A successful sign-in sets signedIn_, which graphRequest() needs before it gives out
 * profile fields.
 */
#include "sdk/social_login.h"

#include <algorithm>

namespace wordsky::sdk {

DesktopSocialLogin::DesktopSocialLogin(std::optional<nlohmann::json> profile) {
    // A profile without an "id" is dropped, which makes later sign-ins end as Cancelled.
    if (profile && profile->is_object() && profile->contains("id")) profile_ = std::move(profile);
}

void DesktopSocialLogin::init(InitCallback onInit, VisibilityCallback onVisibility) {
    onVisibility_ = std::move(onVisibility);
    due_.push_back([this, onInit = std::move(onInit)] {
        initialized_ = true;
        if (onInit) onInit();
    });
}

void DesktopSocialLogin::logInWithReadPermissions(std::vector<std::string> permissions,
                                                  LoginCallback done) {
    ++loginRequests_;
    // Hiding is reported at once, inside this call. The matching true comes from poll(), just
    // before the sign-in's answer, so `done` runs with the game shown again.
    if (onVisibility_) onVisibility_(false);
    due_.push_back([this, permissions = std::move(permissions), done = std::move(done)] {
        SocialLoginResult result;
        // Tested when the answer runs, so init() and a sign-in can be requested in the same frame.
        if (!initialized_) {
            result.outcome = SocialLoginOutcome::Failed;
            result.error = "the social login is not initialised";
        } else if (!profile_) {
            result.outcome = SocialLoginOutcome::Cancelled;
        } else {
            signedIn_ = true;
            result.outcome = SocialLoginOutcome::SignedIn;
            result.grantedPermissions = permissions;
        }
        if (onVisibility_) onVisibility_(true);
        if (done) done(result);
    });
}

std::optional<std::vector<std::string>> DesktopSocialLogin::requestedFields(
    const std::string& path) {
    static const std::string prefix = "me?fields=";
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    if (path.rfind(prefix, 0) != 0) return std::nullopt;
    std::vector<std::string> fields;
    std::string rest = path.substr(prefix.size());
    std::size_t start = 0;
    // The <= lets a trailing comma produce one last empty field: for "id," the second pass starts
    // at 3, the text's length, and the path is refused. An empty list is refused the same way.
    while (start <= rest.size()) {
        const auto comma = rest.find(',', start);
        const std::string field =
            rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (field.empty()) return std::nullopt;
        fields.push_back(field);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return fields;
}

void DesktopSocialLogin::graphRequest(const std::string& path, GraphCallback done) {
    std::optional<nlohmann::json> result;
    const auto fields = requestedFields(path);
    // Decided at the call rather than in poll(), so a request made before the sign-in has been
    // answered gets nullopt.
    if (signedIn_ && profile_ && fields) {
        result = nlohmann::json::object();
        for (const auto& field : *fields) {
            // Fields the profile lacks are left out of the answer and do not make the request
            // fail.
            if (profile_->contains(field)) (*result)[field] = (*profile_)[field];
        }
    }
    due_.push_back([done = std::move(done), result] {
        if (done) done(result);
    });
}

void DesktopSocialLogin::poll() {
    // Emptying the queue first lets an answer issue new requests, which then wait for the next
    // poll().
    auto due = std::move(due_);
    due_.clear();
    for (auto& answer : due) answer();
}

}  // namespace wordsky::sdk
