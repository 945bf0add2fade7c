// Windows: appWindow moves, sizes, cloaks and signals its own window;
// app.appWindows lists the windows showing the application.
Demo.panel('windows', 'Windows', function (ui, app) {
  var w = window.appWindow;
  if (!w) {
    ui.status('appWindow is missing.', false);
    return;
  }
  ui.status('appWindow drives this window.', true);
  function where() {
    return w.width + '\u00d7' + w.height + ' at ' + w.x + ',' + w.y +
        ' (page ' + innerWidth + '\u00d7' + innerHeight + ')';
  }
  var moves = 0;
  w.onmove = function () { moves++; };
  ui.log('frame: ' + where());
  ui.log('display: ' + Demo.describe(w.display));
  ui.button('Where am I?', function () { return where() + ', moved ' + moves + ' times'; });
  ui.button('resizeTo(900, 650, animate)', function () { return w.resizeTo(900, 650, true); });
  ui.button('resizeBy(-100, -50)', function () { return w.resizeBy(-100, -50); });
  ui.button('moveTo(40, 40)', function () { return w.moveTo(40, 40); });
  ui.button('center()', function () { return w.center(); });
  ui.button('fitToScreen()', function () { return w.fitToScreen(); });
  ui.button('zoom()', function () { return w.zoom(); });
  ui.button('Minimise for 2 s', function () {
    w.miniaturize();
    setTimeout(function () { w.deminiaturize(); }, 2000);
    return 'minimised';
  });
  ui.button('Cloak for 1 s', function () {
    return w.cloak(function () {
      setTimeout(function () { w.cloak(false); }, 1000);
    });
  });
  ui.button('signal() in 3 s', function () {
    setTimeout(function () { w.signal(true); }, 3000);
    return 'switch to another window to see the attention hint';
  });
  ui.button('signal(false)', function () { return w.signal(false); });
  ui.button('Open a popup', function () {
    var popup = window.open(location.href, '', 'menubar=no,width=520,height=420,left=80,top=80');
    return popup ? 'opened' : 'refused';
  });
  ui.button('app.appWindows', function () {
    return app.appWindows.map(function (each) {
      return (each.name || '(no name)') + ' ' + each.width + '\u00d7' + each.height;
    });
  });
  ui.button('isRectVisibleToUser(top left 100\u00d7100)', function () {
    return w.isRectVisibleToUser({left: 0, top: 0, right: 100, bottom: 100});
  });
  ui.button('center(99)', function () { return w.center(99); });
});
