// Stands in for the offline page's script: fetches from the loopback server
// (port filled in by the harness) and reports the outcome in the title.
fetch('http://127.0.0.1:@PORT@/probe.json', {cache: 'no-store'})
  .then(function (response) { return response.json(); })
  .then(function (body) { document.title = body.reached ? 'probe reached' : 'probe empty'; })
  .catch(function () { document.title = 'probe refused'; });
