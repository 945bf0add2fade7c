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
// the host did not show it. waitsForUi(true) and waitsForUi(false) tell the
// host that the page's script starts and ends a call that waits for the UI
// process (window.open): the host must not wait for this process meanwhile.
// awaitUi(begins) says the same while the host waits for this page (a listener
// it called opens a window): the host then serves the UI until the wait ends.
(function (exec, get, set, release, hostWaiting, dialog, waitsForUi, awaitUi) {
  "use strict";

  const defineProperty = Object.defineProperty;
  // Taken before page script runs, so that a page cannot change what a date is.
  const DateConstructor = Date;
  const dateTime = Date.prototype.getTime;
  const stringify = JSON.stringify;
  const apply = Reflect.apply;
  const isNegativeZero = (value) => value === 0 && 1 / value < 0;

  // How a value stands in the JSON text of entries() and items(): strings,
  // finite numbers, booleans and null as themselves; the rest as a tag that
  // JSON cannot confuse with a value. Keep in step with FlatValueReader.
  const TAG_UNDEFINED = [0];
  const TAG_OBJECT = [1];  // the next of the list's objects
  const TAG_NAN = [2];
  const TAG_INFINITY = [3];
  const TAG_MINUS_INFINITY = [4];
  const TAG_MINUS_ZERO = [5];
  function flatValue(value, objects) {
    switch (typeof value) {
      case "string":
      case "boolean":
        return value;
      case "number":
        if (value !== value) return TAG_NAN;
        if (value === Infinity) return TAG_INFINITY;
        if (value === -Infinity) return TAG_MINUS_INFINITY;
        return isNegativeZero(value) ? TAG_MINUS_ZERO : value;
      case "object":
        if (value === null) return null;
      // falls through: objects and functions cross one by one
      case "function":
        objects[objects.length] = value;
        return TAG_OBJECT;
      default:
        return TAG_UNDEFINED;  // undefined, symbols, big integers
    }
  }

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
  // Opening a window waits for the UI process. While the host waits for this
  // page it keeps waiting for the answer and serves the UI meanwhile; at any
  // other time it gives up calls into this page until the window is open.
  (function () {
    const original = globalThis.open;
    const own = Object.getOwnPropertyDescriptor(globalThis, "open");
    if (typeof original !== "function" || (own && !own.configurable)) return;
    const wrapper = {
      open(...args) {
        const hostWaits = hostWaiting();
        if (hostWaits) awaitUi(true);
        else waitsForUi(true);
        try {
          return apply(original, this === undefined ? globalThis : this, args);
        } finally {
          if (hostWaits) awaitUi(false);
          else waitsForUi(false);
        }
      },
    }.open;
    defineProperty(globalThis, "open", {
      value: wrapper,
      writable: true,
      configurable: true,
      enumerable: own ? own.enumerable : true,
    });
  })();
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

    // An object's enumerable entries as [text, objects, count]: text is the
    // JSON of [key, value, key, value, ...], objects the values that are objects
    // or functions, in order, count the number of keys. Undefined when the
    // object has more than `limit` keys. A throwing getter gives undefined.
    entries(object, limit) {
      const list = [];
      const objects = [];
      let count = 0;
      for (const key in object) {
        if (++count > limit) return undefined;
        let value;
        try {
          value = object[key];
        } catch (e) {}
        list[list.length] = key;
        list[list.length] = flatValue(value, objects);
      }
      return [stringify(list), objects, count];
    },

    // An array's first `length` items as [text, objects, length], as entries()
    // has them without keys.
    items(array, length) {
      const list = [];
      const objects = [];
      for (let i = 0; i < length; i++) {
        let value;
        try {
          value = array[i];
        } catch (e) {}
        list[i] = flatValue(value, objects);
      }
      return [stringify(list), objects, length];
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

    // Runs the listeners with these ids in order, each with the same plain
    // arguments, and answers their results: an int32 result as it is, 0 for
    // any other result or a throw. Stops after a result that shares a bit
    // with stopMask, or once the extension has marked this context ended.
    callListeners(ids, args, stopMask) {
      const results = [];
      for (let i = 0; i < ids.length && !this.ended; i++) {
        const entry = pageFunctions.get(ids[i]);
        let result = 0;
        if (entry) {
          try {
            const value = apply(entry.fn, undefined, args);
            if (typeof value === "number" && (value | 0) === value) result = value | 0;
          } catch (e) {}
        }
        results[i] = result;
        if (result & stopMask) break;
      }
      return results;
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
