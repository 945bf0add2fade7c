"""python3-dbusmock template: the desktop portal's GlobalShortcuts interface.

Parameters (JSON, -p):
  version   the interface version; 0 leaves the interface out (an older
            portal), default 1
  response  the Response code BindShortcuts answers with: 0 bound, 1 cancelled
            by the user, 2 ended otherwise; default 0
  reject    shortcut ids the user does not bind (answered without them)

Control interface org.nimbral.test.PortalControl on the main object:
  SetResponse(u)      changes the code later binds answer with
  Activate(s)         emits Activated for the shortcut id in the last session
  Bound() -> a(ss)    the last bound set: (id, preferred_trigger)
  BindCount() -> u    how many BindShortcuts calls came
Every BindShortcuts call is also printed as one line to standard output.
"""

import dbus
import dbus.service
from dbusmock import mockobject
from gi.repository import GLib

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False

REQUEST_IFACE = 'org.freedesktop.portal.Request'
SESSION_IFACE = 'org.freedesktop.portal.Session'
CONTROL_IFACE = 'org.nimbral.test.PortalControl'


def load(mock, parameters):
    mock.response = int(parameters.get('response', 0))
    mock.reject = set(parameters.get('reject', []))
    mock.bound = []
    mock.bind_count = 0
    mock.sessions = []
    version = int(parameters.get('version', 1))
    if version:
        mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(version)})
    else:
        # An older portal: other interfaces, none for global shortcuts.
        mock.AddProperties('org.freedesktop.portal.Screenshot', {'version': dbus.UInt32(2)})
    mock.has_interface = bool(version)


def _sender_part(sender):
    return sender[1:].replace('.', '_')


def _answer(mock, sender, token, code, results):
    """Makes the Request object and answers on it once the call has returned."""
    path = '%s/request/%s/%s' % (MAIN_OBJ, _sender_part(sender), token)
    mock.AddObject(path, REQUEST_IFACE, {}, [])
    request = mockobject.objects[path]

    def respond():
        request.EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                           [dbus.UInt32(code), dbus.Dictionary(results, signature='sv')])
        mock.RemoveObject(path)
        return False
    GLib.timeout_add(20, respond)
    return dbus.ObjectPath(path)


def _require_interface(mock):
    if not mock.has_interface:
        raise dbus.exceptions.DBusException('No such interface', name='org.freedesktop.DBus.Error.UnknownMethod')


@dbus.service.method(MAIN_IFACE, in_signature='a{sv}', out_signature='o', sender_keyword='sender')
def CreateSession(self, options, sender):
    _require_interface(self)
    session = '%s/session/%s/%s' % (MAIN_OBJ, _sender_part(sender), options['session_handle_token'])
    self.AddObject(session, SESSION_IFACE, {}, [('Close', '', '', '')])
    self.sessions.append(session)
    return _answer(self, sender, options['handle_token'], 0,
                   {'session_handle': dbus.String(session)})


@dbus.service.method(MAIN_IFACE, in_signature='oa(sa{sv})sa{sv}', out_signature='o',
                     sender_keyword='sender')
def BindShortcuts(self, session, shortcuts, parent, options, sender):
    _require_interface(self)
    if session not in self.sessions:
        raise dbus.exceptions.DBusException('Invalid session', name='org.freedesktop.portal.Error.NotFound')
    self.bind_count += 1
    asked = [(str(id), str(props.get('preferred_trigger', ''))) for id, props in shortcuts]
    print('BindShortcuts %d %s' % (self.bind_count, ' '.join('%s=%s' % s for s in asked)), flush=True)
    results = {}
    if self.response == 0:
        self.bound = [s for s in asked if s[0] not in self.reject]
        results['shortcuts'] = dbus.Array(
            [(id, {'description': dbus.String('Hot key'),
                   'trigger_description': dbus.String(trigger)})
             for id, trigger in self.bound], signature='(sa{sv})')
    return _answer(self, sender, options['handle_token'], self.response, results)


@dbus.service.method(MAIN_IFACE, in_signature='oa{sv}', out_signature='o', sender_keyword='sender')
def ListShortcuts(self, session, options, sender):
    _require_interface(self)
    results = {'shortcuts': dbus.Array(
        [(id, {'trigger_description': dbus.String(trigger)}) for id, trigger in self.bound],
        signature='(sa{sv})')}
    return _answer(self, sender, options['handle_token'], 0, results)


@dbus.service.method(CONTROL_IFACE, in_signature='u', out_signature='')
def SetResponse(self, code):
    self.response = int(code)


@dbus.service.method(CONTROL_IFACE, in_signature='s', out_signature='')
def Activate(self, id):
    self.EmitSignal(MAIN_IFACE, 'Activated', 'osta{sv}',
                    [dbus.ObjectPath(self.sessions[-1]), id, dbus.UInt64(0),
                     dbus.Dictionary({}, signature='sv')])


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='a(ss)')
def Bound(self):
    return dbus.Array(self.bound, signature='(ss)')


@dbus.service.method(CONTROL_IFACE, in_signature='', out_signature='u')
def BindCount(self):
    return dbus.UInt32(self.bind_count)
