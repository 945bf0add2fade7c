// Measures the bridge from inside a real page. Each figure is the median over
// batches of per-call times. The page's clock ticks in whole milliseconds, so
// every batch runs for at least BATCH_MS and divides by the calls it made.
// Results go back to the bench program through a script message handler.
(async function () {
  const BATCHES = 40;
  const BATCH_MS = 10;

  function median(values) {
    const sorted = values.slice().sort(function (a, b) { return a - b; });
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  }

  // Median microseconds per call of `body` over `batches` batches of at least
  // `batchMs` milliseconds each.
  function measure(body, batches, batchMs) {
    const times = [];
    for (let b = 0; b < (batches || BATCHES); b++) {
      let calls = 0;
      let elapsed;
      const start = performance.now();
      do {
        body();
        calls++;
        elapsed = performance.now() - start;
      } while (elapsed < (batchMs || BATCH_MS));
      times.push((elapsed * 1000) / calls);
    }
    return median(times);
  }

  async function measureAsync(body, perBatch) {
    const times = [];
    for (let b = 0; b < BATCHES; b++) {
      const start = performance.now();
      for (let i = 0; i < perBatch; i++) await body();
      times.push(((performance.now() - start) * 1000) / perBatch);
    }
    return median(times);
  }

  const results = {};
  results.calc = measure(function () { app.calc(7, 2); });
  results.property = measure(function () { return app.name; });
  for (const count of [1, 10, 100]) {
    const name = 'bench.fire' + count;
    for (let i = 0; i < count; i++) app.events.register(name, function () { return 0; });
    results['fire' + count] = measure(function () { app.events.fire(name); });
  }
  // Linearity: one call carrying an object of n keys, and n listeners
  // registered then unregistered one by one (microseconds per whole run; the
  // batches are long enough for the small size to run several times).
  for (const n of [6500, 65000]) {
    const object = {};
    for (let i = 0; i < n; i++) object['key' + i] = i;
    results['keys' + n] = measure(function () { app.log(object); }, 9, 200);
  }
  for (const n of [3000, 30000]) {
    const listeners = [];
    for (let i = 0; i < n; i++) listeners.push(function () { return i; });
    results['listeners' + n] = measure(function () {
      for (const f of listeners) app.events.register('bench.many', f);
      for (const f of listeners) app.events.unregister('bench.many', f);
    }, 3, 1000);
  }
  results.async = await measureAsync(function () {
    return window.webkit.messageHandlers.benchEcho.postMessage(1);
  }, 50);
  window.webkit.messageHandlers.benchResult.postMessage(JSON.stringify(results));
})().catch(function (e) {
  window.webkit.messageHandlers.benchResult.postMessage(JSON.stringify({ error: String(e) }));
});
