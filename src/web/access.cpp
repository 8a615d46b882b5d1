#include "web/access.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <cctype>
#include <charconv>
#include <cstdint>

namespace tavi::web {

bool parseListenAddress(std::string_view text, ListenAddress& out, std::string& error) {
  ListenAddress a;
  std::string_view port = text;
  const size_t colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    std::string_view host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
      host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
      error = "--web wants an IPv6 address in brackets, such as [::1]:8080, not " + std::string(text);
      return false;
    }
    if (host.empty()) {
      error = "--web wants [ADDR:]PORT, not " + std::string(text);
      return false;
    }
    a.host = host;
  }
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
  if (port.empty() || ec != std::errc() || end != port.data() + port.size() || a.port < 0 ||
      a.port > 65535) {
    error = "--web wants a port from 0 to 65535, not " + std::string(text);
    return false;
  }
  out = a;
  return true;
}

bool isLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

std::string urlHost(const std::string& host) {
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string generateToken() {
  uint8_t bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (uint8_t b : bytes) {
    token += kDigits[b >> 4];
    token += kDigits[b & 15];
  }
  return token;
}

bool acceptableToken(std::string_view token, std::string& error) {
  for (char c : token) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_' &&
        c != '~') {
      error = "--web-token takes letters, digits and -._~ only";
      return false;
    }
  }
  if (token.size() < 16) {
    error = "--web-token wants at least 16 characters";
    return false;
  }
  return true;
}

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != std::tolower(static_cast<unsigned char>(b[k])))
      return false;
  return true;
}

}  // namespace

std::string_view bearerCredentials(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer";
  if (authorization.size() <= kScheme.size() || !sameLetters(authorization.substr(0, kScheme.size()), kScheme) ||
      (authorization[kScheme.size()] != ' ' && authorization[kScheme.size()] != '\t'))
    return {};
  std::string_view credentials = authorization.substr(kScheme.size());
  while (!credentials.empty() && (credentials.front() == ' ' || credentials.front() == '\t'))
    credentials.remove_prefix(1);
  while (!credentials.empty() && (credentials.back() == ' ' || credentials.back() == '\t'))
    credentials.remove_suffix(1);
  return credentials;
}

bool namesThisComputer(std::string_view host, const std::string& listening, int port) {
  const std::string suffix = ":" + std::to_string(port);
  for (const std::string& name : {urlHost(listening), std::string("localhost"),
                                  std::string("127.0.0.1"), std::string("[::1]")})
    if (sameLetters(host, name) || sameLetters(host, name + suffix)) return true;
  return false;
}

bool sameToken(std::string_view given, std::string_view token) {
  // Every byte of the longer one is looked at, whatever the lengths.
  const size_t n = std::max(given.size(), token.size());
  unsigned differ = given.size() != token.size() ? 1 : 0;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = i < given.size() ? given[i] : 0;
    const unsigned char b = i < token.size() ? token[i] : 0;
    differ |= a ^ b;
  }
  return differ == 0 && !token.empty();
}

}  // namespace tavi::web
