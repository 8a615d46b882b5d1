#pragma once
// The web view as the options ask for it: the snapshots the platform publishes into and the
// server that reads them.
#include <memory>
#include <string>

#include "launcher/options.h"
#include "platform/snapshots/snapshots.h"
#include "web/web_view.h"

namespace tavi {

struct LauncherWebView {
  Snapshots snapshots;
  std::unique_ptr<web::WebView, void (*)(web::WebView*)> view{nullptr, nullptr};
};

// Nothing without --web. Otherwise the server listens (a token is made for an address other
// than loopback when none is given) and its URL goes to standard error once. False with a
// message when it cannot.
bool startLauncherWebView(const LauncherOptions& o, LauncherWebView& web, std::string& error);

}  // namespace tavi
