// Till: the shop's cash register. Lines are scanned with a quantity and a unit price; a
// discount in percent applies to every line scanned after it is set; the total is the sum of
// the lines, each rounded to whole cents (half a cent rounds up).
#pragma once

#include <string>
#include <vector>

#include "Money.h"

namespace SHOP {

class Till {
public:
    // One line of the receipt: what was scanned, how many, and the line's price after discount.
    struct Line {
        std::string item;
        long long quantity;
        Money price;
    };

    // Adds a line. Throws std::invalid_argument for a quantity below 1 or a negative price.
    void Scan(const std::string& aItem, long long aQuantity, Money aUnitPrice);
    // Removes the last line; throws std::logic_error when there is none.
    void Void();
    void SetDiscount(double aPercent) { discountPercent = aPercent; }

    Money Total() const;
    long long ItemCount() const;
    // The item of the last line, or "" when there is none.
    std::string LastItem() const;
    // The lines in the order they were scanned.
    const std::vector<Line>& Receipt() const { return lines; }

    // The price of aQuantity items at aUnitPrice less aDiscountPercent, rounded to cents.
    static Money LinePrice(long long aQuantity, Money aUnitPrice, double aDiscountPercent);

private:
    std::vector<Line> lines;
    double discountPercent = 0;
};

}  // namespace SHOP
