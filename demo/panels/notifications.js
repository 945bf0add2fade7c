// Notifications: filled in when the host serves this object.
Demo.panel('notifications', 'Notifications', function (ui, app) {
  ui.status('Not shown yet.', false);
});
