// The app object: the host's own facts.
Demo.panel('app', 'Host', function (ui, app) {
  ui.status('Running inside the Nimbral host.', true);
  ['name', 'mainUrl', 'validityId', 'clientArgs'].forEach(function (key) {
    ui.log(key + ': ' + Demo.describe(app[key]));
  });
  ui.log('info.version: ' + Demo.describe(app.info.version));
  ui.button('calc(7, 2)', function () { return app.calc(7, 2); });
  ui.button('calc(1, 0)', function () { return app.calc(1, 0); });
});
