// Menus: the page's own main-menu entries, tray items and badge, start at
// login, and the page context menu. Commands reach the page through the
// window object's menu callbacks when it has them; this panel logs them.
Demo.panel('menus', 'Menus', function (ui, app) {
  if (!app || !app.menu) {
    ui.status('No menu objects here.', false);
    return;
  }
  ui.status('Menu bar, tray menu and context menu are the host\u2019s.', true);

  var demoMenu = {
    title: 'Demo',
    tag: 900,
    submenu: [
      {title: 'Say &Hello', tag: 901, shortcut: 'x+h'},
      {separator: true},
      {title: 'Option A', tag: 902, radio: true, checked: true},
      {title: 'Option B', tag: 903, radio: true},
      {title: 'Disabled', tag: 904, enabled: false}
    ]
  };
  var count = 0;

  ui.button('Add a "Demo" menu', function () {
    app.menu.deleteItemByTag(900);
    return app.menu.insertItemByIndex(demoMenu).title;
  });
  ui.button('Main menu items', function () {
    return (app.menu.items || []).map(function (item) { return item.title; });
  });
  ui.button('Fill the tray menu', function () {
    app.dockMenu.items = [
      {title: 'Compose', tag: 910},
      {title: 'Do not disturb', tag: 911, checked: false},
      {separator: true},
      {title: 'Status', submenu: [{title: 'Online', tag: 912, radio: true, checked: true},
                                  {title: 'Away', tag: 913, radio: true}]}
    ];
    return app.dockMenu.itemCount;
  });
  ui.button('Toggle "Do not disturb"', function () {
    var item = app.dockMenu.itemByTag(911);
    if (!item) return 'fill the tray menu first';
    return app.dockMenu.update({tag: 911, title: item.title, checked: !item.checked}).checked === true;
  });
  ui.button('Badge +1', function () {
    app.dockIcon.unreadCount = String(++count);
    return app.dockIcon.unreadCount;
  });
  ui.button('Clear badge', function () {
    count = 0;
    app.dockIcon.unreadCount = null;
    return app.dockIcon.unreadCount;
  });
  ui.button('Start at login on/off', function () {
    app.autolaunch = !app.autolaunch;
    return app.autolaunch;
  });
  ui.button('Bad call: itemByTag("x")', function () { return app.menu.itemByTag('x'); });

  // With a window object, commands and the context menu come to the page.
  if (typeof appWindow === 'object' && appWindow.setMenuCallbacks) {
    appWindow.setMenuCallbacks(function (item, active) {
      ui.log('command ' + item.tag + (item.title ? ' (' + item.title + ')' : ''));
      return item.tag >= 900 && item.tag < 1000;
    }, function (menu, active) {
      menu.update({tag: 904, title: 'Disabled', enabled: false});
    });
    appWindow.oncontextmenu = function (menu) {
      menu.insertItemByIndex({separator: true});
      menu.insertItemByIndex({title: 'Demo command', tag: 905});
    };
    ui.log('menu callbacks set: right-click the page for "Demo command"');
  }
});
