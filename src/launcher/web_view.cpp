/*
 * Starts the web view that --web asks for, settling address and token first, and prints its URL
 * once the server is up.
 */
#include "launcher/web_view.h"

#include <iostream>

namespace tavi {

bool startLauncherWebView(const LauncherOptions& o, LauncherWebView& web, std::string& error) {
  // This succeeds with web.view still null, which tells the caller to leave platform.snapshots
  // unset.
  if (o.web.empty()) return true;
  web::WebViewSettings settings;
  if (!web::parseListenAddress(o.web, settings.address, error)) return false;
  settings.token = o.web_token;
  if (settings.token.empty() && !web::isLoopback(settings.address.host)) {
    settings.token = web::generateToken();
    if (settings.token.empty()) {
      error = "no secure random source for the web view's token; give one with --web-token";
      return false;
    }
  }
  web.view = web::startWebView(web.snapshots, settings, error);
  if (!web.view) return false;
  std::cerr << "Web view at " << web::webViewUrl(*web.view) << std::endl;
  return true;
}

}  // namespace tavi
