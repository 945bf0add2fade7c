// Network: filled in when the host serves this object.
Demo.panel('network', 'Network', function (ui, app) {
  ui.status('Not shown yet.', false);
});
