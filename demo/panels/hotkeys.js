// Global hot keys: a key that works while another program has the focus.
// Its tag goes to the main window as a menu command; 31016 is "select all",
// which the host carries out when no page callback takes the command.
Demo.panel('hotkeys', 'Hot keys', function (ui, app) {
  var system = app && app.system;
  if (!system || !system.registerHotKey) {
    ui.status('app.system.registerHotKey is missing.', false);
    return;
  }
  ui.status('app.system present; hot keys go to this window as menu commands.', true);
  var selectAll = 31016;
  var seen = 0;
  document.addEventListener('selectionchange', function () {
    var length = String(window.getSelection()).length;
    if (length > 200 && length !== seen) ui.log('the page\u2019s text is selected (' + length + ' characters)');
    seen = length;
  });
  ui.button('register Ctrl+Shift+Y: select all', function () {
    system.registerHotKey(selectAll, 'xs+y');
    return 'press Ctrl+Shift+Y, also from another program';
  });
  ui.button('unregister', function () { return system.unregisterHotKey(selectAll); });
  ui.button('register F12 (x+0xF70F)', function () { return system.registerHotKey(31016, 'x+0xF70F'); });
  ui.button('registerHotKey("7", "k")', function () { return system.registerHotKey('7', 'k'); });
});
