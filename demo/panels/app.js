// The app object: the host's own facts, the software update and the quit
// handshake.
Demo.panel('app', 'Host', function (ui, app) {
  ui.status('Running inside the Nimbral host.', true);
  ['name', 'mainUrl', 'validityId', 'clientArgs'].forEach(function (key) {
    ui.log(key + ': ' + Demo.describe(app[key]));
  });
  ui.log('info.version: ' + Demo.describe(app.info.version));
  ui.button('calc(7, 2)', function () { return app.calc(7, 2); });
  ui.button('calc(1, 0)', function () { return app.calc(1, 0); });

  // A newer version appears here once an update check has found one (10 s
  // after start-up, with an appcast in config.xml).
  ui.button('info.update.version', function () { return app.info.update.version; });
  ui.button('info.update.install()', function () { return app.info.update.install(); });

  // The quit handshake: while "Refuse to quit" is on, Quit, closing the main
  // window, logout and shutdown are answered with a veto and logged here.
  var refusing = false;
  app.events.register('app.terminate', function () {
    ui.log('app.terminate asked; ' + (refusing ? 'refused (1)' : 'agreed (0)'));
    return refusing ? 1 : 0;
  });
  var refuse = ui.button('Refuse to quit: off', function () {
    refusing = !refusing;
    refuse.textContent = 'Refuse to quit: ' + (refusing ? 'on' : 'off');
    return refusing;
  });
  ui.button('terminate()', function () { return app.terminate(); });
  ui.button('console.log (with --logging)', function () {
    console.log('demo console message ' + new Date().toISOString());
    return 'written to console.log in the data folder';
  });
});
