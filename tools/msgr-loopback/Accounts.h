// The accounts the server knows and the credentials it hands out: Passport tickets from
// the login server and switchboard cookies from the notification server. Tickets and
// cookies have a fixed length, so that masked log lines of a client look the same on
// every run.
// Shared by all connection threads; every operation is safe from any thread. Not copyable.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace loopback {

class Accounts {
public:
    Accounts() = default;
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    // aSpec is "EMAIL:PASSWORD" (the password may contain ':').
    bool Add(const std::string& aSpec, std::string& aError);
    bool SetOffline(const std::string& aEmail, std::string& aError);
    // The account answers only the first invitation it gets on a switchboard (--answer-once).
    bool SetAnswersOnce(const std::string& aEmail, std::string& aError);

    bool Exists(const std::string& aEmail) const;
    bool IsOnline(const std::string& aEmail) const;
    bool AnswersOnce(const std::string& aEmail) const;
    bool PasswordMatches(const std::string& aEmail, const std::string& aPassword) const;

    // A new ticket for aEmail, "t=" and 40 hexadecimal digits.
    std::string IssueTicket(const std::string& aEmail);
    // The account a ticket was issued to, if it was.
    std::optional<std::string> TicketOwner(const std::string& aTicket) const;

    // A new switchboard cookie for aEmail, "17262740.1050826919." and five digits.
    std::string IssueCookie(const std::string& aEmail);
    std::optional<std::string> CookieOwner(const std::string& aCookie) const;

private:
    // The account aCredential was issued to in aIssued (tickets_ or cookies_), if it was.
    std::optional<std::string> OwnerIn(const std::map<std::string, std::string>& aIssued,
                                       const std::string& aCredential) const;

    struct Account {
        std::string password;
        bool online = true;
        bool answersOnce = false;
    };
    // Sets a flag of an existing account; aFlag names the option in the refusal.
    bool Mark(const std::string& aEmail, const char* aFlag, bool Account::*aField, bool aValue, std::string& aError);
    // A flag of the account; false for an account that does not exist.
    bool Flag(const std::string& aEmail, bool Account::*aField) const;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;     // guarded by mutex_
    std::map<std::string, std::string> tickets_;  // guarded by mutex_
    std::map<std::string, std::string> cookies_;  // guarded by mutex_
    unsigned cookieCounter_ = 32308;              // guarded by mutex_
};

}  // namespace loopback
