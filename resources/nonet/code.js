// Offline page: goes back to the web application as soon as its start address
// answers. It asks the start address again and again (after 2 s, doubling up to
// 60 s), at once when the network changes or the computer wakes from sleep,
// and whenever the person presses the button.
(function () {
  'use strict';

  var FIRST_DELAY_MS = 2000;
  var LONGEST_DELAY_MS = 60000;
  var PROBE_TIMEOUT_MS = 15000;

  // A start page that answers and still brings this page back (a page that
  // fails its check, a service that fails after its first answer) must not
  // make a reload loop: a return soon after leaving goes on with the grown
  // pause instead of starting again at 2 s.
  var RECENT_RETURN_MS = 5 * 60000;
  var MEMORY_KEY = 'nonet-back-off';

  function rememberedDelay() {
    try {
      var saved = JSON.parse(window.sessionStorage.getItem(MEMORY_KEY) || 'null');
      if (saved && typeof saved.delay === 'number' && Date.now() - saved.leftAt < RECENT_RETURN_MS) {
        return Math.min(Math.max(saved.delay, FIRST_DELAY_MS), LONGEST_DELAY_MS);
      }
    } catch (error) {
      // No storage: every visit starts with the first pause.
    }
    return FIRST_DELAY_MS;
  }

  function rememberLeaving(pause) {
    try {
      window.sessionStorage.setItem(MEMORY_KEY, JSON.stringify({delay: pause, leftAt: Date.now()}));
    } catch (error) {
      // As above.
    }
  }

  var delay = rememberedDelay();
  var timer = null;
  var probing = false;
  var leaving = false;

  // The start URL comes from the host's app object when it is there.
  function startUrl() {
    var host = window.app;
    return host && typeof host.mainUrl === 'string' && host.mainUrl ? host.mainUrl : '';
  }

  function setStatus(text) {
    document.getElementById('status').textContent = text;
  }

  function goBack() {
    if (leaving) return;
    leaving = true;
    if (timer !== null) window.clearTimeout(timer);
    setStatus('Connecting\u2026');
    var url = startUrl();
    if (url) {
      window.location.href = url;
    } else if (window.history.length > 1) {
      // The entry before this page is the load that failed: going back tries it again.
      window.history.back();
    } else {
      window.location.reload();
    }
  }

  // Any answer of the server counts, whatever its status: the page itself then
  // decides what to show. The host lets this page reach the start host.
  function probe() {
    var url = startUrl();
    if (!url || probing || leaving || typeof window.fetch !== 'function') return;
    probing = true;
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    var timeout = window.setTimeout(function () {
      if (controller) controller.abort();
    }, PROBE_TIMEOUT_MS);
    var options = {method: 'GET', cache: 'no-store', credentials: 'omit', redirect: 'manual'};
    if (controller) options.signal = controller.signal;
    window.fetch(url, options)
      .then(function () {
        probing = false;
        window.clearTimeout(timeout);
        rememberLeaving(delay);
        goBack();
      }, function () {
        probing = false;
        window.clearTimeout(timeout);
        schedule();
      });
  }

  function schedule() {
    if (leaving) return;
    if (timer !== null) window.clearTimeout(timer);
    timer = window.setTimeout(function () {
      timer = null;
      probe();
    }, delay);
    delay = Math.min(delay * 2, LONGEST_DELAY_MS);
  }

  // A changed network or a wake-up is a new chance: ask now and start the
  // back-off from its beginning.
  function probeNow() {
    delay = FIRST_DELAY_MS;
    if (timer !== null) {
      window.clearTimeout(timer);
      timer = null;
    }
    if (probing) return;
    probe();
    if (!probing) schedule();
  }

  function listen() {
    var host = window.app;
    var events = host && host.events;
    if (!events || typeof events.register !== 'function') return;
    try {
      events.register('network.available', function (name, value) {
        if (value) probeNow();
      });
      events.register('network.ipaddrchange', probeNow);
      events.register('system.sleep', function (name, value) {
        if (!value) probeNow();  // 0: woken up
      });
    } catch (error) {
      // Without the events object the timer alone brings the page back.
    }
  }

  document.getElementById('retry').addEventListener('click', goBack);
  window.addEventListener('online', probeNow);
  listen();
  schedule();
})();
