// Sign-in and credentials: signing, saved credentials, a login request to the
// demo server and the takeover check.
Demo.panel('auth', 'Sign-in and credentials', function (ui, app) {
  var auth = app.auth;
  var saved = '';
  function show() {
    ui.status('app.auth present; token "' + auth.token + '", host time delta ' +
              auth.hostTimeDelta + ' s.', true);
  }
  show();
  ui.button('setSigningInfo', function () {
    auth.setDevId('demo-device');
    auth.setSigningInfo('demo-token', 'demo secret', '');
    show();
    return auth.token;
  });
  ui.button('signUrl GET', function () {
    return auth.signUrl(location.origin + '/api', 'GET', {user: 'demo', t: '{ts}', dev: '{devid}'});
  });
  ui.button('signUrl POST', function () {
    return auth.signUrl(location.origin + '/api', 'POST', {user: 'demo', 'tok{token}': 0});
  });
  ui.button('server clock +60 s', function () {
    auth.setHostTime(Math.floor(Date.now() / 1000) + 60);
    show();
    return auth.hostTimeDelta;
  });
  ui.button('save', function () {
    saved = auth.save();
    return saved;
  });
  ui.button('load saved', function () {
    auth.load(saved);
    show();
    return auth.token;
  });
  ui.button('clientLogin', function () {
    auth.clientLogin(location.origin + '/demo-login', {user: 'demo', dev: '{devid}'},
      function (body, error) {
        ui.log('login answered ' + Demo.describe(body) + ', ' + Demo.describe(error) +
               '; cookies now: ' + document.cookie);
      });
    return 'sent';
  });
  ui.button('clientLogin to a closed port', function () {
    auth.clientLogin('http://127.0.0.1:9/', {}, function (body, error) {
      ui.log('login answered ' + Demo.describe(body) + ', ' + Demo.describe(error), true);
    });
    return 'sent';
  });
  ui.button('migratorLogin', function () {
    return auth.migratorLogin(location.hostname);
  });
});
