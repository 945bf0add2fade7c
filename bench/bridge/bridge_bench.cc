// Bridge round trips in a real WebKitGTK page, beside two references measured
// in the same run: a raw Unix-socket ping-pong between two processes (the
// floor any cross-process call pays) and WebKitGTK's own asynchronous
// page-to-view message round trip (script message handler with a reply).
// Prints medians in microseconds and their ratios.

#include <gtk/gtk.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "api/ScriptInstaller.h"
#include "bench/bridge/BenchScript.h"
#include "bridge/host/BridgeHost.h"
#include "bridge/host/BridgeServer.h"
#include "engine/Tasks.h"
#include "engine/gtk/UiTaskRunner_gtk.h"
#include "engine/gtk/WebContext_gtk.h"

namespace {

// Uses the monotonic clock, so wall-clock adjustments cannot skew timings.
double NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// Sorts a copy and needs at least one value. An even count averages the two middle values; for
// example, {1,3,5,7} gives (3+5)/2 = 4.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Median microseconds of one 16-byte request and reply between two processes.
double SocketPingPongUs() {
  // The child echoes each 16-byte message until a read comes back short, which happens once the
  // parent closes its end, then exits.
  int fds[2];
  socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
  // Runs 40 batches of 500 round trips. Each batch time divided by 500 gives microseconds per
  // trip, and the median of the 40 is returned.
  const int kBatches = 40, kPerBatch = 500;
  pid_t child = fork();
  char buffer[16] = {};
  if (child == 0) {
    close(fds[0]);
    while (read(fds[1], buffer, sizeof buffer) == sizeof buffer) {
      if (write(fds[1], buffer, sizeof buffer) != sizeof buffer) break;
    }
    _exit(0);
  }
  // The parent closes the child's end so that closing fds[0] later gives the child's read
  // end-of-file.
  close(fds[1]);
  std::vector<double> times;
  for (int b = 0; b < kBatches; ++b) {
    double start = NowUs();
    for (int i = 0; i < kPerBatch; ++i) {
      if (write(fds[0], buffer, sizeof buffer) != sizeof buffer) break;
      if (read(fds[0], buffer, sizeof buffer) != sizeof buffer) break;
    }
    times.push_back((NowUs() - start) / kPerBatch);
  }
  close(fds[0]);
  waitpid(child, nullptr, 0);
  return Median(times);
}

// State shared between main and the GLib callbacks. result holds the page's JSON or an error text,
// and loop is quit by whichever of result or timeout comes first.
struct Bench {
  double floor_us = 0;
  std::string result;
  GMainLoop* loop = nullptr;
};

void OnEcho(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
            gpointer) {
  // Replies with the message itself, which is the WebKitGTK reference round trip.
  webkit_script_message_reply_return_value(reply, message);
}

void OnResult(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  auto* bench = static_cast<Bench*>(data);
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(message));
  bench->result = text ? text : "";
  g_free(text);
  g_main_loop_quit(bench->loop);
}

gboolean OnTimeout(gpointer data) {
  auto* bench = static_cast<Bench*>(data);
  // main detects this through the substring "error".
  bench->result = "{\"error\": \"timed out\"}";
  g_main_loop_quit(bench->loop);
  return G_SOURCE_REMOVE;
}

// Reads a number out of the flat JSON object the page sends.
double Field(const std::string& json, const std::string& key) {
  // The key is matched with its quotes and colon, and parsing starts just past them. For
  // {"calc":12.5}, at is 1 and the offset is 1+4+3 = 8, so atof reads 12.5. A missing key gives
  // -1.
  size_t at = json.find("\"" + key + "\":");
  return at == std::string::npos ? -1 : std::atof(json.c_str() + at + key.size() + 3);
}

}  // namespace

int main(int argc, char** argv) {
  Bench bench;
  bench.floor_us = SocketPingPongUs();  // before any thread exists
  gtk_init(&argc, &argv);
  nimbral::UiTaskRunnerGtk ui_runner;
  // The UI task runner is set before the bridge hooks: OnScriptContextCreated runs for each new
  // script context, and CreateBridgeServer makes web-process endpoints.
  nimbral::SetTaskRunner(nimbral::ThreadId::kUI, &ui_runner);
  nimbral::BridgeHost::GetInstance()->SetContextCreatedHook(&nimbral::OnScriptContextCreated);
  nimbral::SetWebProcessEndpointFactory(&nimbral::CreateBridgeServer);

  nimbral::WebContextGtk context("");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // benchEcho, with reply, is the WebKitGTK reference; benchResult carries the page's final JSON
  // to OnResult.
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "benchEcho",
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::benchEcho", G_CALLBACK(OnEcho),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "benchResult");
  g_signal_connect(content, "script-message-received::benchResult", G_CALLBACK(OnResult), &bench);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.context(),
                                            "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);

  // The page inlines kBenchScript and is loaded with a loopback base URI.
  std::string page = std::string("<html><body><script>") + kBenchScript + "</script></body></html>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "http://127.0.0.1/bench.html");
  bench.loop = g_main_loop_new(nullptr, FALSE);
  // After 120 seconds without a result, OnTimeout ends the run with an error.
  g_timeout_add_seconds(120, &OnTimeout, &bench);
  g_main_loop_run(bench.loop);

  // An empty result or any occurrence of "error" fails the run with exit code 1.
  if (bench.result.find("error") != std::string::npos || bench.result.empty()) {
    std::fprintf(stderr, "bridge bench failed: %s\n", bench.result.c_str());
    return 1;
  }
  const double calc = Field(bench.result, "calc");
  const double async = Field(bench.result, "async");
  std::printf("floor: Unix-socket ping-pong between two processes  %8.1f us\n", bench.floor_us);
  std::printf("WebKitGTK async message round trip (with reply)      %8.1f us\n", async);
  struct {
    const char* label;
    const char* key;
  } rows[] = {{"app.calc(7, 2)", "calc"},
              {"property read app.name", "property"},
              {"app.events.fire, 1 listener", "fire1"},
              {"app.events.fire, 10 listeners", "fire10"},
              {"app.events.fire, 100 listeners", "fire100"}};
  std::printf("%-34s %10s %14s %16s\n", "median per call", "us", "x floor", "x async msg");
  for (const auto& row : rows) {
    double us = Field(bench.result, row.key);
    // Each median is shown against the socket floor and the WebKitGTK async round trip.
    std::printf("%-34s %10.1f %14.2f %16.3f\n", row.label, us, us / bench.floor_us, us / async);
  }
  // The goal is met when calc is at most 1.5 × floor; a 10 us floor, for example, allows up to 15
  // us.
  std::printf("goal: app.calc within 1.5 x floor -> %s (%.2f)\n",
              calc <= 1.5 * bench.floor_us ? "met" : "not met", calc / bench.floor_us);
  // Ratios of the same work at two sizes, measured side by side: linear work
  // gives about the size ratio.
  struct {
    const char* label;
    const char* large;
    const char* small;
    double goal;
  } ratios[] = {
      {"fan-out: fire, 100 listeners / 1 listener", "fire100", "fire1", 5},
      {"app.log of an object: 65000 keys / 6500 keys", "keys65000", "keys6500", 12},
      {"register+unregister: 30000 listeners / 3000", "listeners30000", "listeners3000", 12},
  };
  std::printf("%-46s %12s %12s %8s %6s\n", "ratio", "large us", "small us", "ratio", "goal");
  // The goal is the largest acceptable large/small ratio; for example, fire100 at 500 us over
  // fire1 at 100 us gives 5.00, which meets a goal of 5.
  for (const auto& row : ratios) {
    double large = Field(bench.result, row.large);
    double small = Field(bench.result, row.small);
    double ratio = large / small;
    std::printf("%-46s %12.1f %12.1f %8.2f %6.0f %s\n", row.label, large, small, ratio, row.goal,
                ratio <= row.goal ? "met" : "not met");
  }
  gtk_widget_destroy(window);
  return 0;
}
