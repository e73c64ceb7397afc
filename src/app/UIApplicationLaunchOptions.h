#pragma once
// The keys of the launch options dictionary, with the platform's names: the platform layer's
// UIApplication hands the dictionary to the delegate as it was given (by the device driver or
// a test) and names none of its keys.
//
// Thread-safety: constants.
namespace orv {

// The URL the application was opened with (text).
inline constexpr const char* UIApplicationLaunchOptionsURLKey = "UIApplicationLaunchOptionsURLKey";
// The identifier of the application that opened the URL (text).
inline constexpr const char* UIApplicationLaunchOptionsSourceApplicationKey =
    "UIApplicationLaunchOptionsSourceApplicationKey";
// The URL's annotation from the opening application (any value).
inline constexpr const char* UIApplicationLaunchOptionsAnnotationKey =
    "UIApplicationLaunchOptionsAnnotationKey";
// The remote-notification payload the user opened (dictionary).
inline constexpr const char* UIApplicationLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";
// The local notification the user opened.
inline constexpr const char* UIApplicationLaunchOptionsLocalNotificationKey =
    "UIApplicationLaunchOptionsLocalNotificationKey";

}  // namespace orv
