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
});
