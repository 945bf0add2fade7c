// What the messenger asks of the desktop host: notifications, the unread
// badge, the tray and main menus, a global hot key, chat logs, the window's
// attention request, pop-out windows, sleep, network status and ulo: links.
// Outside the host (a plain browser) every call quietly does nothing.
(function () {
  'use strict';
  var M = window.Messenger;

  // Menu command tags of the messenger (32..39999 reach the page from the
  // context menu too).
  var Tag = {
    MENU: 700, SHOW: 701, DEVELOPER: 702, SIGN_OUT: 703,
    AVAILABLE: 711, AWAY: 712, BUSY: 713, DND: 714,
    OPEN_LOG: 721, POP_OUT: 722, DELETE_LOG: 723, QUOTE: 731
  };
  var STATUS_TAGS = {available: Tag.AVAILABLE, away: Tag.AWAY, busy: Tag.BUSY};

  var present = !!(window.app && app.events);

  function call(what, fn) {
    if (!present) return undefined;
    try {
      return fn();
    } catch (e) {
      if (window.console) console.warn(what + ': ' + e.message);
      return undefined;
    }
  }

  var Host = {Tag: Tag, present: present};

  // --- notifications: one per conversation, replaced by the next one ---

  var shown = new Map();  // conversation id -> notification

  Host.notify = function (conversationId, title, body, icon, onclick) {
    call('notify', function () {
      var n = webkitNotifications.createNotification(icon, title, body);
      n.replaceId = 'conversation-' + conversationId;
      n.onclick = function () {
        if (shown.get(conversationId) === n) shown.delete(conversationId);
        onclick();
      };
      n.onclose = function () {
        if (shown.get(conversationId) === n) shown.delete(conversationId);
      };
      n.onerror = n.onclose;
      shown.set(conversationId, n);
      n.show();
    });
  };

  // How long a notification stays on screen.
  Host.setNotificationTime = function (ms) {
    call('notification time', function () { app.notifications.setOptions({displayMS: ms}); });
  };

  // The conversation has been read: its notification goes away.
  Host.clearNotification = function (conversationId) {
    var n = shown.get(conversationId);
    if (!n) return;
    shown.delete(conversationId);
    call('cancel notification', function () { n.cancel(); });
  };

  // --- badge and attention ---

  var lastBadge = null;
  Host.setUnread = M.debounce(function (count) {
    if (count === lastBadge) return;
    lastBadge = count;
    call('badge', function () { app.dockIcon.unreadCount = count > 0 ? String(count) : null; });
  }, 150);

  var signalled = false;
  Host.requestAttention = function () {
    if (signalled) return;
    signalled = true;
    call('signal', function () { appWindow.signal(true); });
  };
  Host.cancelAttention = function () {
    if (!signalled) return;
    signalled = false;
    call('signal', function () { appWindow.signal(false); });
  };

  Host.showWindow = function () {
    call('show window', function () {
      if (appWindow.isMiniaturized) appWindow.deminiaturize();
      appWindow.bringToForeground();
    });
  };

  // --- menus ---

  Host.installMenus = function (status, doNotDisturb) {
    call('main menu', function () {
      app.menu.deleteItemByTag(Tag.MENU);
      app.menu.insertItemByIndex({
        title: '&Messenger', tag: Tag.MENU,
        submenu: [
          {title: '&Show Messenger', tag: Tag.SHOW, shortcut: 'xs+m'},
          {separator: true},
          {title: '&Developer', tag: Tag.DEVELOPER},
          {title: 'Sign &out', tag: Tag.SIGN_OUT}
        ]
      });
    });
    // The hot key reaches the window as the menu command of the same tag.
    call('hot key', function () { app.system.registerHotKey(Tag.SHOW, 'xs+m'); });
    call('tray menu', function () {
      app.dockMenu.items = [
        {title: 'Available', tag: Tag.AVAILABLE, radio: true, checked: status === 'available'},
        {title: 'Away', tag: Tag.AWAY, radio: true, checked: status === 'away'},
        {title: 'Busy', tag: Tag.BUSY, radio: true, checked: status === 'busy'},
        {separator: true},
        {title: 'Do not disturb', tag: Tag.DND, checked: !!doNotDisturb},
        {separator: true}
      ];
    });
  };

  Host.removeMenus = function () {
    call('main menu', function () { app.menu.deleteItemByTag(Tag.MENU); });
    call('tray menu', function () { app.dockMenu.items = []; });
    call('hot key', function () { app.system.unregisterHotKey(Tag.SHOW); });
  };

  Host.showStatus = function (status) {
    call('tray status', function () {
      app.dockMenu.updateRadioGroupByTag(Tag.AVAILABLE, Tag.BUSY, STATUS_TAGS[status] || 0);
    });
  };

  Host.showDoNotDisturb = function (on) {
    call('tray dnd', function () {
      app.dockMenu.update({tag: Tag.DND, title: 'Do not disturb', checked: on});
    });
  };

  // onCommand(tag) -> true when the page handled it.
  Host.onMenuCommand = function (onCommand) {
    call('menu callbacks', function () {
      appWindow.setMenuCallbacks(function (item) {
        return onCommand(item && item.tag) === true;
      }, null);
    });
  };

  // A menu at the pointer (the conversation's menu button).
  Host.popupMenu = function (items, x, y) {
    return call('popup menu', function () {
      appWindow.showPopupMenu(items, Math.round(x), Math.round(y));
      return true;
    }) === true;
  };

  // Context menu: quoteTarget() names the message under the pointer (or null);
  // "Quote" then leads the menu.
  Host.onContextMenu = function (quoteTarget) {
    call('context menu', function () {
      appWindow.oncontextmenu = function (menu) {
        if (!quoteTarget()) return;
        menu.insertItemByIndex([{title: 'Quote', tag: Tag.QUOTE}, {separator: true}], 0);
      };
    });
  };

  // --- chat logs ---

  Host.configureLogs = function () {
    call('chat log config', function () {
      app.ULOLogger.config({
        stylesheet: 'body { font-family: sans-serif; } .local { color: #2f6fb0; } ' +
                    '.remote { color: #a23b5a; } .time, .event { color: #777; }',
        strings: {titleBlast: 'Group chat with', titleIM: 'Conversation with'}
      });
    });
  };

  // Chat-log documents of group conversations have names that begin with "[".
  Host.logName = function (conversation) {
    return conversation.kind === 'group' ? '[' + conversation.id : conversation.id;
  };

  Host.logMessage = function (account, conversation, message) {
    call('chat log', function () {
      app.ULOLogger.logMessage(account, Host.logName(conversation), conversation.name, message.from,
                               message.fromName, new Date(message.ts), M.timeText(message.ts),
                               M.escapeHtml(message.text));
    });
  };

  Host.logEvent = function (account, conversation, text) {
    call('chat log', function () {
      app.ULOLogger.logStateMessage(account, Host.logName(conversation), new Date(), M.escapeHtml(text));
    });
  };

  Host.openLog = function (account, conversation) {
    call('open log', function () { app.ULOLogger.openLog(account, Host.logName(conversation)); });
  };

  Host.deleteLog = function (account, conversation) {
    call('delete log', function () { app.ULOLogger.deleteLog(account, Host.logName(conversation)); });
  };

  // --- events: sleep, network, ulo: links ---

  // beforeSleep() saves the page's state; the host may then let the system sleep.
  Host.onSleep = function (beforeSleep, afterWake) {
    call('sleep', function () {
      app.events.register('system.sleep', function (name, going) {
        if (going) {
          beforeSleep();
          app.system.readyToSleep();
        } else {
          afterWake();
        }
      });
    });
  };

  // changed(available) whenever the peer's host becomes reachable or not.
  Host.watchNetwork = function (host, changed) {
    call('network', function () {
      app.network.addCheckHosts(host);
      app.events.register('network.available', function (name, value) { changed(!!value); });
      changed(!!app.network.available);
    });
  };

  Host.onLink = function (open) {
    call('links', function () {
      app.events.register('app.oncommand', function (name, value, command) {
        var id = M.conversationFromLink(command);
        if (id) open(id);
        return id ? 1 : 0;
      });
    });
  };

  // --- windows ---

  // Places a pop-out beside the main window (it sizes itself once loaded).
  // closeAfterMs: the pop-out closes itself after that long (0: stays).
  Host.popOut = function (conversationId, closeAfterMs) {
    var left = 80, top = 80;
    call('main window', function () {
      left = appWindow.x + appWindow.width + 12;
      top = appWindow.y;
    });
    var query = '?c=' + encodeURIComponent(conversationId) +
                (closeAfterMs > 0 ? '&close=' + Math.round(closeAfterMs) : '');
    return window.open('conversation.html' + query,
                       'conversation-' + conversationId,
                       'menubar=no,width=420,height=560,left=' + left + ',top=' + top);
  };

  M.Host = Host;
})();
