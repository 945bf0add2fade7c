// Hot keys: filled in when the host serves this object.
Demo.panel('hotkeys', 'Hot keys', function (ui, app) {
  ui.status('Not shown yet.', false);
});
