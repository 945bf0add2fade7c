// Windows: filled in when the host serves this object.
Demo.panel('windows', 'Windows', function (ui, app) {
  ui.status('Not shown yet.', false);
});
