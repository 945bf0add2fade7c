// Measures the bridge from inside a real page. Each figure is the median over
// batches of per-call times (batches, because the page's clock is coarse).
// Results go back to the bench program through a script message handler.
(async function () {
  const BATCHES = 40;
  const PER_BATCH = 200;

  function median(values) {
    const sorted = values.slice().sort(function (a, b) { return a - b; });
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
  }

  // Median microseconds per call of `body` (called PER_BATCH times a batch).
  function measure(body, perBatch) {
    const n = perBatch || PER_BATCH;
    const times = [];
    for (let b = 0; b < BATCHES; b++) {
      const start = performance.now();
      for (let i = 0; i < n; i++) body();
      times.push(((performance.now() - start) * 1000) / n);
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
    results['fire' + count] = measure(function () { app.events.fire(name); },
                                      Math.max(2, PER_BATCH / count));
  }
  // Linearity: one call carrying an object of n keys, and n listeners
  // registered then unregistered one by one (microseconds per whole run).
  function medianOf(runs, body) {
    const times = [];
    for (let r = 0; r < runs; r++) {
      const start = performance.now();
      body();
      times.push((performance.now() - start) * 1000);
    }
    return median(times);
  }
  for (const n of [6500, 65000]) {
    const object = {};
    for (let i = 0; i < n; i++) object['key' + i] = i;
    results['keys' + n] = medianOf(7, function () { app.log(object); });
  }
  for (const n of [3000, 30000]) {
    const listeners = [];
    for (let i = 0; i < n; i++) listeners.push(function () { return i; });
    results['listeners' + n] = medianOf(3, function () {
      for (const f of listeners) app.events.register('bench.many', f);
      for (const f of listeners) app.events.unregister('bench.many', f);
    });
  }
  results.async = await measureAsync(function () {
    return window.webkit.messageHandlers.benchEcho.postMessage(1);
  }, 50);
  window.webkit.messageHandlers.benchResult.postMessage(JSON.stringify(results));
})().catch(function (e) {
  window.webkit.messageHandlers.benchResult.postMessage(JSON.stringify({ error: String(e) }));
});
