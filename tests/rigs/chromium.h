#pragma once
// Chromium from Debian, headless, driven over its DevTools pipe (--remote-debugging-pipe: JSON
// messages ending in a zero byte on file descriptors 3 and 4), so that a test reads what the
// browser itself rendered from a live page, in real time: the page's event stream stays open,
// which a virtual-time budget would wait on forever.
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace tavi {

struct Chromium {
  // Starts the browser on a fresh profile in `profile`; `ok()` says whether it came up.
  explicit Chromium(const std::filesystem::path& profile);
  ~Chromium();
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  bool ok() const { return session_.size() > 0; }
  static bool installed();

  // Opens the URL in a page of its own, width x height CSS pixels.
  bool open(const std::string& url, int width = 1400, int height = 1000);
  // The value of a JavaScript expression in the page (a string, number...); null on an error.
  nlohmann::json evaluate(const std::string& expression);
  // The page as the browser shows it, as PNG bytes; empty on an error.
  std::string screenshot();

  std::string log;  // what the browser wrote on standard error

 private:
  nlohmann::json call(const std::string& method, nlohmann::json params, bool inSession);

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int next_ = 1;
  std::string pending_;
  std::string session_;
  std::filesystem::path profile_;
};

}  // namespace tavi
