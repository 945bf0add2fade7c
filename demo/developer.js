// Developer page of the demo: one panel per host object. Each panel lives in
// panels/NAME.js and registers itself with Demo.panel(); this file gives them
// a card, a result log and small helpers.
(function () {
  'use strict';

  var panels = [];

  function element(tag, text, className) {
    var node = document.createElement(tag);
    if (text !== undefined) node.textContent = text;
    if (className) node.className = className;
    return node;
  }

  function describe(value) {
    if (value === undefined) return 'undefined';
    if (typeof value === 'function') return 'function';
    try {
      return JSON.stringify(value);
    } catch (e) {
      return String(value);
    }
  }

  // A card with a title, a status line, a row of buttons and a log.
  function makeCard(name, title) {
    var card = element('section', undefined, 'card');
    card.id = 'panel-' + name;
    card.appendChild(element('h2', title));
    var status = element('p', 'Checking\u2026', 'state');
    var buttons = element('div', undefined, 'buttons');
    var log = element('ol', undefined, 'log');
    card.appendChild(status);
    card.appendChild(buttons);
    card.appendChild(log);
    return {
      card: card,
      body: buttons,
      // A line in the panel's log; errors are marked.
      log: function (text, isError) {
        var line = element('li', text, isError ? 'error' : '');
        log.insertBefore(line, log.firstChild);
        while (log.children.length > 12) log.removeChild(log.lastChild);
      },
      // Present / missing state of the panel's object.
      status: function (text, ok) {
        status.textContent = text;
        status.className = 'state ' + (ok ? 'inside' : 'outside');
        card.setAttribute('data-state', ok ? 'ok' : 'missing');
      },
      // A button whose action's result (or exception) goes to the log.
      button: function (label, action) {
        var self = this;
        var b = element('button', label);
        b.addEventListener('click', function () {
          self.run(label, action);
        });
        buttons.appendChild(b);
        return b;
      },
      run: function (label, action) {
        try {
          this.log(label + ' \u2192 ' + describe(action()));
        } catch (e) {
          this.log(label + ' threw ' + (e && e.message !== undefined ? e.message : e), true);
        }
      }
    };
  }

  window.Demo = {
    describe: describe,
    // Registers a panel: start(ui, host) runs once the page has loaded;
    // host is window.app (undefined outside the host).
    panel: function (name, title, start) {
      panels.push({ name: name, title: title, start: start });
    }
  };

  // With ?selftest in the address the title reports, two seconds after loading,
  // whether every panel found its object and had its first call answered:
  // "Demo OK", or "Demo Missing: name, name". The end-to-end test reads it.
  function reportSelfTest() {
    var missing = [];
    document.querySelectorAll('section.card[id^="panel-"]').forEach(function (card) {
      if (card.getAttribute('data-state') !== 'ok') missing.push(card.id.slice(6));
    });
    document.title = missing.length ? 'Demo Missing: ' + missing.join(', ') : 'Demo OK';
  }

  window.addEventListener('DOMContentLoaded', function () {
    var main = document.querySelector('main');
    if (/[?&]selftest\b/.test(location.search)) setTimeout(reportSelfTest, 2000);
    panels.forEach(function (p) {
      var ui = makeCard(p.name, p.title);
      main.appendChild(ui.card);
      if (!window.app) {
        ui.status('No host objects here (a plain browser).', false);
        return;
      }
      try {
        p.start(ui, window.app);
      } catch (e) {
        ui.status('Failed: ' + e.message, false);
      }
    });
  });
})();
