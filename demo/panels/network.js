// The network object: availability, check hosts, and the two network events.
Demo.panel('network', 'Network', function (ui, app) {
  var net = app && app.network;
  if (!net) {
    ui.status('app.network is missing.', false);
    return;
  }
  function show() {
    var available = net.available;
    ui.status('app.network present; the network is ' +
              (available ? 'available.' : 'not available.'), available);
    return available;
  }
  app.events.register('network.available', function (name, value) {
    ui.log('heard ' + name + ' ' + value);
    show();
  });
  app.events.register('network.ipaddrchange', function (name) {
    ui.log('heard ' + name + ' (the machine\u2019s addresses changed)');
  });
  var host = 'example.com';
  ui.button('read available', show);
  ui.button('watch ' + host, function () { return net.addCheckHosts(host); });
  ui.button('stop watching ' + host, function () { return net.removeCheckHosts(host); });
  ui.button('addCheckHosts(42)', function () { return net.addCheckHosts(42); });
  show();
});
