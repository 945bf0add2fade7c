// Offline page: the retry button goes back to the web application.
(function () {
  'use strict';

  // The start URL comes from the host's app object when it is there.
  function startUrl() {
    var host = window.app;
    return host && typeof host.mainUrl === 'string' && host.mainUrl ? host.mainUrl : '';
  }

  function retry() {
    var url = startUrl();
    document.getElementById('status').textContent = 'Connecting\u2026';
    if (url) {
      window.location.href = url;
    } else if (window.history.length > 1) {
      // The entry before this page is the load that failed: going back tries it again.
      window.history.back();
    } else {
      window.location.reload();
    }
  }

  document.getElementById('retry').addEventListener('click', retry);
})();
