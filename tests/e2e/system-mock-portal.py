#!/usr/bin/python3
"""A stand-in for the desktop portal's Screenshot interface on the session bus.

Usage: system-mock-portal.py MODE_FILE IMAGE OUTPUT_FOLDER
For each Screenshot call it reads MODE_FILE: "known" copies IMAGE into
OUTPUT_FOLDER and answers with its URI; anything else answers "cancelled".
Every call is logged to standard output as one line of its options.
"""
import shutil
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PATH = '/org/freedesktop/portal/desktop'


class Request(dbus.service.Object):
    @dbus.service.signal('org.freedesktop.portal.Request', signature='ua{sv}')
    def Response(self, code, results):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, mode_file, image, folder):
        super().__init__(bus, PATH)
        self.bus, self.mode_file, self.image, self.folder = bus, mode_file, image, folder
        self.count = 0

    @dbus.service.method('org.freedesktop.portal.Screenshot', in_signature='sa{sv}',
                         out_signature='o', sender_keyword='sender')
    def Screenshot(self, parent, options, sender):
        print(sorted((str(k), bool(v) if isinstance(v, dbus.Boolean) else str(v))
                     for k, v in options.items()), flush=True)
        path = '%s/request/%s/%s' % (PATH, sender[1:].replace('.', '_'), options['handle_token'])
        request = Request(self.bus, path)
        mode = open(self.mode_file).read().strip()
        self.count += 1
        target = '%s/Screenshot-%d.png' % (self.folder, self.count)

        def answer():
            if mode == 'known':
                shutil.copy(self.image, target)
                request.Response(dbus.UInt32(0), {'uri': 'file://' + target})
            else:
                request.Response(dbus.UInt32(1), dbus.Dictionary({}, signature='sv'))
            request.remove_from_connection()
            return False

        GLib.timeout_add(300, answer)
        return dbus.ObjectPath(path)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName('org.freedesktop.portal.Desktop', bus)
    portal = Portal(bus, *sys.argv[1:4])
    print('ready', flush=True)
    GLib.MainLoop().run()
    del name, portal


if __name__ == '__main__':
    main()
