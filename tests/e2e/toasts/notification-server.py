#!/usr/bin/python3
"""A small notification server for the toast cases, on the session bus.

Usage: notification-server.py MODE LOG
  refuse             every Notify fails with org.freedesktop.DBus.Error.Failed
  slow-capabilities  GetCapabilities is never answered; Notify succeeds
Each Notify call is written to LOG as one JSON line (app name, replaces id,
icon, summary, body, actions, hint names, expire timeout).
"""
import json
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
  </interface>
</node>
"""

mode, log_path = sys.argv[1], sys.argv[2]
last_id = 0
unanswered = []  # capability calls kept waiting


def on_call(connection, sender, path, interface, method, parameters, invocation):
    global last_id
    if method == "GetCapabilities":
        if mode == "slow-capabilities":
            unanswered.append(invocation)
        else:
            invocation.return_value(GLib.Variant("(as)", (["body", "actions"],)))
    elif method == "Notify":
        app, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
        with open(log_path, "a") as log:
            log.write(json.dumps({"app": app, "replaces": replaces, "icon": icon,
                                  "summary": summary, "body": body, "actions": actions,
                                  "hints": sorted(hints), "timeout": timeout}) + "\n")
        if mode == "refuse":
            invocation.return_dbus_error("org.freedesktop.DBus.Error.Failed",
                                         "notifications are turned off")
        else:
            last_id += 1
            invocation.return_value(GLib.Variant("(u)", (last_id,)))
    elif method == "CloseNotification":
        invocation.return_value(None)
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("test-server", "nimbral", "1", "1.2")))


def on_bus(connection, name):
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    connection.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call)


Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                 Gio.BusNameOwnerFlags.NONE, on_bus, None, lambda *args: sys.exit(1))
GLib.MainLoop().run()
