// Views of the messenger: the contact list and one conversation. Both draw
// once and then follow the store's change records: a new message appends one
// row, an unread change touches one badge. A conversation view also serves
// pop-out windows (each loads this file and works on its own document).
(function () {
  'use strict';
  var M = window.Messenger;

  var POP_OUT_ICON = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">' +
      '<path fill="currentColor" d="M14 3h7v7h-2V6.41l-8.29 8.3-1.42-1.42L17.59 5H14zM5 5h6v2H5v12h12v-6h2v6a2 ' +
      '2 0 0 1-2 2H5a2 2 0 0 1-2-2V7a2 2 0 0 1 2-2z"/></svg>';

  // --- contact list ---

  function ContactList(doc, list, store, actions) {
    this.doc = doc;
    this.list = list;
    this.store = store;
    this.actions = actions;  // open(id)
    this.rows = new Map();
    this.selected = '';
    var self = this;
    this.off = store.on(function (type, data) { self.changed(type, data); });
    this.render();
  }

  ContactList.prototype.render = function () {
    var self = this, doc = this.doc;
    this.list.textContent = '';
    this.rows.clear();
    this.store.contacts.forEach(function (contact) {
      var row = M.el(doc, 'li', 'contact');
      row.dataset.id = contact.id;
      var avatar = M.el(doc, 'div', 'avatar');
      var img = M.el(doc, 'img');
      img.src = M.avatarUrl(contact.id);
      img.alt = '';
      avatar.appendChild(img);
      var dot = M.el(doc, 'span', 'presence');
      avatar.appendChild(dot);
      var text = M.el(doc, 'div', 'contact-text');
      var name = M.el(doc, 'div', 'contact-name', contact.name);
      var line = M.el(doc, 'div', 'contact-line');
      text.appendChild(name);
      text.appendChild(line);
      var badge = M.el(doc, 'span', 'unread');
      row.appendChild(avatar);
      row.appendChild(text);
      row.appendChild(badge);
      row.addEventListener('click', function () { self.actions.open(contact.id); });
      self.list.appendChild(row);
      var parts = {row: row, dot: dot, line: line, badge: badge, lastText: ''};
      self.rows.set(contact.id, parts);
      self.updatePresence(contact);
      self.updateUnread(self.store.conversation(contact.id));
      self.updateLine(self.store.conversation(contact.id));
    });
    this.select(this.selected);
  };

  ContactList.prototype.updatePresence = function (contact) {
    var parts = this.rows.get(contact.id);
    if (!parts) return;
    parts.dot.className = 'presence ' + contact.status;
    parts.dot.title = M.statusLabel(contact.status);
  };

  ContactList.prototype.updateUnread = function (c) {
    var parts = c && this.rows.get(c.id);
    if (!parts) return;
    parts.badge.textContent = c.unread ? String(c.unread) : '';
    parts.row.classList.toggle('has-unread', c.unread > 0);
  };

  // The last message, or who is typing.
  ContactList.prototype.updateLine = function (c) {
    var parts = c && this.rows.get(c.id);
    if (!parts) return;
    var text;
    if (c.typing) {
      text = this.store.nameOf(c.typing).split(' ')[0] + ' is typing\u2026';
    } else {
      var last = c.messages[c.messages.length - 1];
      var contact = this.store.contacts.get(c.id);
      text = last ? (last.from === this.store.account ? 'You: ' : '') + last.text
                  : (contact && contact.mood) || '';
    }
    if (text !== parts.lastText) {
      parts.lastText = text;
      parts.line.textContent = text;
    }
  };

  ContactList.prototype.select = function (id) {
    var old = this.rows.get(this.selected);
    if (old) old.row.classList.remove('selected');
    this.selected = id;
    var row = this.rows.get(id);
    if (row) row.row.classList.add('selected');
  };

  ContactList.prototype.changed = function (type, data) {
    if (type === 'contacts') this.render();
    else if (type === 'presence') this.updatePresence(data.contact);
    else if (type === 'unread') this.updateUnread(data.conversation);
    else if (type === 'message' || type === 'typing' || type === 'history') {
      this.updateLine(data.conversation);
    }
  };

  // --- one conversation ---

  // actions: send(id, text), popOut(id) or null, menu(id, x, y), read(id).
  function ConversationView(doc, container, store, id, actions) {
    this.doc = doc;
    this.store = store;
    this.id = id;
    this.actions = actions;
    this.rows = new Map();  // message id -> row
    var self = this, c = store.conversation(id), contact = store.contacts.get(id);
    container.textContent = '';

    var header = M.el(doc, 'header', 'conversation-header');
    var img = M.el(doc, 'img', 'avatar-large');
    img.src = M.avatarUrl(id);
    img.alt = '';
    var title = M.el(doc, 'div', 'conversation-title');
    title.appendChild(M.el(doc, 'h2', null, c.name));
    this.subtitle = M.el(doc, 'div', 'conversation-subtitle');
    title.appendChild(this.subtitle);
    header.appendChild(img);
    header.appendChild(title);
    if (actions.popOut) {
      var pop = M.el(doc, 'button', 'icon-button');
      pop.innerHTML = POP_OUT_ICON;
      pop.title = 'Open in its own window';
      pop.addEventListener('click', function () { actions.popOut(id); });
      header.appendChild(pop);
    }
    var more = M.el(doc, 'button', 'icon-button', '\u22ef');
    more.title = 'Conversation menu';
    more.addEventListener('click', function (event) {
      var r = more.getBoundingClientRect();
      actions.menu(id, r.left, r.bottom, event);
    });
    header.appendChild(more);

    this.list = M.el(doc, 'ol', 'messages');
    this.list.setAttribute('aria-live', 'polite');
    var form = M.el(doc, 'form', 'composer');
    this.input = M.el(doc, 'textarea');
    this.input.rows = 1;
    this.input.placeholder = 'Message ' + c.name.split(' ')[0];
    var send = M.el(doc, 'button', 'send', 'Send');
    send.type = 'submit';
    form.appendChild(this.input);
    form.appendChild(send);
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      self.submit();
    });
    this.input.addEventListener('keydown', function (event) {
      if (event.key === 'Enter' && !event.shiftKey) {
        event.preventDefault();
        self.submit();
      }
    });
    container.appendChild(header);
    container.appendChild(this.list);
    container.appendChild(form);
    this.contact = contact;
    this.renderAll();
    this.updateSubtitle();
    this.off = store.on(function (type, data) { self.changed(type, data); });
  }

  ConversationView.prototype.submit = function () {
    var text = this.input.value.trim();
    if (!text) return;
    this.input.value = '';
    this.actions.send(this.id, text);
  };

  ConversationView.prototype.quote = function (message) {
    var quoted = '> ' + message.fromName + ': ' + message.text.replace(/\n/g, ' ') + '\n';
    this.input.value = quoted + this.input.value;
    this.input.focus();
    this.input.selectionStart = this.input.selectionEnd = this.input.value.length;
  };

  ConversationView.prototype.row = function (message) {
    var doc = this.doc, mine = message.from === this.store.account;
    var row = M.el(doc, 'li', 'message' + (mine ? ' mine' : ''));
    row.dataset.id = message.id;
    var bubble = M.el(doc, 'div', 'bubble');
    var c = this.store.conversation(this.id);
    if (c.kind === 'group' && !mine) bubble.appendChild(M.el(doc, 'div', 'sender', message.fromName));
    var body = M.el(doc, 'div', 'text');
    M.linkParts(message.text).forEach(function (part) {
      if (part.link) {
        var a = M.el(doc, 'a', 'ulo-link', part.text);
        a.href = part.link;
        body.appendChild(a);
      } else {
        body.appendChild(doc.createTextNode(part.text));
      }
    });
    bubble.appendChild(body);
    bubble.appendChild(M.el(doc, 'time', null, M.timeText(message.ts)));
    row.appendChild(bubble);
    return row;
  };

  ConversationView.prototype.renderAll = function () {
    var self = this, fragment = this.doc.createDocumentFragment();
    this.rows.clear();
    this.store.conversation(this.id).messages.forEach(function (m) {
      var row = self.row(m);
      self.rows.set(m.id, row);
      fragment.appendChild(row);
    });
    this.list.textContent = '';
    this.list.appendChild(fragment);
    this.scrollToEnd();
  };

  ConversationView.prototype.nearEnd = function () {
    var l = this.list;
    return l.scrollHeight - l.scrollTop - l.clientHeight < 80;
  };

  ConversationView.prototype.scrollToEnd = function () {
    this.list.scrollTop = this.list.scrollHeight;
  };

  ConversationView.prototype.append = function (data) {
    if (!data.atEnd) {
      this.renderAll();
      return;
    }
    var follow = this.nearEnd();
    for (var i = 0; i < data.trimmed; i++) {
      var first = this.list.firstChild;
      if (!first) break;
      this.rows.delete(Number(first.dataset.id));
      this.list.removeChild(first);
    }
    var row = this.row(data.message);
    this.rows.set(data.message.id, row);
    this.list.appendChild(row);
    if (follow || data.message.from === this.store.account) this.scrollToEnd();
  };

  ConversationView.prototype.updateSubtitle = function () {
    var c = this.store.conversation(this.id), text;
    if (c.typing) {
      text = this.store.nameOf(c.typing).split(' ')[0] + ' is typing\u2026';
    } else if (c.kind === 'group') {
      text = (this.contact.members || []).map(this.store.nameOf, this.store).join(', ');
    } else {
      text = M.statusLabel(this.contact.status) + (this.contact.mood ? ' \u2014 ' + this.contact.mood : '');
    }
    this.subtitle.textContent = text;
    this.subtitle.classList.toggle('typing', !!c.typing);
  };

  ConversationView.prototype.changed = function (type, data) {
    if (type === 'message' && data.conversation.id === this.id) this.append(data);
    else if (type === 'history' && data.conversation.id === this.id) this.renderAll();
    else if (type === 'typing' && data.conversation.id === this.id) this.updateSubtitle();
    else if (type === 'presence' && data.contact.id === this.id) this.updateSubtitle();
  };

  // The message of a row element (for the context menu's Quote).
  ConversationView.prototype.messageAt = function (node) {
    var row = node && node.closest ? node.closest('li.message') : null;
    if (!row) return null;
    var id = Number(row.dataset.id);
    var messages = this.store.conversation(this.id).messages;
    for (var i = messages.length - 1; i >= 0; i--) if (messages[i].id === id) return messages[i];
    return null;
  };

  ConversationView.prototype.destroy = function () {
    if (this.off) this.off();
    this.off = null;
    this.rows.clear();
  };

  M.ContactList = ContactList;
  M.ConversationView = ConversationView;
})();
