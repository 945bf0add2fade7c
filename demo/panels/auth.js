// Sign-in and credentials: filled in when the host serves this object.
Demo.panel('auth', 'Sign-in and credentials', function (ui, app) {
  ui.status('Not shown yet.', false);
});
