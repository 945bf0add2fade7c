// Self-check of the notification page, run by test tooling inside the page.
window.notificationSelfTest = function () {
  'use strict';
  return typeof window.ShowNotification === 'function' &&
      typeof window.CloseNotification === 'function';
};
