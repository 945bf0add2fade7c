// Small helpers shared by the messenger's scripts (main window and pop-outs).
// Everything of the messenger hangs off window.Messenger.
(function () {
  'use strict';
  var M = (window.Messenger = window.Messenger || {});

  // An element of document doc, with a class and text.
  M.el = function (doc, tag, className, text) {
    var node = doc.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  };

  // Text made safe for HTML (chat-log rows take HTML).
  M.escapeHtml = function (text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;')
      .replace(/>/g, '&gt;').replace(/"/g, '&quot;');
  };

  M.timeText = function (ms) {
    var d = new Date(ms);
    return ('0' + d.getHours()).slice(-2) + ':' + ('0' + d.getMinutes()).slice(-2);
  };

  // Calls fn at most once per wait ms, with the latest arguments, after the
  // first call of a burst has waited wait ms.
  M.debounce = function (fn, wait) {
    var timer = null, lastArgs = null;
    return function () {
      lastArgs = arguments;
      if (timer !== null) return;
      timer = setTimeout(function () {
        timer = null;
        fn.apply(null, lastArgs);
      }, wait);
    };
  };

  M.avatarUrl = function (id) {
    return new URL('avatars/' + encodeURIComponent(id) + '.png', M.baseUrl || location.href).href;
  };

  M.statusLabel = function (status) {
    return {available: 'Available', away: 'Away', busy: 'Busy', offline: 'Offline'}[status] || status;
  };

  // Parameters given to the page: app.clientArgs (inside the host) or the
  // address's query, both in the form "name=value&name=value".
  M.pageArgs = function () {
    var text = '';
    try {
      if (window.app && typeof app.clientArgs === 'string') text = app.clientArgs;
    } catch (e) { /* outside the host */ }
    var args = new URLSearchParams(text);
    new URLSearchParams(location.search).forEach(function (value, name) {
      if (!args.has(name)) args.set(name, value);
    });
    return args;
  };

  // Splits a text into plain parts and ulo: links, for rendering.
  M.linkParts = function (text) {
    var parts = [], re = /\bulo:[^\s<>"]+/g, last = 0, match;
    while ((match = re.exec(text)) !== null) {
      if (match.index > last) parts.push({text: text.slice(last, match.index)});
      parts.push({text: match[0], link: match[0]});
      last = match.index + match[0].length;
    }
    if (last < text.length) parts.push({text: text.slice(last)});
    return parts;
  };

  // "ulo:chat?with=anna" -> "anna"; null for anything else.
  M.conversationFromLink = function (link) {
    var match = /^ulo:(?:\/\/)?chat\?(.*)$/.exec(String(link).trim());
    if (!match) return null;
    return new URLSearchParams(match[1]).get('with');
  };
})();
