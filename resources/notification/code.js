// The notification page: shows the host's HTML notifications as toasts.
//
// The host calls ShowNotification(id, url) for each notification and
// CloseNotification(id) when the page that raised one withdraws it. The page
// answers through appNotification: displayed(id) once the toast is on screen,
// clicked(id) for a click anywhere on it except its close control, and
// closed(id, byUser) when it goes: true for the close control, false when its
// display time has passed. The display time does not run out while the
// pointer is over the toast; the toast goes mouseOutWaitMS after it leaves.
(function () {
  'use strict';

  var host = window.appNotification;
  var list = document.getElementById('toasts');
  var toasts = {};  // id -> toast state

  function config() {
    var defaults = { width: 160, height: 104, displayMS: 5000, mouseOutWaitMS: 1000 };
    var given = host && host.getConfig ? host.getConfig() : null;
    if (!given) return defaults;
    Object.keys(defaults).forEach(function (key) {
      if (typeof given[key] !== 'number') given[key] = defaults[key];
    });
    return given;
  }

  function remove(id) {
    var toast = toasts[id];
    if (!toast) return null;
    delete toasts[id];
    clearTimeout(toast.timer);
    if (toast.element.parentNode) toast.element.parentNode.removeChild(toast.element);
    return toast;
  }

  function close(id, byUser) {
    if (remove(id) && host) host.closed(id, byUser);
  }

  function expireLater(id, delay) {
    var toast = toasts[id];
    if (!toast) return;
    clearTimeout(toast.timer);
    toast.timer = setTimeout(function () {
      if (toasts[id] && !toasts[id].hovered) close(id, false);
    }, delay);
  }

  // Reports the toast shown once it has been laid out and painted (or after a
  // short while, should the window not paint).
  function reportDisplayed(id) {
    var done = false;
    function report() {
      if (done) return;
      done = true;
      if (host) host.displayed(id);
    }
    requestAnimationFrame(function () { setTimeout(report, 0); });
    setTimeout(report, 100);
  }

  function build(id, url, settings) {
    var element = document.createElement('div');
    element.className = 'toast';
    element.setAttribute('data-id', String(id));
    element.style.width = settings.width + 'px';
    element.style.height = settings.height + 'px';

    var frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts allow-same-origin');
    frame.setAttribute('tabindex', '-1');
    frame.src = String(url);
    element.appendChild(frame);

    var cover = document.createElement('div');
    cover.className = 'cover';
    element.appendChild(cover);

    var closeControl = document.createElement('button');
    closeControl.className = 'close';
    closeControl.type = 'button';
    closeControl.title = 'Close';
    closeControl.addEventListener('click', function (event) {
      event.stopPropagation();
      close(id, true);
    });
    element.appendChild(closeControl);

    element.addEventListener('click', function () {
      if (toasts[id] && host) host.clicked(id);
    });
    element.addEventListener('mouseenter', function () {
      if (!toasts[id]) return;
      toasts[id].hovered = true;
      clearTimeout(toasts[id].timer);
    });
    element.addEventListener('mouseleave', function () {
      if (!toasts[id]) return;
      toasts[id].hovered = false;
      expireLater(id, settings.mouseOutWaitMS);
    });
    return element;
  }

  window.ShowNotification = function (id, url) {
    var settings = config();
    var element = build(id, url, settings);
    toasts[id] = { element: element, timer: 0, hovered: false };
    list.appendChild(element);
    expireLater(id, settings.displayMS);
    reportDisplayed(id);
    return true;
  };

  window.CloseNotification = function (id) {
    remove(id);
  };
})();
