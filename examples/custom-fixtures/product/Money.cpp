/*
 * Converts between amount text and whole cents in integer arithmetic only, so no amount passes
 * through a binary fraction.
 */
#include "Money.h"

#include <cctype>
#include <cstdlib>

namespace SHOP {

std::optional<Money> Money::Parse(const std::string& aText) {
    size_t at = 0;
    bool negative = at < aText.size() && aText[at] == '-';
    if (negative) ++at;
    long long units = 0;
    size_t digits = 0;
    for (; at < aText.size() && std::isdigit(static_cast<unsigned char>(aText[at])); ++at, ++digits) {
        // Tested before the next digit is added, so units ends at 10,000,000,000,009 at most and
        // the multiplication by 100 below still fits.
        if (units > 1'000'000'000'000) return std::nullopt;
        units = units * 10 + (aText[at] - '0');
    }
    if (digits == 0) return std::nullopt;
    long long cents = units * 100;
    if (at < aText.size() && aText[at] == '.') {
        ++at;
        size_t decimals = 0;
        // The weight is 10, then 1: "12.5" gives 1200 + 5 * 10 = 1250 cents.
        for (long long weight = 10; at < aText.size() && std::isdigit(static_cast<unsigned char>(aText[at]));
             ++at, ++decimals, weight /= 10) {
            if (decimals == 2) return std::nullopt;
            cents += (aText[at] - '0') * weight;
        }
        if (decimals == 0) return std::nullopt;
    }
    if (at != aText.size()) return std::nullopt;
    return Money{negative ? -cents : cents};
}

std::string Money::ToString() const {
    long long magnitude = std::llabs(cents);
    std::string decimals = std::to_string(magnitude % 100);
    if (decimals.size() < 2) decimals.insert(0, "0");
    // The sign is taken from cents because -5 has a whole part of 0, which cannot carry it.
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + decimals;
}

}  // namespace SHOP
