// Notifications: desktop notifications (the standard constructor and the
// host's webkitNotifications centre) and HTML toasts in the host's own
// notification window, with what became of each in the log.
Demo.panel('notifications', 'Notifications', function (ui, app) {
  var centre = window.webkitNotifications;
  if (!centre || !app.notifications) {
    ui.status('webkitNotifications missing.', false);
    return;
  }
  ui.status('Permission ' + (centre.checkPermission() === 0 ? 'granted' : 'not granted') +
            '; toast settings through app.notifications.', centre.checkPermission() === 0);
  var count = 0;

  function watch(notification, name) {
    notification.ondisplay = function () { ui.log(name + ': shown'); };
    notification.onclick = function () { ui.log(name + ': clicked'); };
    notification.onclose = function (event) {
      ui.log(name + ': closed' + (event.byUser ? ' by the user' : ''));
    };
    notification.onerror = function (event) { ui.log(name + ': error ' + event.message, true); };
    return notification;
  }

  ui.button('desktop notification', function () {
    var name = 'notification ' + (++count);
    var n = watch(centre.createNotification('', 'Nimbral demo', 'This is ' + name + '.'), name);
    n.replaceId = 'demo-' + count;
    n.show();
    return name;
  });
  ui.button('standard Notification', function () {
    var name = 'Notification ' + (++count);
    var n = new Notification('Nimbral demo', { body: 'This is ' + name + '.', tag: 'std-' + count });
    n.onshow = function () { ui.log(name + ': shown'); };
    n.onclick = function () { ui.log(name + ': clicked'); };
    n.onclose = function () { ui.log(name + ': closed'); };
    return name + ' (permission ' + Notification.permission + ')';
  });
  var last = null;
  ui.button('HTML toast', function () {
    var name = 'toast ' + (++count);
    var url = new URL('panels/notifications-toast.html', location.href).href;
    last = watch(centre.createHTMLNotification(url), name);
    last.show();
    return name;
  });
  ui.button('cancel last toast', function () {
    if (last) last.cancel();
    return last ? 'cancelled' : 'no toast yet';
  });
  ui.button('toasts 2 s, 240 x 90', function () {
    app.setNotificationOptions({ displayMS: 2000, width: 240, height: 90 });
    return 'set';
  });
  ui.button('toasts 5 s, 160 x 104', function () {
    app.notifications.setOptions({ displayMS: 5000, width: 160, height: 104 });
    return 'set';
  });
});
