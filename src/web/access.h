#pragma once
// Who may read the web view: the address it listens on, and the token a request must carry
// when there is one.
#include <string>
#include <string_view>

namespace tavi::web {

struct ListenAddress {
  std::string host = "127.0.0.1";  // as given, without the brackets of an IPv6 address
  int port = 0;                    // 0: a free port
};

// "[ADDR:]PORT": a port alone listens on 127.0.0.1; an IPv6 address goes in brackets
// ("[::1]:8080"). False with a message for anything else.
bool parseListenAddress(std::string_view text, ListenAddress& out, std::string& error);

// 127.0.0.0/8, ::1 and "localhost": only this computer can connect.
bool isLoopback(const std::string& host);

// The host as a URL spells it: an IPv6 address in brackets.
std::string urlHost(const std::string& host);

// A token of 32 hexadecimal digits from the system's secure random source; empty when there is
// none to be had.
std::string generateToken();

// A token given on the command line goes into URLs as it is: letters, digits and "-._~" only,
// at least 16 of them. False with a message otherwise.
bool acceptableToken(std::string_view token, std::string& error);

// The credentials of an "Authorization: Bearer CREDENTIALS" header (the scheme's name in any
// case); empty for any other.
std::string_view bearerCredentials(std::string_view authorization);

// Whether a Host header names this computer: the address listened on, localhost, 127.0.0.1 or
// [::1], with or without the port, in any case.
bool namesThisComputer(std::string_view host, const std::string& listening, int port);

// Whether `given` is `token`, in a time that does not depend on where they differ.
bool sameToken(std::string_view given, std::string_view token);

}  // namespace tavi::web
