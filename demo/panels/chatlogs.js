// Chat logs: filled in when the host serves this object.
Demo.panel('chatlogs', 'Chat logs', function (ui, app) {
  ui.status('Not shown yet.', false);
});
