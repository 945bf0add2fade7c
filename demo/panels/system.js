// The system object and screen capture: displays (re-read when they change),
// sleep and wake with the acknowledgement, ulo: links into the running
// program, external links and a screenshot pasted back into the page.
Demo.panel('system', 'System', function (ui, app) {
  if (!app || !app.system) {
    ui.status('app.system is missing.', false);
    return;
  }
  var system = app.system;
  function showDisplays(why) {
    ui.log(why + ': ' + system.displays.map(function (d) {
      return '#' + d.id + (d.isMain ? ' (main)' : '') + ' ' + d.width + '\u00d7' + d.height +
          ' at ' + d.x + ',' + d.y;
    }).join('; '));
  }
  app.events.register('system.displays', function () { showDisplays('displays changed'); });
  app.events.register('system.sleep', function (name, going) {
    if (going) {
      ui.log('going to sleep: signing off, then readyToSleep()');
      system.readyToSleep();
    } else {
      ui.log('awake again');
    }
  });
  app.events.register('app.oncommand', function (name, value, command) {
    ui.log('command: ' + command);
  });
  ui.status('app.system present; ' + system.displays.length + ' display(s). ' +
      'Try: nimbral ulo:demo?from=terminal', true);

  ui.button('displays', function () { showDisplays('displays'); });
  ui.button('idleTimeoutSeconds = 2.7', function () {
    system.idleTimeoutSeconds = 2.7;
    return system.idleTimeoutSeconds;
  });
  ui.button('open web page', function () { return system.openExternal('https://www.debian.org/'); });
  ui.button('open file: (refused)', function () { return system.openExternal('file:///etc/passwd'); });
  ui.button('settings, trackInfo', function () { return [system.settings, system.trackInfo]; });
  ui.button('registerHotKey()', function () { return system.registerHotKey(); });
  ui.button('capture a screen area', function () {
    if (!app.capture) return 'app.capture is missing';
    app.capture.screen(function (png) {
      if (png === null) {
        ui.log('capture: cancelled');
        return;
      }
      ui.log('capture: ' + png.length + ' Base64 characters');
      var image = document.createElement('img');
      image.src = 'data:image/png;base64,' + png;
      image.style.maxWidth = '100%';
      ui.body.appendChild(image);
    });
    return 'select an area (Escape cancels)';
  });
});
