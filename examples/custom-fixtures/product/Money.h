// Money: an amount in whole cents, as the shop's till keeps it. Written "12.50": digits, a
// point and exactly two decimals; "12.5" and "12" are read too. Copyable value type.
#pragma once

#include <optional>
#include <string>

namespace SHOP {

struct Money {
    long long cents = 0;

    // The amount the text states, or nothing when the text is not an amount.
    static std::optional<Money> Parse(const std::string& aText);
    // "12.50", "-0.05", "0.00".
    std::string ToString() const;

    friend bool operator==(const Money&, const Money&) = default;
};

}  // namespace SHOP
