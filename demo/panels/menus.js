// Menus: filled in when the host serves this object.
Demo.panel('menus', 'Menus', function (ui, app) {
  ui.status('Not shown yet.', false);
});
