/*
 * Prices each line once, when it is scanned, and stores the result, so the totals only add up
 * stored values and voiding a line takes its whole effect back.
 */
#include "Till.h"

#include <cmath>
#include <stdexcept>

namespace SHOP {

Money Till::LinePrice(long long aQuantity, Money aUnitPrice, double aDiscountPercent) {
    double cents = static_cast<double>(aQuantity * aUnitPrice.cents) * (100.0 - aDiscountPercent) / 100.0;
    // Three items at 0.25 less 10 percent come to 67.5 cents, which become 68.
    return Money{static_cast<long long>(std::floor(cents + 0.5))};
}

void Till::Scan(const std::string& aItem, long long aQuantity, Money aUnitPrice) {
    // Both checks come before the line is added, so a refused scan leaves the receipt unchanged.
    if (aQuantity < 1) throw std::invalid_argument("quantity " + std::to_string(aQuantity) + " is not positive");
    if (aUnitPrice.cents < 0) throw std::invalid_argument("negative price " + aUnitPrice.ToString());
    lines.push_back(Line{aItem, aQuantity, LinePrice(aQuantity, aUnitPrice, discountPercent)});
}

void Till::Void() {
    // Calling pop_back on an empty vector is undefined behaviour.
    if (lines.empty()) throw std::logic_error("nothing to void");
    lines.pop_back();
}

Money Till::Total() const {
    Money total;
    for (const Line& line : lines) total.cents += line.price.cents;
    return total;
}

long long Till::ItemCount() const {
    long long count = 0;
    for (const Line& line : lines) count += line.quantity;
    return count;
}

std::string Till::LastItem() const {
    return lines.empty() ? std::string() : lines.back().item;
}

}  // namespace SHOP
