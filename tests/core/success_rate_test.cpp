/*
 * Feeds pairs of right and wrong answer counts to Languages::basariOraniHesaplama and expects each
 * percentage rounded to one decimal, with negative and zero counts among the inputs.
 */
#include <gtest/gtest.h>

#include "core/languages.h"

namespace wordsky {
namespace {

TEST(SuccessRate, OneDecimalInSinglePrecisionWithHalvesToEven) {
    struct Case {
        float dogru, yanlis, rate;
        const char* why;
    } cases[] = {
        {1, 2, 33.3f, "thirds round down"},
        {2, 1, 66.7f, "and up"},
        {1, 7, 12.5f, "an exact tenth stays"},
        {5, 3, 62.5f, "merged counts of one word"},
        {12, 28, 30.0f, "12 of 40"},
        {0, 0, 0.0f, "nothing answered"},
        {0, 4, 0.0f, "only wrong"},
        {-2, 3, 0.0f, "no right answers"},
        {4, 0, 100.0f, "only right"},
        {3, -1, 100.0f, "no wrong answers"},
        {1, 15, 6.2f, "62.5 tenths go to the even 62"},
        {5, 11, 31.2f, "312.5 tenths go to 312"},
        {3, 13, 18.8f, "187.5 tenths go to 188"},
        {23, 57, 28.8f, "287.5 in single precision; double would give 28.7"},
        {49, 31, 61.2f, "612.5 in single precision; double would give 61.3"},
    };
    for (const auto& c : cases) {
        // The comparison is exact, with no tolerance, so the function must return the very float
        // of the literal: 1 right and 15 wrong is 6.25 percent and must come back as 6.2f.
        EXPECT_EQ(Languages::basariOraniHesaplama(c.dogru, c.yanlis), c.rate)
            << c.dogru << " right, " << c.yanlis << " wrong: " << c.why;
    }
}

}  // namespace
}  // namespace wordsky
