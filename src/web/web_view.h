#pragma once
// The read-only web view: an HTTP server on its own threads that serves the snapshots the
// system publishes (platform/snapshots): the page, the state and arrays as JSON, an array as CSV
// or data file, the screen as PNG, and an event stream of changes. It never touches the
// workspace and no request reaches the file system. GET only; when a token is set every request
// must carry it (query "token" or "Authorization: Bearer").
#include <memory>
#include <string>

#include "platform/snapshots/snapshots.h"
#include "web/access.h"

namespace tavi::web {

struct WebViewSettings {
  ListenAddress address;
  std::string token;  // empty: none asked for (loopback only)
};

// Bounds of the server: threads, event streams and the wait of each.
inline constexpr int kMostEventStreams = 64;
inline constexpr int kServerThreads = kMostEventStreams + 16;

struct WebView;

// Listens and serves on threads of its own; null with a message when the address cannot be
// had. The snapshots must outlive the view.
std::unique_ptr<WebView, void (*)(WebView*)> startWebView(Snapshots& snapshots,
                                                          const WebViewSettings& settings,
                                                          std::string& error);
// The port it listens on (the free one chosen for port 0).
int webViewPort(const WebView& view);
// "http://ADDR:PORT/", with "?token=TOKEN" when there is one.
std::string webViewUrl(const WebView& view);

}  // namespace tavi::web
