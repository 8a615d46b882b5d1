// The web view under load, on loopback: 50 event-stream clients and 100 requests a second to
// /api/state while the scan engines run, against the same runs without the view. Reports the
// late points kept (fast scan) and counted (slow scan on the simulated spectrometer in real
// time), the slow scan's cost per point with and without the view and its clients, and the
// server's response times. Then many clients at once during a slow scan (1,000 slow
// connections and 200 browser pages, or 2,000 idle connections): the answer time of a fresh
// client, the program's memory, the late points. Bounded: the clients, in a process of their
// own, live as long as one run.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/fast_scan_engine.h"
#include "acquisition/slow_scan_engine.h"
#include "board/board.h"
#include "core/display_mode_switch.h"
#include "core/startup.h"
#include "core/workspace.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/input/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"
#include "platform/snapshots/snapshots.h"
#include "platform/status/status.h"
#include "rigs/web_attacks.h"
#include "scan_rigs.h"
#include "simulator/simulated_hardware.h"
#include "web/web_view.h"

namespace tavi {
namespace {

constexpr int kEventClients = 50;
constexpr int kStateRequestsPerSecond = 100;

// A VGA workspace in mode 12 of 32 arrays of 1024 points, with the web view when asked.
struct WebBench {
  WebBench(Clock& clock, PortBus& bus, bool web) : p{screen, keys, clock, bus, files, serial} {
    classifyDisplayMode(ws, 13);
    enterDisplayMode(ws, p);
    ws.MaxPoint = 1023;
    ws.MaxArray = maxArrayFor(ws.MaxPoint);
    initialiseWorkspace(ws, "Bench");
    ignoreError(setTextWindow(screen, 1, 6));
    if (!web) return;
    p.status = &status;
    p.snapshots = &snapshots;
    std::string error;
    view = web::startWebView(snapshots, {}, error);
    port = view ? web::webViewPort(*view) : 0;
  }
  Screen screen = makeScreen(Adapter::kVga);
  NoKeys keys;
  FileSystem files;
  NoSerialPort serial;
  Platform p;
  Workspace ws;
  StatusRecord status;
  Snapshots snapshots;
  std::unique_ptr<web::WebView, void (*)(web::WebView*)> view{nullptr, nullptr};
  int port = 0;
};

// The clients: event streams that read everything, and a steady rate of state requests whose
// response times are kept. They run in a process of their own, as browsers do, so that their
// threads and memory are not the program's.
struct LoadClients {
  LoadClients(int port, int streams) : port_(port) {
    for (int k = 0; k < streams; ++k)
      threads_.emplace_back([this] {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(30, 0);  // as a browser keeps its stream
        while (!stop_) {
          c.Get("/events", [this](const char*, size_t n) {
            bytes_ += static_cast<int64_t>(n);
            return !stop_.load();
          });
        }
      });
    threads_.emplace_back([this] {
      httplib::Client c("127.0.0.1", port_);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      const auto period = std::chrono::microseconds(1'000'000 / kStateRequestsPerSecond);
      auto next = std::chrono::steady_clock::now();
      while (!stop_) {
        const auto start = std::chrono::steady_clock::now();
        const auto res = c.Get("/api/state");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (res && res->status == 200) times_ms_.push_back(ms);
        else ++failures_;
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
  }
  // Stops the clients; the figures as text: requests failures p50 p99 max event_bytes.
  std::string finish() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
    std::vector<double> t = times_ms_;
    std::sort(t.begin(), t.end());
    const auto at = [&](double q) { return t.empty() ? 0.0 : t[static_cast<size_t>(q * (t.size() - 1))]; };
    return std::to_string(t.size()) + " " + std::to_string(failures_) + " " + std::to_string(at(0.5)) + " " +
           std::to_string(at(0.99)) + " " + std::to_string(t.empty() ? 0.0 : t.back()) + " " +
           std::to_string(bytes_.load());
  }

 private:
  int port_;
  std::atomic<bool> stop_{false};
  std::atomic<int64_t> bytes_{0};
  std::vector<std::thread> threads_;
  std::vector<double> times_ms_;
  int64_t failures_ = 0;
};

// The load's process: forked before the view starts (no thread of the program's is copied),
// told the port, and stopped at the end of the run with its figures sent back.
struct Load {
  Load() {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      int port = 0;
      if (::read(down[0], &port, sizeof port) != sizeof port) ::_exit(1);
      std::string figures;
      {
        LoadClients clients(port, kEventClients);
        char stop;
        (void)!::read(down[0], &stop, 1);
        figures = clients.finish();
      }
      (void)!::write(up[1], figures.data(), figures.size());
      ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  // The clients start on the port, and have their streams open before the run.
  void start(int port) {
    (void)!::write(to_, &port, sizeof port);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  void report(benchmark::State& state) {
    (void)!::write(to_, "x", 1);
    std::string figures(256, '\0');
    const ssize_t n = ::read(from_, figures.data(), figures.size());
    figures.resize(n > 0 ? static_cast<size_t>(n) : 0);
    ::waitpid(pid_, nullptr, 0);
    std::istringstream in(figures);
    double requests = 0, failures = 0, p50 = 0, p99 = 0, most = 0, bytes = 0;
    in >> requests >> failures >> p50 >> p99 >> most >> bytes;
    state.counters["state_requests"] = requests;
    state.counters["state_failures"] = failures;
    state.counters["state_ms_p50"] = p50;
    state.counters["state_ms_p99"] = p99;
    state.counters["state_ms_max"] = most;
    state.counters["event_bytes"] = bytes;
  }
  ~Load() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
  }

 private:
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

double secondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Argument: 0 no web view, 1 the view without clients, 2 the view with its load. One Varian
// external scan of 1024 points on a card that never waits, per iteration: the engine's time a
// point, which is all overhead above the conversions.
void BM_WebSlowScanCostPerPoint(benchmark::State& state) {
  std::unique_ptr<Load> load;
  if (state.range(0) == 2) load = std::make_unique<Load>();
  RealClock clock;
  InstantCard card;
  WebBench bench(clock, card, state.range(0) > 0);
  if (load) load->start(bench.port);
  double engine_s = 0;
  int64_t scans = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    slowScanEngine(bench.ws, bench.p);
    engine_s += secondsOf(std::chrono::steady_clock::now() - start);
    ++scans;
  }
  state.counters["engine_us_per_point"] = engine_s * 1e6 / static_cast<double>(scans * 1024);
  if (load) load->report(state);
}
BENCHMARK(BM_WebSlowScanCostPerPoint)->ArgName("web")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Argument: 0 no web view, 1 the view without clients, 2 the view with its load. Two Varian
// external scans of 1024 points
// in 2 s each on the simulated spectrometer and the real clock: the late points the slow scan
// counted.
void BM_WebSlowScanLatePoints(benchmark::State& state) {
  std::unique_ptr<Load> load;
  if (state.range(0) == 2) load = std::make_unique<Load>();
  RealClock clock;
  SimulatedHardware card(clock);
  WebBench bench(clock, card, state.range(0) > 0);
  bench.ws.Acquisition.NumScans = 2;
  bench.ws.Acquisition.ScanSeconds = 2;
  if (load) load->start(bench.port);
  int64_t late = 0;
  for (auto _ : state) {
    slowScanEngine(bench.ws, bench.p);
    late += bench.ws.Acquisition.LatePoints;
  }
  state.counters["late_points"] = static_cast<double>(late);
  if (load) load->report(state);
}
BENCHMARK(BM_WebSlowScanLatePoints)->ArgName("web")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

// Argument: 0 no web view, 1 the view without clients, 2 the view with its load. One run of 100
// fast scans of 1023 points at
// 100 us a point with real-time scheduling where permitted: the late tries and the scans kept
// with late points.
void BM_WebFastScanLatePoints(benchmark::State& state) {
  std::unique_ptr<Load> load;
  if (state.range(0) == 2) load = std::make_unique<Load>();
  RealClock clock;
  SimulatedHardware card(clock);
  WebBench bench(clock, card, state.range(0) > 0);
  AcquisitionSettings& a = bench.ws.Acquisition;
  a.ScanMode = 1;
  a.NumScans = 100;
  a.PointTimeCode = 2;
  bench.ws.ArrayHeaders[0].lastPoint = 1022;
  if (load) load->start(bench.port);
  int64_t late = 0, kept = 0;
  for (auto _ : state) {
    fastScanEngine(bench.ws, bench.p);
    late += a.LateTries;
    kept += a.KeptLateScans;
  }
  state.counters["late_tries"] = static_cast<double>(late);
  state.counters["kept_late_scans"] = static_cast<double>(kept);
  state.counters["completed"] = a.AcqState == 0 ? 1 : 0;
  state.counters["real_time"] = !bench.ws.Board.realTime.refused ? 1 : 0;
  if (load) load->report(state);
}
BENCHMARK(BM_WebFastScanLatePoints)->ArgName("web")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Many clients against one view, in a process of their own, with a fresh client from another
// address every 100 ms whose answer times are kept. Figures: fresh answers, over a second,
// unanswered (5 s), p50, p99 and max ms; then the pages' replies and failures.
struct ManyClients {
  // 0: 1,000 slow connections from 40 addresses and 200 pages (an event stream and a poller
  // each, an address each); 1: 2,000 idle connections from 100 addresses.
  explicit ManyClients(int kind) : kind_(kind) {
    int down[2], up[2];
    if (::pipe(down) != 0 || ::pipe(up) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(down[1]);
      ::close(up[0]);
      int port = 0;
      if (::read(down[0], &port, sizeof port) != sizeof port) ::_exit(1);
      const std::string figures = run(port, down[0]);
      (void)!::write(up[1], figures.data(), figures.size());
      ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    to_ = down[1];
    from_ = up[0];
  }
  ~ManyClients() {
    if (to_ >= 0) ::close(to_);
    if (from_ >= 0) ::close(from_);
  }
  void start(int port) {
    (void)!::write(to_, &port, sizeof port);
    std::this_thread::sleep_for(std::chrono::seconds(2));  // every connection made
  }
  void report(benchmark::State& state) {
    (void)!::write(to_, "x", 1);
    std::string figures(512, '\0');
    const ssize_t n = ::read(from_, figures.data(), figures.size());
    figures.resize(n > 0 ? static_cast<size_t>(n) : 0);
    ::waitpid(pid_, nullptr, 0);
    std::istringstream in(figures);
    double fresh = 0, slow = 0, none = 0, p50 = 0, p99 = 0, most = 0, replies = 0, failures = 0;
    in >> fresh >> slow >> none >> p50 >> p99 >> most >> replies >> failures;
    state.counters["fresh_answers"] = fresh;
    state.counters["fresh_over_1s"] = slow;
    state.counters["fresh_unanswered"] = none;
    state.counters["fresh_ms_p50"] = p50;
    state.counters["fresh_ms_p99"] = p99;
    state.counters["fresh_ms_max"] = most;
    if (kind_ == 0) {
      state.counters["page_replies"] = replies;
      state.counters["page_failures"] = failures;
    }
  }

 private:
  std::string run(int port, int stop) {
    std::vector<std::unique_ptr<Attack>> clients;
    if (kind_ == 0) {
      clients.push_back(std::make_unique<Attack>(port, AttackPlan{AttackKind::kSlowHeaders, 1000, 40}));
      clients.push_back(std::make_unique<Attack>(port, AttackPlan{AttackKind::kEventStream, 200, 200, 0, 3}));
      clients.push_back(std::make_unique<Attack>(port, AttackPlan{AttackKind::kPagePoller, 200, 200, 0, 3}));
    } else {
      clients.push_back(std::make_unique<Attack>(port, AttackPlan{AttackKind::kIdle, 2000, 100}));
    }
    std::vector<double> ms;
    int over = 0, none = 0;
    for (;;) {
      pollfd p{stop, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) break;
      const FreshAnswer a = freshAnswer(port, getRequest(port, "/api/state"), 5.0);
      if (a.status != 200) {
        ++none;
        continue;
      }
      ms.push_back(a.seconds * 1000);
      if (a.seconds > 1) ++over;
    }
    int64_t replies = 0, failures = 0;
    for (size_t k = 0; k < clients.size(); ++k) {
      const AttackFigures f = clients[k]->stop();
      if (k > 0) {
        replies += f.replies;
        failures += f.failures;
      }
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms.empty() ? 0.0 : ms[static_cast<size_t>(q * (ms.size() - 1))]; };
    return std::to_string(ms.size()) + " " + std::to_string(over) + " " + std::to_string(none) + " " +
           std::to_string(at(0.5)) + " " + std::to_string(at(0.99)) + " " +
           std::to_string(ms.empty() ? 0.0 : ms.back()) + " " + std::to_string(replies) + " " +
           std::to_string(failures);
  }
  int kind_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

// The program's resident memory, sampled while a run goes on: the most, in KB.
struct MemoryWatch {
  MemoryWatch() : thread_([this] {
    while (!stop_) {
      most_ = std::max(most_.load(), residentKb(::getpid()));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }) {}
  long finish() {
    stop_ = true;
    thread_.join();
    return most_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<long> most_{0};
  std::thread thread_;
};

// Argument: 0 1,000 slow connections and 200 pages, 1 2,000 idle connections. Two Varian
// external scans of 1024 points in 8 s each on the simulated spectrometer and the real clock,
// with the clients on from before the run to its end: the fresh client's answer times, the
// program's memory before, at most during and 3 s after, and the late points.
void BM_WebManyClients(benchmark::State& state) {
  ManyClients clients(static_cast<int>(state.range(0)));
  RealClock clock;
  SimulatedHardware card(clock);
  WebBench bench(clock, card, true);
  bench.ws.Acquisition.NumScans = 2;
  bench.ws.Acquisition.ScanSeconds = 8;
  // Every document once, so that what the server makes on first use is in the baseline.
  for (const char* path : {"/", "/view.js", "/api/state", "/screen.png"})
    freshAnswer(bench.port, getRequest(bench.port, path), 5);
  const long before = residentKb(::getpid());
  clients.start(bench.port);
  MemoryWatch watch;
  int64_t late = 0;
  for (auto _ : state) {
    slowScanEngine(bench.ws, bench.p);
    late += bench.ws.Acquisition.LatePoints;
  }
  const long most = watch.finish();
  clients.report(state);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  state.counters["late_points"] = static_cast<double>(late);
  state.counters["rss_kb_before"] = static_cast<double>(before);
  state.counters["rss_kb_most"] = static_cast<double>(most);
  state.counters["rss_kb_after"] = static_cast<double>(residentKb(::getpid()));
}
BENCHMARK(BM_WebManyClients)->ArgName("clients")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tavi
