/*
 * Checks that a made error hands back its info by key as text or number, gives an empty string for
 * an absent key, and describes itself as domain(code).
 */
#include <gtest/gtest.h>
#include "platform/foundation/JsonValue.h"

#include "platform/foundation/Error.h"

TEST(Error, CarriesDomainCodeAndInfo) {
    auto e = orv::makeError("KSVErrorDomain", 10000, {{"kKSVErrorInfo_Str_Msg", "Ask Who?"},
                                                      {"kKSVErrorInfo_Int_StatusCode", 500}});
    EXPECT_EQ(e->infoString("kKSVErrorInfo_Str_Msg"), "Ask Who?");
    EXPECT_EQ(e->infoInt("kKSVErrorInfo_Int_StatusCode"), 500);
    EXPECT_EQ(e->infoString("missing"), "");
    EXPECT_EQ(orv::makeError("d", 1)->description(), "d(1)");
}
