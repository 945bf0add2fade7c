// The chat server's client. The session's token and secret live in the host's
// auth object, never in page script: the page only asks it to sign requests
// ({token} and {ts} are filled in by the host) and to send the login request.
(function () {
  'use strict';
  var M = window.Messenger;

  function PeerClient(base) {
    this.base = base.replace(/\/+$/, '');
    this.source = null;
    this.retryTimer = null;
    this.lastEventId = 0;
    this.closed = true;
  }

  function auth() {
    if (!window.app || !app.auth) throw new Error('This page needs the Nimbral host.');
    return app.auth;
  }

  // A device id that stays the same for this browser profile.
  function deviceId() {
    var id = localStorage.getItem('messenger.device');
    if (!id) {
      id = 'demo-' + Math.random().toString(36).slice(2, 10);
      localStorage.setItem('messenger.device', id);
    }
    return id;
  }

  // done(error, session): session is {account, name}.
  PeerClient.prototype.login = function (user, password, done) {
    var a;
    try {
      a = auth();
      a.setDevId(deviceId());
    } catch (e) {
      done(e.message);
      return;
    }
    a.clientLogin(this.base + '/login', {user: user, password: password, dev: '{devid}'},
      function (body, error) {
        if (error) {
          done(error.domain === 'http' ? (body || 'Sign-in refused.')
                                       : 'The chat server cannot be reached.');
          return;
        }
        try {
          var session = JSON.parse(body);
          a.setSigningInfo(session.token, session.secret, '', session.hostTime);
          done(null, {account: session.account, name: session.name});
        } catch (e) {
          done('Unexpected answer from the chat server: ' + e.message);
        }
      });
  };

  // The credentials as a blob only this user's keyring can open.
  PeerClient.prototype.saveCredentials = function () {
    return auth().save();
  };

  PeerClient.prototype.restoreCredentials = function (blob) {
    try {
      auth().load(blob);
      return true;
    } catch (e) {
      if (window.console) console.warn('saved credentials not restored: ' + e.message);
      return false;
    }
  };

  PeerClient.prototype.signedParams = function (params) {
    var all = {tok: '{token}', ts: '{ts}'};
    Object.keys(params || {}).forEach(function (k) { all[k] = String(params[k]); });
    return all;
  };

  PeerClient.prototype.signedUrl = function (path, params) {
    return auth().signUrl(this.base + path, 'GET', this.signedParams(params));
  };

  function answer(response) {
    if (!response.ok) {
      var error = new Error('HTTP ' + response.status);
      error.status = response.status;
      throw error;
    }
    return response.json();
  }

  PeerClient.prototype.get = function (path, params) {
    var self = this;
    return Promise.resolve().then(function () {
      return fetch(self.signedUrl(path, params), {cache: 'no-store'});
    }).then(answer);
  };

  PeerClient.prototype.post = function (path, params) {
    var self = this;
    return Promise.resolve().then(function () {
      var signed = auth().signUrl(self.base + path, 'POST', self.signedParams(params));
      return fetch(signed.url, {
        method: 'POST',
        headers: {'Content-Type': 'application/x-www-form-urlencoded'},
        body: signed.postdata
      });
    }).then(answer);
  };

  // Opens the event stream and keeps it open: after a break it signs a new
  // request that resumes after the last event seen. handlers: event(kind,
  // data), up(), down(), expired() (the server no longer knows the session).
  PeerClient.prototype.connect = function (handlers) {
    this.handlers = handlers;
    this.closed = false;
    this.delay = 1000;
    this.open();
  };

  PeerClient.prototype.open = function () {
    var self = this;
    if (this.closed) return;
    var source;
    try {
      source = new EventSource(this.signedUrl('/stream', {since: this.lastEventId}));
    } catch (e) {
      this.retry();
      return;
    }
    this.source = source;
    var receive = function (event) {
      var id = Number(event.lastEventId);
      if (id > self.lastEventId) self.lastEventId = id;
      var data;
      try {
        data = JSON.parse(event.data);
      } catch (e) {
        return;
      }
      self.handlers.event(event.type, data);
    };
    ['ready', 'message', 'presence', 'typing', 'control'].forEach(function (kind) {
      source.addEventListener(kind, receive);
    });
    source.onopen = function () {
      self.delay = 1000;
      self.handlers.up();
    };
    source.onerror = function () {
      // Reconnect ourselves: the browser's own retry would reuse the old signature.
      source.close();
      if (self.source === source) self.source = null;
      self.handlers.down();
      self.checkSession();
    };
  };

  PeerClient.prototype.checkSession = function () {
    var self = this;
    this.get('/contacts').then(function () { self.retry(); }, function (error) {
      if (error.status === 403) {
        self.close();
        self.handlers.expired();
      } else {
        self.retry();
      }
    });
  };

  PeerClient.prototype.retry = function () {
    var self = this;
    if (this.closed || this.retryTimer) return;
    this.retryTimer = setTimeout(function () {
      self.retryTimer = null;
      self.open();
    }, this.delay);
    this.delay = Math.min(this.delay * 2, 15000);
  };

  // The network is back: try at once instead of waiting out the back-off.
  PeerClient.prototype.retryNow = function () {
    if (this.closed || !this.retryTimer) return;
    clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this.delay = 1000;
    this.open();
  };

  PeerClient.prototype.close = function () {
    this.closed = true;
    if (this.source) this.source.close();
    this.source = null;
    clearTimeout(this.retryTimer);
    this.retryTimer = null;
  };

  M.PeerClient = PeerClient;
})();
