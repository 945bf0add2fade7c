// The messenger's state: contacts, conversations with their recent messages
// and unread counts. Views subscribe with on() and get small change records,
// so that a new message costs one appended row, not a redraw.
(function () {
  'use strict';
  var M = window.Messenger;
  var KEEP = 200;  // messages kept per conversation; older ones live in the chat log

  function Store() {
    this.account = '';
    this.accountName = '';
    this.status = 'available';
    this.contacts = new Map();       // id -> {id, name, kind, status, mood, members}
    this.conversations = new Map();  // id -> conversation (below)
    this.listeners = [];
  }

  Store.prototype.on = function (listener) {
    var listeners = this.listeners;
    listeners.push(listener);
    return function () {
      var index = listeners.indexOf(listener);
      if (index >= 0) listeners.splice(index, 1);
    };
  };

  // Tells every listener; one that throws (a closed pop-out's) is dropped.
  Store.prototype.emit = function (type, data) {
    var listeners = this.listeners.slice();
    for (var i = 0; i < listeners.length; i++) {
      try {
        listeners[i](type, data);
      } catch (e) {
        var index = this.listeners.indexOf(listeners[i]);
        if (index >= 0) this.listeners.splice(index, 1);
        if (window.console) console.warn('dropped a store listener: ' + e);
      }
    }
  };

  Store.prototype.setContacts = function (contacts) {
    var self = this;
    contacts.forEach(function (c) {
      self.contacts.set(c.id, c);
      if (!self.conversations.has(c.id)) {
        self.conversations.set(c.id, {id: c.id, name: c.name, kind: c.kind, messages: [],
                                      ids: new Set(), unread: 0, typing: '', loaded: false});
      }
    });
    this.emit('contacts', null);
  };

  Store.prototype.conversation = function (id) {
    return this.conversations.get(id) || null;
  };

  // Adds a message; false when the conversation already has it (a resumed
  // stream repeats events, a sent message may come back).
  Store.prototype.addMessage = function (message, options) {
    var c = this.conversations.get(message.conversation);
    if (!c || c.ids.has(message.id)) return false;
    c.ids.add(message.id);
    var messages = c.messages;
    var atEnd = !messages.length || messages[messages.length - 1].id < message.id;
    if (atEnd) {
      messages.push(message);
    } else {
      var at = messages.length;
      while (at > 0 && messages[at - 1].id > message.id) at--;
      messages.splice(at, 0, message);
    }
    var trimmed = 0;
    if (messages.length > KEEP) {
      trimmed = messages.length - KEEP;
      messages.splice(0, trimmed).forEach(function (old) { c.ids.delete(old.id); });
    }
    var unread = !!(options && options.unread);
    if (unread) c.unread++;
    if (message.from !== this.account && c.typing === message.from) c.typing = '';
    this.emit('message', {conversation: c, message: message, atEnd: atEnd, trimmed: trimmed});
    if (unread) this.emit('unread', {conversation: c});
    return true;
  };

  // Earlier messages from the server, merged in without counting as unread.
  Store.prototype.addHistory = function (id, messages) {
    var c = this.conversations.get(id);
    if (!c) return;
    c.loaded = true;
    var self = this;
    var fresh = messages.filter(function (m) { return !c.ids.has(m.id); });
    fresh.forEach(function (m) { c.ids.add(m.id); });
    c.messages = c.messages.concat(fresh).sort(function (a, b) { return a.id - b.id; });
    while (c.messages.length > KEEP) c.ids.delete(c.messages.shift().id);
    self.emit('history', {conversation: c});
  };

  Store.prototype.markRead = function (id) {
    var c = this.conversations.get(id);
    if (!c || !c.unread) return;
    c.unread = 0;
    this.emit('unread', {conversation: c});
  };

  Store.prototype.totalUnread = function () {
    var total = 0;
    this.conversations.forEach(function (c) { total += c.unread; });
    return total;
  };

  Store.prototype.setPresence = function (id, status) {
    var contact = this.contacts.get(id);
    if (!contact || contact.status === status) return;
    contact.status = status;
    this.emit('presence', {contact: contact});
  };

  Store.prototype.setTyping = function (conversation, who, typing) {
    var c = this.conversations.get(conversation);
    if (!c) return;
    var next = typing ? who : (c.typing === who ? '' : c.typing);
    if (next === c.typing) return;
    c.typing = next;
    this.emit('typing', {conversation: c});
  };

  Store.prototype.nameOf = function (id) {
    if (id === this.account) return this.accountName;
    var contact = this.contacts.get(id);
    return contact ? contact.name : id;
  };

  M.Store = Store;
})();
