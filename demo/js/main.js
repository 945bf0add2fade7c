// The messenger's main window: sign-in, the contact list, the open
// conversation, and the wiring between the chat server, the store, the views
// and the host.
(function () {
  'use strict';
  var M = window.Messenger;
  var Host = M.Host, Tag = Host.Tag;
  var TITLE = 'Nimbral Messenger';
  var SESSION_KEY = 'messenger.session';
  var STATE_KEY = 'messenger.state';

  var args = M.pageArgs();
  var peerBase = args.get('peer') || 'http://127.0.0.1:8765';
  var peer = new M.PeerClient(peerBase);
  var store = new M.Store();
  var $ = function (id) { return document.getElementById(id); };

  var contactList = null;
  var view = null;          // the open conversation's view
  var current = '';         // its id
  var menuTarget = '';      // the conversation whose menu is open
  var quoteTarget = null;   // the message under the pointer at the last right click
  var doNotDisturb = false;
  var popouts = new Map();  // conversation id -> window
  var banners = {};
  var streamUp = true, networkUp = true;
  var downTimer = null;     // a stream break shows only once it lasts

  // --- saved state (what survives a restart or sleep) ---

  function loadState() {
    try {
      return JSON.parse(localStorage.getItem(STATE_KEY)) || {};
    } catch (e) {
      return {};
    }
  }

  function saveState() {
    localStorage.setItem(STATE_KEY, JSON.stringify({
      open: current, lastEventId: peer.lastEventId, status: store.status,
      doNotDisturb: doNotDisturb, peer: peerBase
    }));
  }
  var saveStateSoon = M.debounce(saveState, 2000);

  // --- banner ---

  // While the event stream is broken the banner says why, as far as the host's
  // network watch knows: no network at all, or the chat server itself.
  function connectionBanner() {
    var text = '';
    if (!streamUp) {
      text = networkUp ? 'Reconnecting to the chat server\u2026'
                       : 'No network: the chat server at ' + new URL(peerBase).host +
                         ' cannot be reached. Messages will arrive once it is back.';
    }
    banner('connection', text);
  }

  function banner(key, text) {
    if (text) banners[key] = text;
    else delete banners[key];
    var keys = Object.keys(banners);
    var node = $('banner');
    node.hidden = keys.length === 0;
    node.textContent = keys.length ? banners[keys[0]] : '';
  }

  // --- sign-in ---

  function showSignIn(error) {
    document.title = 'Sign in - ' + TITLE;
    $('messenger').hidden = true;
    $('signin').hidden = false;
    $('signin-error').textContent = error || '';
    $('signin-button').disabled = false;
    if (!Host.present) {
      $('signin-error').textContent = 'Open this page in the Nimbral host: signing in needs its auth object.';
    }
  }

  function signIn(user, password) {
    $('signin-button').disabled = true;
    $('signin-error').textContent = '';
    peer.login(user, password, function (error, session) {
      if (error) {
        showSignIn(error);
        return;
      }
      // Kept encrypted under a password in the desktop's keyring.
      var blob = peer.saveCredentials();
      if (blob) {
        localStorage.setItem(SESSION_KEY, JSON.stringify(
          {blob: blob, account: session.account, name: session.name, peer: peerBase}));
      }
      localStorage.removeItem(STATE_KEY);
      start(session, {});
    });
  }

  function restoreSession() {
    var saved;
    try {
      saved = JSON.parse(localStorage.getItem(SESSION_KEY));
    } catch (e) {
      saved = null;
    }
    if (!saved || saved.peer !== peerBase || !peer.restoreCredentials(saved.blob)) return false;
    start({account: saved.account, name: saved.name}, loadState());
    return true;
  }

  // The server no longer knows the saved session (it restarted, or the
  // session expired): forget it and ask for the password again.
  function sessionEnded() {
    peer.close();
    clearTimeout(downTimer);
    downTimer = null;
    streamUp = true;
    connectionBanner();
    localStorage.removeItem(SESSION_KEY);
    showSignIn('Your session has ended; please sign in again.');
  }

  function signOut() {
    peer.close();
    localStorage.removeItem(SESSION_KEY);
    localStorage.removeItem(STATE_KEY);
    popouts.forEach(function (w) { w.close(); });
    Host.removeMenus();
    Host.setUnread(0);
    location.reload();
  }

  // --- session ---

  var started = false;

  function start(session, state) {
    if (started) {
      // A new sign-in after the session ended: begin afresh from the saved one.
      location.reload();
      return;
    }
    started = true;
    store.account = session.account;
    store.accountName = session.name;
    doNotDisturb = !!state.doNotDisturb || args.get('dnd') === '1';
    peer.lastEventId = state.lastEventId || -1;  // -1: from now on
    $('signin').hidden = true;
    $('messenger').hidden = false;
    $('me-name').textContent = session.name;
    $('me-avatar').src = M.avatarUrl(session.account);
    Host.configureLogs();
    if (args.get('notify-ms')) Host.setNotificationTime(Number(args.get('notify-ms')));
    peer.connect({event: onEvent,
                  up: function () {
                    clearTimeout(downTimer);
                    downTimer = null;
                    streamUp = true;
                    connectionBanner();
                  },
                  // A stream the server ends is resumed within a second or two:
                  // only a longer break shows the banner.
                  down: function () {
                    if (downTimer) return;
                    downTimer = setTimeout(function () {
                      downTimer = null;
                      streamUp = false;
                      connectionBanner();
                    }, 3000);
                  },
                  expired: sessionEnded});
    peer.get('/contacts').then(function (answer) {
      store.status = state.status || answer.status || 'available';
      $('status').value = store.status;
      store.setContacts(answer.contacts);
      contactList = new M.ContactList(document, $('contacts'), store, {open: open});
      Host.installMenus(store.status, doNotDisturb);
      answer.contacts.forEach(function (c) { loadHistory(c.id); });
      var first = args.get('open') || state.open || answer.contacts[0].id;
      open(store.conversation(first) ? first : answer.contacts[0].id);
      if (state.status && state.status !== answer.status) setStatus(state.status);
    }, function (error) {
      if (error.status === 403) sessionEnded();
      else banner('connection', 'The chat server cannot be reached (' + error.message + ').');
    });
  }

  function loadHistory(id) {
    peer.get('/history', {conversation: id}).then(function (answer) {
      store.addHistory(id, answer.messages);
    }, function () { /* the stream's reconnect brings the banner */ });
  }

  // Whether the person is looking at a conversation right now.
  function isViewing(id) {
    if (id === current && document.hasFocus()) return true;
    var w = popouts.get(id);
    try {
      return !!(w && !w.closed && w.document.hasFocus());
    } catch (e) {
      return false;
    }
  }

  function onEvent(kind, data) {
    if (kind === 'ready') return;
    if (kind === 'message') receive(data);
    else if (kind === 'presence') presence(data);
    else if (kind === 'typing') store.setTyping(data.conversation, data.from, data.typing);
    else if (kind === 'control' && data.action === 'popout') popOut(data.conversation, data.closeAfterMs);
    saveStateSoon();
  }

  function receive(message) {
    var c = store.conversation(message.conversation);
    if (!c) return;
    var unread = !isViewing(c.id);
    if (!store.addMessage(message, {unread: unread})) return;
    Host.logMessage(store.account, c, message);
    if (!unread) return;
    Host.setUnread(store.totalUnread());
    if (!doNotDisturb) notify(c, message);
    if (c.kind === 'im' && !document.hasFocus()) Host.requestAttention();
  }

  // At most one notification per conversation a second: a burst shows its
  // latest message once the second is over.
  var NOTIFY_GAP_MS = 1000;
  var lastNotified = new Map(), heldBack = new Map();

  function notify(c, message) {
    var wait = (lastNotified.get(c.id) || 0) + NOTIFY_GAP_MS - Date.now();
    if (wait <= 0) {
      showNotification(c, message);
      return;
    }
    var held = heldBack.get(c.id);
    if (held) {
      held.message = message;
      return;
    }
    held = {message: message};
    held.timer = setTimeout(function () {
      heldBack.delete(c.id);
      if (c.unread && !doNotDisturb) showNotification(c, held.message);
    }, wait);
    heldBack.set(c.id, held);
  }

  function showNotification(c, message) {
    lastNotified.set(c.id, Date.now());
    var title = c.kind === 'group' ? message.fromName + ' in ' + c.name : message.fromName;
    var body = c.unread > 1 ? message.text + '  (' + c.unread + ' new)' : message.text;
    Host.notify(c.id, title, body, M.avatarUrl(message.from), function () {
      open(c.id);
      Host.showWindow();
    });
  }

  function presence(data) {
    var contact = store.contacts.get(data.contact);
    if (!contact || contact.status === data.status) return;
    store.setPresence(data.contact, data.status);
    Host.logEvent(store.account, store.conversation(data.contact), contact.name + ' is now ' + M.statusLabel(data.status) + '.');
  }

  function send(id, text) {
    peer.post('/send', {to: id, text: text}).then(function (answer) {
      var message = {id: answer.id, conversation: id, from: store.account, fromName: store.accountName,
                     text: text, ts: answer.ts};
      var c = store.conversation(id);
      if (store.addMessage(message)) Host.logMessage(store.account, c, message);
    }, function (error) {
      banner('send', 'Not sent (' + error.message + '): ' + text.slice(0, 60));
      setTimeout(function () { banner('send', ''); }, 5000);
    });
  }

  function setStatus(status) {
    store.status = status;
    $('status').value = status;
    Host.showStatus(status);
    peer.post('/status', {status: status}).catch(function () {});
    saveStateSoon();
  }

  function setDoNotDisturb(on) {
    doNotDisturb = on;
    Host.showDoNotDisturb(on);
    $('dnd').classList.toggle('on', on);
    if (!on) {
      // What was held back: the latest message of each conversation with unread ones.
      store.conversations.forEach(function (c) {
        if (c.unread && c.messages.length) notify(c, c.messages[c.messages.length - 1]);
      });
    }
    saveStateSoon();
  }

  // --- conversations ---

  function open(id) {
    if (!store.conversation(id)) return;
    if (view) view.destroy();
    current = id;
    view = new M.ConversationView(document, $('conversation'), store, id, {
      send: send, popOut: popOut, menu: conversationMenu
    });
    if (contactList) contactList.select(id);
    markRead(id);
    document.title = store.conversation(id).name + ' - ' + TITLE;
    saveStateSoon();
  }

  function markRead(id) {
    var held = heldBack.get(id);
    if (held) {
      clearTimeout(held.timer);
      heldBack.delete(id);
    }
    store.markRead(id);
    Host.clearNotification(id);
    Host.setUnread(store.totalUnread());
  }

  function conversationMenu(id, x, y) {
    menuTarget = id;
    Host.popupMenu([
      {title: 'Open log', tag: Tag.OPEN_LOG},
      {title: 'Pop out', tag: Tag.POP_OUT},
      {separator: true},
      {title: 'Delete log', tag: Tag.DELETE_LOG}
    ], x, y);
  }

  function popOut(id, closeAfterMs) {
    var w = popouts.get(id);
    if (w && !w.closed) {
      w.focus();
      return;
    }
    w = Host.popOut(id, closeAfterMs);
    if (w) popouts.set(id, w);
  }

  // --- menu commands (main menu, tray, hot key, context and pop-up menus) ---

  function onCommand(tag) {
    var target = menuTarget || current;
    menuTarget = '';
    switch (tag) {
      case Tag.SHOW: Host.showWindow(); return true;
      case Tag.DEVELOPER:
        saveState();
        Host.removeMenus();
        location.href = 'developer.html';
        return true;
      case Tag.SIGN_OUT: signOut(); return true;
      case Tag.AVAILABLE: setStatus('available'); return true;
      case Tag.AWAY: setStatus('away'); return true;
      case Tag.BUSY: setStatus('busy'); return true;
      case Tag.DND: setDoNotDisturb(!doNotDisturb); return true;
      case Tag.OPEN_LOG: Host.openLog(store.account, store.conversation(target)); return true;
      case Tag.DELETE_LOG: Host.deleteLog(store.account, store.conversation(target)); return true;
      case Tag.POP_OUT: popOut(target); return true;
      case Tag.QUOTE:
        if (view && quoteTarget) view.quote(quoteTarget);
        quoteTarget = null;
        return true;
      default: return false;
    }
  }

  // --- wiring ---

  // For pop-out windows, which share this window's store and connection.
  M.main = {
    store: store,
    send: send,
    openLog: function (id) { Host.openLog(store.account, store.conversation(id)); },
    deleteLog: function (id) { Host.deleteLog(store.account, store.conversation(id)); },
    markRead: markRead,
    notifyClosed: function (id, w) { if (popouts.get(id) === w) popouts.delete(id); },
    popoutCount: function () { return popouts.size; }
  };

  window.addEventListener('DOMContentLoaded', function () {
    $('signin-form').addEventListener('submit', function (event) {
      event.preventDefault();
      signIn($('user').value, $('password').value);
    });
    $('status').addEventListener('change', function () { setStatus($('status').value); });
    $('dnd').addEventListener('click', function () { setDoNotDisturb(!doNotDisturb); });
    $('developer').addEventListener('click', function () { onCommand(Tag.DEVELOPER); });
    $('signout').addEventListener('click', signOut);
    $('search').addEventListener('input', function () {
      var q = $('search').value.trim().toLowerCase();
      document.querySelectorAll('#contacts .contact').forEach(function (row) {
        row.hidden = q && row.textContent.toLowerCase().indexOf(q) < 0;
      });
    });
    document.addEventListener('click', function (event) {
      var link = event.target.closest && event.target.closest('a.ulo-link');
      if (!link) return;
      event.preventDefault();
      var id = M.conversationFromLink(link.getAttribute('href'));
      if (id) open(id);
    });
    document.addEventListener('contextmenu', function (event) {
      quoteTarget = view ? view.messageAt(event.target) : null;
    });
    window.addEventListener('focus', function () {
      Host.cancelAttention();
      if (current) markRead(current);
    });
    window.addEventListener('pagehide', saveState);

    Host.onMenuCommand(onCommand);
    Host.onContextMenu(function () { return quoteTarget; });
    Host.onLink(function (id) {
      open(id);
      Host.showWindow();
    });
    Host.onSleep(function () {
      saveState();
      peer.close();
    }, function () {
      if (peer.handlers) peer.connect(peer.handlers);
    });
    Host.watchNetwork(new URL(peerBase).hostname, function (available) {
      networkUp = available;
      connectionBanner();
      if (available) peer.retryNow();
    });
    if (Host.present) {
      app.events.register('app.terminate', function () {
        saveState();
        return 0;
      });
    }

    if (restoreSession()) return;
    showSignIn('');
    if (args.get('signin') === 'auto') signIn('demo', 'demo');
  });
})();
