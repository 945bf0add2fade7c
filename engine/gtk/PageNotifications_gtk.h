#pragma once

#include <webkit2/webkit2.h>

namespace nimbral {

class BrowserGtk;

// Hands the notifications a browser's page raises with the standard
// Notification constructor to its client's notification presenter, and
// answers the page's permission requests with the presenter's permission
// check. The signals stay connected as long as the browser.
void ConnectPageNotifications(BrowserGtk* browser);

// Seeds new web processes with the origins the host allows, so that pages
// see their permission without having to ask (WebKit denies a request made
// without a user gesture before the host hears of it).
void ConnectNotificationPermissionSeeds(WebKitWebContext* context);

}  // namespace nimbral
