#pragma once
// Shared by the place tests: a clean run loop on the virtual clock, the place classes
// registered, a visible window to put sections in, and calendars with a pinned clock.
#include <gtest/gtest.h>

#include <memory>

#include "places/PlacesRegistration.h"
#include "places/calendar/DSLCalendarRange.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"
#include "store/StoreRegistration.h"
#include "views/ViewsRegistration.h"

namespace placestest {

class PlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        orv::store::orv_store_registerAll();
        orv::views::orv_views_registerAll();
        orv::places::orv_places_registerAll();
        orv::RunLoop::main().resetForTesting();
        orv::RunLoop::main().setVirtualClock(true);
    }
    void TearDown() override {
        for (auto& window : windows_) window->setHidden(true);
        orv::RunLoop::main().resetForTesting();
    }
    static void advance(double seconds) { orv::RunLoop::main().advance(seconds); }

    // A visible window of the main screen's size holding `view`.
    std::shared_ptr<orv::UIWindow> showInWindow(const std::shared_ptr<orv::UIView>& view) {
        auto window = std::make_shared<orv::UIWindow>(orv::makeRect(0, 0, 320, 568));
        window->addSubview(view);
        window->makeKeyAndVisible();
        windows_.push_back(window);
        return window;
    }

private:
    std::vector<std::shared_ptr<orv::UIWindow>> windows_;
};

// UTC+8 all year, Sunday first, the clock pinned at `now`.
inline orv::places::DSLCalendarContext fixedContext(orv::Date now, int firstWeekday = 1,
                                                    orv::TimeZone zone = orv::TimeZone::forSecondsFromGMT(8 * 3600)) {
    return orv::places::DSLCalendarContext{orv::Calendar(zone, firstWeekday), [now] { return now; }};
}

// The date of a local wall-clock time in the context's zone.
inline orv::Date localDate(const orv::places::DSLCalendarContext& context, int64_t year, int month, int day,
                           int hour = 0, int minute = 0) {
    orv::DateComponents c;
    c.year = year;
    c.month = month;
    c.day = day;
    c.hour = hour;
    c.minute = minute;
    return context.calendar.dateFromComponents(c);
}

// The clock at 2015-03-10 12:00 (a Tuesday) in the zone.
inline orv::places::DSLCalendarContext marchTenthNoon(int firstWeekday = 1,
                                                      orv::TimeZone zone = orv::TimeZone::forSecondsFromGMT(8 * 3600)) {
    return fixedContext(localDate(fixedContext(0, firstWeekday, zone), 2015, 3, 10, 12), firstWeekday, zone);
}

inline orv::places::DSLDay day(int64_t year, int month, int d) {
    orv::places::DSLDay day;
    day.year = year;
    day.month = month;
    day.day = d;
    return day;
}

}  // namespace placestest
