// Self-check of the offline page, run by test tooling inside the page.
window.nonetSelfTest = function () {
  'use strict';
  var button = document.getElementById('retry');
  return Boolean(button) && document.title.length > 0;
};
