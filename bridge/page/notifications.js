// The notification centre of pages written for this host: webkitNotifications
// with createNotification(iconUrl, title, body), createHTMLNotification(url),
// checkPermission() (0 allowed, 1 not allowed) and requestPermission(callback).
// Its notification objects have show(), cancel(), replaceId, and the events
// display, error, close and click (as on* properties and through
// addEventListener).
//
// Evaluated in every script context before the page's own scripts. While the
// host sets the context up it hands the centre its native side through the
// hook named by `hookName`; the value of this expression is a function that
// ends the set-up: it removes the hook, and the centre itself when the host
// gave it nothing (sub-frames, no host).
(function (hookName) {
  "use strict";

  const defineProperty = Object.defineProperty;
  const kUnableToDisplay = "Unable to display.";
  const kEventTypes = ["display", "error", "close", "click"];
  let native = null;
  let nextHandle = 1;

  defineProperty(globalThis, hookName, {
    value: function (centre) {
      if (!native) native = centre;
    },
    configurable: true,
  });

  function text(value) {
    return value === undefined || value === null ? "" : String(value);
  }

  function resolve(url) {
    try {
      if (typeof location !== "undefined" && typeof URL === "function") {
        return new URL(url, location.href).href;
      }
    } catch (e) {}
    return url;
  }

  function later(job) {
    Promise.resolve().then(job);
  }

  function permission() {
    if (!native) return 1;
    return native.permission() === 0 ? 0 : 1;
  }

  // One notification. `state`: "new", "shown" (handed to the host) or "closed".
  function DesktopNotification(isHtml, iconUrl, title, body, url) {
    const listeners = new Map();  // type -> [function]
    let state = "new";
    let handle = 0;
    const self = this;

    this.replaceId = "";
    for (const type of kEventTypes) this["on" + type] = null;

    function dispatch(type, detail) {
      if (type === "close") state = "closed";
      const event = { type: type, target: self, currentTarget: self };
      if (type === "error") event.message = text(detail);
      if (type === "close") event.byUser = detail === true;
      self.dispatchEvent(event);
    }

    defineProperty(this, "addEventListener", {
      value: function (type, listener) {
        if (typeof listener !== "function") return;
        const list = listeners.get(String(type)) || [];
        if (list.indexOf(listener) < 0) list.push(listener);
        listeners.set(String(type), list);
      },
    });
    defineProperty(this, "removeEventListener", {
      value: function (type, listener) {
        const list = listeners.get(String(type));
        const index = list ? list.indexOf(listener) : -1;
        if (index >= 0) list.splice(index, 1);
      },
    });
    defineProperty(this, "dispatchEvent", {
      value: function (event) {
        const type = text(event && event.type);
        const handler = self["on" + type];
        const list = (listeners.get(type) || []).slice();
        if (typeof handler === "function") list.unshift(handler);
        for (const listener of list) {
          try {
            listener.call(self, event);
          } catch (e) {
            // One failing listener does not keep the event from the others.
          }
        }
        return true;
      },
    });
    defineProperty(this, "show", {
      value: function () {
        if (state === "shown") return;
        if (permission() !== 0) {
          later(function () {
            dispatch("error", kUnableToDisplay);
          });
          return;
        }
        state = "shown";
        handle = nextHandle++;
        native.show(handle, isHtml, iconUrl, title, body, text(self.replaceId), url, dispatch);
      },
    });
    defineProperty(this, "cancel", {
      value: function () {
        if (state !== "shown" || !native) return;
        native.cancel(handle);
      },
    });
  }

  const centre = {};
  defineProperty(centre, "createNotification", {
    value: function (iconUrl, title, body) {
      return new DesktopNotification(false, text(iconUrl) && resolve(text(iconUrl)), text(title),
                                     text(body), "");
    },
    enumerable: true,
  });
  defineProperty(centre, "createHTMLNotification", {
    value: function (url) {
      return new DesktopNotification(true, "", "", "", resolve(text(url)));
    },
    enumerable: true,
  });
  defineProperty(centre, "checkPermission", {
    value: function () {
      return permission();
    },
    enumerable: true,
  });
  defineProperty(centre, "requestPermission", {
    value: function (callback) {
      if (typeof callback === "function") later(function () { callback(); });
    },
    enumerable: true,
  });
  defineProperty(globalThis, "webkitNotifications", {
    value: Object.freeze(centre),
    configurable: true,
    writable: true,
  });

  return function () {
    delete globalThis[hookName];
    if (!native) delete globalThis.webkitNotifications;
  };
})
