// Chat logs: configure, write, check, open and delete a conversation's log.
Demo.panel('chatlogs', 'Chat logs', function (ui, app) {
  var logger = app.ULOLogger;
  var account = 'demo user';
  var partner = 'buddy';
  logger.config({
    stylesheet: 'body { font-family: sans-serif; } .local { color: navy; } .remote { color: maroon; }',
    strings: {titleBlast: 'Group chat with', titleIM: 'Conversation with'}
  });
  function show() {
    ui.status('app.ULOLogger present; "' + account + '" has ' +
              (logger.hasLog(account, partner) ? 'a' : 'no') + ' log with "' + partner + '".', true);
  }
  show();
  var count = 0;
  ui.button('logMessage', function () {
    count++;
    var mine = count % 2 === 1;
    logger.logMessage(account, partner, 'Buddy', mine ? account : partner, mine ? 'Me' : 'Buddy',
                      new Date(), new Date().toLocaleTimeString(), 'message <b>' + count + '</b>');
    show();
  });
  ui.button('logStateMessage', function () {
    logger.logStateMessage(account, partner, new Date(), 'Buddy is away');
  });
  ui.button('hasLog', function () { return logger.hasLog(account, partner); });
  ui.button('openLog', function () { logger.openLog(account, partner); });
  ui.button('openLogFolder', function () { logger.openLogFolder(account); });
  ui.button('writeStyleSheet', function () { logger.writeStyleSheet(account); });
  ui.button('deleteLog', function () {
    logger.deleteLog(account, partner);
    show();
  });
  ui.button('deleteAllLogs', function () {
    logger.deleteAllLogs(account);
    show();
  });
});
