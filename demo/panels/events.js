// The events object: fire an event and hear it.
Demo.panel('events', 'Events', function (ui, app) {
  var heard = 0;
  function listener(name, a, b) {
    heard++;
    ui.log('heard ' + name + ' ' + Demo.describe([a, b]) + ' (#' + heard + ')');
    return 1;
  }
  app.events.register('demo.ping', listener);
  ui.status('app.events present; listening to "demo.ping".', true);
  ui.button('fire demo.ping', function () { return app.events.fire('demo.ping', 42, 'hi'); });
  // The host refuses what would hurt it, with an exception of its own.
  app.events.register('demo.loop', function () { app.events.fire('demo.loop'); });
  ui.button('fire an event whose listener fires it again', function () {
    return app.events.fire('demo.loop');
  });
  ui.button('send 17 MB in one call', function () {
    return app.events.fire('demo.ping', 'x'.repeat(17 << 20));
  });
  ui.button('fire an event named "x\\0y" (exact names)', function () {
    var got = [];
    app.events.register('x\0y', function (name) { got.push(name); });
    app.events.fire('x');
    app.events.fire('x\0y');
    return got.length === 1 && got[0] === 'x\0y' ? 'heard once, exactly' : 'wrong';
  });
  var many = [];
  for (var i = 0; i < 100; i++) many.push(function () { return 0; });
  many.forEach(function (f) { app.events.register('demo.many', f); });
  ui.button('fire to 100 listeners (one round trip)', function () {
    var start = performance.now();
    app.events.fire('demo.many');
    return (performance.now() - start).toFixed(2) + ' ms';
  });
});
