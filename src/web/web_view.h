#pragma once
// The read-only web view: an event-driven HTTP server (libmicrohttpd) on a few threads of its
// own that serves the snapshots the system publishes (platform/snapshots): the page, the state and arrays as JSON, an array as CSV
// or data file, the screen as PNG, and an event stream of changes. It never touches the
// workspace and no request reaches the file system. GET only; when a token is set every request
// must carry it (query "token" or "Authorization: Bearer").
#include <cstddef>
#include <memory>
#include <string>

#include "platform/snapshots/snapshots.h"
#include "web/access.h"

namespace tavi::web {

struct WebViewSettings {
  ListenAddress address;
  std::string token;  // empty: none asked for (loopback only)
};

// Bounds of the server: connections in all and from one client address (a new one beyond is
// closed at once), the seconds a request has to arrive whole (from the connection or the last
// reply), the size of its headers (431 beyond) and of its target and each header line, and the
// event streams open at once.
inline constexpr int kMostConnections = 2048;
inline constexpr int kMostConnectionsPerAddress = 32;
inline constexpr int kRequestSeconds = 5;
inline constexpr size_t kMostHeaderBytes = 32 * 1024;
inline constexpr size_t kMostLineBytes = 8 * 1024;
inline constexpr int kMostEventStreams = 256;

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
