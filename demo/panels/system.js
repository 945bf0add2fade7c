// System: filled in when the host serves this object.
Demo.panel('system', 'System', function (ui, app) {
  ui.status('Not shown yet.', false);
});
