// A conversation in a window of its own. It shares the main window's store
// and connection (window.opener) and has its own view, menus and window object.
(function () {
  'use strict';
  var M = window.Messenger;
  var params = new URLSearchParams(location.search);
  var id = params.get('c') || '';
  var main = null;
  try {
    main = window.opener && window.opener.Messenger && window.opener.Messenger.main;
  } catch (e) {
    main = null;
  }
  var host = typeof window.appWindow === 'object' && window.appWindow;
  var Tag = {OPEN_LOG: 721, DELETE_LOG: 723, QUOTE: 731};
  var view = null, quoteTarget = null;

  function command(tag) {
    if (tag === Tag.OPEN_LOG) main.openLog(id);
    else if (tag === Tag.DELETE_LOG) main.deleteLog(id);
    else if (tag === Tag.QUOTE && quoteTarget) view.quote(quoteTarget);
    else return false;
    quoteTarget = null;
    return true;
  }

  function closeView() {
    if (!view) return;
    view.destroy();
    view = null;
    if (main) main.notifyClosed(id, window);
  }

  window.addEventListener('DOMContentLoaded', function () {
    var container = document.getElementById('conversation');
    if (!main || !main.store.conversation(id)) {
      container.textContent = 'Open conversations from the messenger\u2019s window.';
      return;
    }
    var c = main.store.conversation(id);
    document.title = c.name + ' - Conversation';
    view = new M.ConversationView(document, container, main.store, id, {
      send: main.send,
      popOut: null,
      menu: function (conversation, x, y) {
        if (!host) return;
        host.showPopupMenu([{title: 'Open log', tag: Tag.OPEN_LOG},
                            {title: 'Delete log', tag: Tag.DELETE_LOG}], Math.round(x), Math.round(y));
      }
    });
    main.markRead(id);
    window.addEventListener('focus', function () { main.markRead(id); });
    document.addEventListener('contextmenu', function (event) {
      quoteTarget = view ? view.messageAt(event.target) : null;
    });
    if (host) {
      try {
        host.resizeTo(420, 560);
        host.setMenuCallbacks(function (item) { return command(item && item.tag); }, null);
        host.oncontextmenu = function (menu) {
          if (quoteTarget) menu.insertItemByIndex([{title: 'Quote', tag: Tag.QUOTE}, {separator: true}], 0);
        };
        host.onclose = closeView;
      } catch (e) {
        if (window.console) console.warn('pop-out window: ' + e.message);
      }
    }
    var closeAfter = Number(params.get('close'));
    if (closeAfter > 0) {
      setTimeout(function () {
        closeView();
        if (host) host.close();
        else window.close();
      }, closeAfter);
    }
  });
  window.addEventListener('pagehide', closeView);
})();
