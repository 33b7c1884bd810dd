/*
 * Keeps accounts keyed by e-mail address and maps each ticket and cookie it hands out back to the
 * address it was issued for. Issuing does not look at the accounts, so a caller that needs an
 * existing account has to check first. Lookups leave the credential in place, so it can be
 * presented again. The mutex is not recursive: the private helpers lock it themselves, and the
 * methods that call them must not hold it.
 */
#include "Accounts.h"

#include <openssl/rand.h>

#include <cstdio>

namespace loopback {

bool Accounts::Add(const std::string& aSpec, std::string& aError) {
    std::size_t colon = aSpec.find(':');
    // The first colon ends the address, so "a@b:x:y" gives the password "x:y". An empty address is
    // refused, but "a@b:" is accepted with an empty password.
    if (colon == std::string::npos || colon == 0) {
        aError = "account \"" + aSpec + "\" is not EMAIL:PASSWORD";
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding an address again replaces the whole entry, which puts the account back online and
    // clears answersOnce. Flags therefore have to be set after the account is added.
    accounts_[aSpec.substr(0, colon)] = Account{aSpec.substr(colon + 1), true};
    return true;
}

bool Accounts::SetOffline(const std::string& aEmail, std::string& aError) {
    return Mark(aEmail, "--offline", &Account::online, false, aError);
}

bool Accounts::SetAnswersOnce(const std::string& aEmail, std::string& aError) {
    return Mark(aEmail, "--answer-once", &Account::answersOnce, true, aError);
}

bool Accounts::Mark(const std::string& aEmail, const char* aFlag, bool Account::*aField, bool aValue,
                    std::string& aError) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto account = accounts_.find(aEmail);
    if (account == accounts_.end()) {
        aError = std::string(aFlag) + " " + aEmail + ": no such account (add it with --account)";
        return false;
    }
    account->second.*aField = aValue;
    return true;
}

bool Accounts::Exists(const std::string& aEmail) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accounts_.count(aEmail) != 0;
}

bool Accounts::IsOnline(const std::string& aEmail) const {
    return Flag(aEmail, &Account::online);
}

bool Accounts::AnswersOnce(const std::string& aEmail) const {
    return Flag(aEmail, &Account::answersOnce);
}

bool Accounts::Flag(const std::string& aEmail, bool Account::*aField) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto account = accounts_.find(aEmail);
    // An unknown account and a cleared flag both read as false; Exists tells the two apart.
    return account != accounts_.end() && account->second.*aField;
}

bool Accounts::PasswordMatches(const std::string& aEmail, const std::string& aPassword) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto account = accounts_.find(aEmail);
    return account != accounts_.end() && account->second.password == aPassword;
}

std::string Accounts::IssueTicket(const std::string& aEmail) {
    unsigned char random[20];
    if (RAND_bytes(random, sizeof random) != 1) {
        // A predictable ticket is harmless on loopback; a missing one would break the login.
        for (unsigned i = 0; i < sizeof random; ++i) random[i] = static_cast<unsigned char>(i * 37 + 11);
    }
    std::string ticket = "t=";
    // Two digits and the terminating null that snprintf writes.
    char hex[3];
    for (unsigned char byte : random) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        ticket += hex;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    tickets_[ticket] = aEmail;
    return ticket;
}

std::optional<std::string> Accounts::TicketOwner(const std::string& aTicket) const {
    return OwnerIn(tickets_, aTicket);
}

std::string Accounts::IssueCookie(const std::string& aEmail) {
    std::lock_guard<std::mutex> lock(mutex_);
    char cookie[40];
    // The remainder keeps the field at five digits: 32308 comes first, and 99999 is followed by
    // 00000. After 100000 cookies the texts repeat, and the newer owner replaces the older one.
    std::snprintf(cookie, sizeof cookie, "17262740.1050826919.%05u", cookieCounter_ % 100000);
    ++cookieCounter_;
    cookies_[cookie] = aEmail;
    return cookie;
}

std::optional<std::string> Accounts::CookieOwner(const std::string& aCookie) const {
    return OwnerIn(cookies_, aCookie);
}

std::optional<std::string> Accounts::OwnerIn(const std::map<std::string, std::string>& aIssued,
                                             const std::string& aCredential) const {
    // The callers pass the map by reference without reading it, so this lock covers the whole
    // lookup. The owner is returned as a copy and stays valid after the unlock.
    std::lock_guard<std::mutex> lock(mutex_);
    auto issued = aIssued.find(aCredential);
    if (issued == aIssued.end()) return std::nullopt;
    return issued->second;
}

}  // namespace loopback
