// Who may read the web view: the listening address, loopback or not, and the token.
#include "web/access.h"

#include <gtest/gtest.h>

#include <set>

namespace tavi::web {
namespace {

TEST(WebAccess, ListenAddresses) {
  const struct {
    const char* text;
    bool good;
    const char* host;
    int port;
    bool loopback;
  } cases[] = {
      {"8080", true, "127.0.0.1", 8080, true},
      {"0", true, "127.0.0.1", 0, true},
      {"127.0.0.1:0", true, "127.0.0.1", 0, true},
      {"127.1.2.3:80", true, "127.1.2.3", 80, true},
      {"localhost:80", true, "localhost", 80, true},
      {"[::1]:8080", true, "::1", 8080, true},
      {"0.0.0.0:8080", true, "0.0.0.0", 8080, false},
      {"192.168.1.20:65535", true, "192.168.1.20", 65535, false},
      {"[::]:80", true, "::", 80, false},
      {"lab-pc:80", true, "lab-pc", 80, false},
      {"", false, "", 0, false},
      {"65536", false, "", 0, false},
      {"-1", false, "", 0, false},
      {"80x", false, "", 0, false},
      {":80", false, "", 0, false},
      {"::1:80", false, "", 0, false},
      {"127.0.0.1:", false, "", 0, false},
  };
  for (const auto& c : cases) {
    // Both are fresh for each case, so a message or host left by an earlier line cannot satisfy a
    // later one.
    ListenAddress a;
    std::string error;
    ASSERT_EQ(parseListenAddress(c.text, a, error), c.good) << c.text;
    if (!c.good) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
    EXPECT_EQ(isLoopback(a.host), c.loopback) << c.text;
  }
  // The brackets that parsing takes off an IPv6 host have to go back on before it stands in a URL.
  EXPECT_EQ(urlHost("::1"), "[::1]");
  EXPECT_EQ(urlHost("10.0.0.1"), "10.0.0.1");
}

TEST(WebAccess, Tokens) {
  std::set<std::string> made;
  for (int k = 0; k < 8; ++k) {
    const std::string t = generateToken();
    ASSERT_EQ(t.size(), 32u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
    std::string error;
    EXPECT_TRUE(acceptableToken(t, error)) << error;
    made.insert(t);
  }
  // A set drops duplicates, so eight entries mean that no token came up twice.
  EXPECT_EQ(made.size(), 8u);
  // Neither a prefix nor a longer string matches, and two empty strings do not match either: an
  // unset token must not let in a request that gives none.
  const struct {
    const char* given;
    const char* token;
    bool same;
  } cases[] = {{"abc", "abc", true},  {"abd", "abc", false}, {"ab", "abc", false},
               {"abcd", "abc", false}, {"", "abc", false},   {"", "", false}};
  for (const auto& c : cases) EXPECT_EQ(sameToken(c.given, c.token), c.same) << c.given;
}

}  // namespace
}  // namespace tavi::web
