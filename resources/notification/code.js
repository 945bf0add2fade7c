// Notification page: the host calls ShowNotification(id, url) for each HTML
// notification; the page shows the notification's content and lets the user
// close it.
(function () {
  'use strict';

  var list = document.getElementById('notifications');

  function hostObject() {
    return window.appNotification || null;
  }

  function closeNotification(id, element) {
    if (element.parentNode) element.parentNode.removeChild(element);
    var host = hostObject();
    if (host && typeof host.close === 'function') host.close(id);
  }

  function clickNotification(id) {
    var host = hostObject();
    if (host && typeof host.click === 'function') host.click(id);
  }

  window.ShowNotification = function (id, url) {
    var element = document.createElement('div');
    element.className = 'notification';
    element.setAttribute('data-id', String(id));

    var frame = document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.src = String(url);
    element.appendChild(frame);

    var close = document.createElement('button');
    close.className = 'close';
    close.type = 'button';
    close.title = 'Close';
    close.addEventListener('click', function (event) {
      event.stopPropagation();
      closeNotification(id, element);
    });
    element.appendChild(close);
    element.addEventListener('click', function () { clickNotification(id); });

    list.appendChild(element);
    var host = hostObject();
    if (host && typeof host.show === 'function') host.show(id);
    return true;
  };
})();
