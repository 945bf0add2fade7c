// Demo application: shows whether it runs inside the Nimbral host and what
// the host tells about itself.
(function () {
  'use strict';

  function addFact(list, name, value) {
    var term = document.createElement('dt');
    term.textContent = name;
    var detail = document.createElement('dd');
    detail.textContent = String(value);
    list.appendChild(term);
    list.appendChild(detail);
  }

  function describeHost() {
    var state = document.getElementById('host-state');
    var facts = document.getElementById('host-facts');
    var host = window.app;
    if (!host) {
      state.textContent = 'No host objects found: a plain browser, or a host without its script bridge.';
      state.className = 'state outside';
      return;
    }
    state.textContent = 'Running inside the Nimbral host.';
    state.className = 'state inside';
    ['name', 'mainUrl', 'validityId'].forEach(function (key) {
      var value = host[key];
      if (value !== undefined && value !== null && value !== '') addFact(facts, key, value);
    });
  }

  document.getElementById('page-url').textContent = window.location.href;
  document.getElementById('user-agent').textContent = navigator.userAgent;
  document.getElementById('loaded-at').textContent = new Date().toLocaleString();
  describeHost();
})();
