// The page's side of the host's script objects. Evaluated once in every
// script context before the page's own scripts; the value of this expression
// is a set of helpers that only the web-process extension holds.
//
// exec(id, thisId, ...args), get(id, name) and set(id, name, value) are
// native functions that forward to the host and return its answer (or throw
// the exception text it reports). thisId is the host id of the receiver when
// it is one of the host's objects, else 0. release(id) tells the host that the
// page no longer holds the object it sent under that id. hostWaiting() says
// whether the host is waiting for this page right now (a listener it called
// is running); dialog(kind, message, value) then asks the host to show an
// alert (0), confirm (1) or prompt (2) and answers [result], or undefined when
// the host did not show it.
(function (exec, get, set, release, hostWaiting, dialog) {
  "use strict";

  const defineProperty = Object.defineProperty;
  // Taken before page script runs, so that a page cannot change what a date is.
  const DateConstructor = Date;
  const dateTime = Date.prototype.getTime;

  // While the host waits for this page, the page's view cannot show dialogs
  // (showing one needs the host), so the host shows them itself.
  function text(value) {
    return value === undefined ? "" : String(value);
  }
  [
    ["alert", 0],
    ["confirm", 1],
    ["prompt", 2],
  ].forEach(function ([name, kind]) {
    const original = globalThis[name];
    const own = Object.getOwnPropertyDescriptor(globalThis, name);
    if (typeof original !== "function" || (own && !own.configurable)) return;
    const wrapper = {
      [name](...args) {
        if (!hostWaiting()) return Reflect.apply(original, globalThis, args);
        const message = text(args[0]);
        const value = kind === 2 ? text(args[1]) : "";
        const answer = dialog(kind, message, value);
        if (answer) return answer[0];
        return Reflect.apply(original, globalThis, kind === 2 ? [message, value] : [message]);
      },
    }[name];
    defineProperty(globalThis, name, {
      value: wrapper,
      writable: true,
      configurable: true,
      enumerable: own ? own.enumerable : true,
    });
  });
  const hostIds = new WeakMap();  // object or function made for the host -> its id
  const hostObjects = new Map();  // host id -> WeakRef of the object or function made for it
  const pageFunctions = new Map();  // id -> { fn, count }: functions the host holds
  const pageFunctionIds = new Map();  // function -> id
  let nextFunctionId = 1;

  // When script has dropped an object made for the host, the host may forget
  // it too, unless a newer object has been made for the same id meanwhile.
  const finalizer = new FinalizationRegistry(function (id) {
    const ref = hostObjects.get(id);
    if (ref && ref.deref()) return;
    hostObjects.delete(id);
    release(id);
  });

  function lookup(id) {
    const ref = hostObjects.get(id);
    return ref ? ref.deref() : undefined;
  }

  function remember(id, made) {
    if (id) {
      hostIds.set(made, id);
      hostObjects.set(id, new WeakRef(made));
      finalizer.register(made, id);
    }
    return made;
  }

  return {
    lookup,

    remember,

    // A function served by the host.
    hostFunction(id, name) {
      const known = lookup(id);
      if (known) return known;
      const f = function () {
        return exec(id, hostIds.get(this) || 0, ...arguments);
      };
      defineProperty(f, "name", { value: name });
      return remember(id, f);
    },

    // A property served by the host's accessor for the object `id`.
    defineAccessor(object, id, key, readOnly) {
      defineProperty(object, key, {
        get() {
          return get(id, key);
        },
        set: readOnly
          ? undefined
          : function (value) {
              set(id, key, value);
            },
        enumerable: true,
      });
    },

    // A data property whose key a C string cannot carry.
    defineData(object, key, readOnly, value) {
      defineProperty(object, key, {
        value,
        writable: !readOnly,
        enumerable: true,
      });
    },

    // [JSON text of the enumerable keys, their values], or undefined when the
    // object has more than `limit` of them. A throwing getter gives undefined.
    entries(object, limit) {
      const keys = [];
      const values = [];
      for (const key in object) {
        if (keys.length >= limit) return undefined;
        keys.push(key);
        let value;
        try {
          value = object[key];
        } catch (e) {}
        values.push(value);
      }
      return [JSON.stringify(keys), values];
    },

    // > 0: the host id of an object made for the host; -1: the global object; 0: other.
    classify(value) {
      const id = hostIds.get(value);
      if (id) return id;
      return value === globalThis ? -1 : 0;
    },

    // A date's time value (a number, NaN for an invalid date); null for anything else.
    dateValue(value) {
      try {
        return dateTime.call(value);
      } catch (e) {
        return null;
      }
    },

    makeDate(milliseconds) {
      return new DateConstructor(milliseconds);
    },

    // Keeps a page function for the host; each call adds one reference.
    keepFunction(fn) {
      let id = pageFunctionIds.get(fn);
      if (!id) {
        id = nextFunctionId++;
        pageFunctionIds.set(fn, id);
        pageFunctions.set(id, { fn, count: 0 });
      }
      pageFunctions.get(id).count++;
      return id;
    },

    functionById(id) {
      const entry = pageFunctions.get(id);
      return entry ? entry.fn : undefined;
    },

    releaseFunction(id) {
      const entry = pageFunctions.get(id);
      if (entry && --entry.count <= 0) {
        pageFunctions.delete(id);
        pageFunctionIds.delete(entry.fn);
      }
    },
  };
})
