#!/usr/bin/python3
"""Reads and drives the host's tray item over the session bus, as a tray host would.

  menus-tray.py layout           prints the tray menu as JSON lines (one per item:
                                 depth, label, enabled, toggle-type, toggle-state, type)
  menus-tray.py click LABEL      sends a "clicked" event to the item with that label
  menus-tray.py status           prints the item's Status property
  menus-tray.py props            prints the item's properties as one JSON object (pixmaps
                                 as [width, height, bytes, badge-red pixels])
  menus-tray.py call METHOD ...  calls an item method with int32 arguments (Activate 10 10)
  menus-tray.py interfaces       compares the item's and the menu's introspection with the
                                 published interface definitions; prints each difference
  menus-tray.py property NAME    prints another of its properties (empty when missing)
Exit status 2 when no item is registered with the watcher yet.
"""
import json
import sys
import time

import xml.etree.ElementTree as ElementTree

import dbus

bus = dbus.SessionBus()


def item_address():
    watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
    items = watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                        dbus_interface="org.freedesktop.DBus.Properties")
    if not items:
        sys.exit(2)
    entry = str(items[0])
    slash = entry.find("/")
    if slash >= 0:
        return entry[:slash], entry[slash:]
    # Some watchers keep only the bus name: find the item's object there.
    return entry, find_object(entry, "/", "org.kde.StatusNotifierItem")


def find_object(name, path, interface):
    xml = bus.get_object(name, path).Introspect(dbus_interface="org.freedesktop.DBus.Introspectable")
    node = ElementTree.fromstring(str(xml))
    if any(i.get("name") == interface for i in node.findall("interface")):
        return path
    for child in node.findall("node"):
        found = find_object(name, path.rstrip("/") + "/" + child.get("name"), interface)
        if found:
            return found
    return None


def item_properties():
    name, path = item_address()
    item = bus.get_object(name, path)
    return name, item.GetAll("org.kde.StatusNotifierItem",
                             dbus_interface="org.freedesktop.DBus.Properties")


def menu_object():
    name, properties = item_properties()
    return bus.get_object(name, str(properties["Menu"]))


def walk(node, depth, out):
    item_id, props, children = node
    out.append({
        "id": int(item_id),
        "depth": depth,
        "label": str(props.get("label", "")),
        "enabled": bool(props.get("enabled", True)),
        "visible": bool(props.get("visible", True)),
        "type": str(props.get("type", "standard")),
        "toggle-type": str(props.get("toggle-type", "")),
        "toggle-state": int(props.get("toggle-state", -1)),
        "submenu": str(props.get("children-display", "")),
    })
    for child in children:
        walk(child, depth + 1, out)


def layout():
    menu = menu_object()
    _, root = menu.GetLayout(0, -1, dbus.Array([], signature="s"),
                             dbus_interface="com.canonical.dbusmenu")
    out = []
    for child in root[2]:
        walk(child, 0, out)
    return menu, out


# The published definitions of the two interfaces a tray host uses.
ITEM_INTERFACE = """<interface name="org.kde.StatusNotifierItem">
  <property name="Category" type="s" access="read"/>
  <property name="Id" type="s" access="read"/>
  <property name="Title" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="WindowId" type="i" access="read"/>
  <property name="IconThemePath" type="s" access="read"/>
  <property name="Menu" type="o" access="read"/>
  <property name="ItemIsMenu" type="b" access="read"/>
  <property name="IconName" type="s" access="read"/>
  <property name="IconPixmap" type="a(iiay)" access="read"/>
  <property name="OverlayIconName" type="s" access="read"/>
  <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionIconName" type="s" access="read"/>
  <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
  <property name="AttentionMovieName" type="s" access="read"/>
  <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
  <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
  <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
  <signal name="NewTitle"/>
  <signal name="NewIcon"/>
  <signal name="NewAttentionIcon"/>
  <signal name="NewOverlayIcon"/>
  <signal name="NewToolTip"/>
  <signal name="NewStatus"><arg name="status" type="s"/></signal>
</interface>"""

MENU_INTERFACE = """<interface name="com.canonical.dbusmenu">
  <property name="Version" type="u" access="read"/>
  <property name="TextDirection" type="s" access="read"/>
  <property name="Status" type="s" access="read"/>
  <property name="IconThemePath" type="as" access="read"/>
  <method name="GetLayout"><arg type="i" name="parentId" direction="in"/><arg type="i" name="recursionDepth" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="u" name="revision" direction="out"/><arg type="(ia{sv}av)" name="layout" direction="out"/></method>
  <method name="GetGroupProperties"><arg type="ai" name="ids" direction="in"/><arg type="as" name="propertyNames" direction="in"/><arg type="a(ia{sv})" name="properties" direction="out"/></method>
  <method name="GetProperty"><arg type="i" name="id" direction="in"/><arg type="s" name="name" direction="in"/><arg type="v" name="value" direction="out"/></method>
  <method name="Event"><arg type="i" name="id" direction="in"/><arg type="s" name="eventId" direction="in"/><arg type="v" name="data" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
  <method name="EventGroup"><arg type="a(isvu)" name="events" direction="in"/><arg type="ai" name="idErrors" direction="out"/></method>
  <method name="AboutToShow"><arg type="i" name="id" direction="in"/><arg type="b" name="needUpdate" direction="out"/></method>
  <method name="AboutToShowGroup"><arg type="ai" name="ids" direction="in"/><arg type="ai" name="updatesNeeded" direction="out"/><arg type="ai" name="idErrors" direction="out"/></method>
  <signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})" name="updatedProps"/><arg type="a(ias)" name="removedProps"/></signal>
  <signal name="LayoutUpdated"><arg type="u" name="revision"/><arg type="i" name="parent"/></signal>
  <signal name="ItemActivationRequested"><arg type="i" name="id"/><arg type="u" name="timestamp"/></signal>
</interface>"""


def members(interface):
    """name -> signature text of each property, method and signal."""
    out = {}
    for child in interface:
        if child.tag == "property":
            out["property " + child.get("name")] = child.get("type") + " " + child.get("access")
        elif child.tag in ("method", "signal"):
            args = [(a.get("direction") or ("out" if child.tag == "signal" else "in")) + ":" +
                    a.get("type") for a in child.findall("arg")]
            out[child.tag + " " + child.get("name")] = ",".join(args)
    return out


def compare(name, path, reference):
    expected = ElementTree.fromstring(reference)
    xml = bus.get_object(name, path).Introspect(dbus_interface="org.freedesktop.DBus.Introspectable")
    found = [i for i in ElementTree.fromstring(str(xml)).findall("interface")
             if i.get("name") == expected.get("name")]
    if not found:
        return ["%s: no interface %s" % (path, expected.get("name"))]
    want, have = members(expected), members(found[0])
    problems = []
    for key, signature in want.items():
        if key not in have:
            problems.append("%s: missing %s" % (path, key))
        elif have[key] != signature:
            problems.append("%s: %s is %s, not %s" % (path, key, have[key], signature))
    return problems


def pixmap_summary(pixmaps):
    out = []
    for width, height, data in pixmaps:
        data = bytes(data)
        red = sum(1 for i in range(0, len(data), 4)
                  if data[i] > 200 and data[i + 1] > 180 and data[i + 2] < 60 and data[i + 3] < 60)
        out.append([int(width), int(height), len(data), red])
    return out


def main():
    command = sys.argv[1]
    if command == "layout":
        _, items = layout()
        for item in items:
            if item["visible"]:
                print(json.dumps(item, ensure_ascii=False))
    elif command == "click":
        menu, items = layout()
        matches = [i for i in items if i["label"] == sys.argv[2] and i["visible"]]
        if not matches:
            sys.exit(3)
        menu.Event(matches[0]["id"], "clicked", dbus.Int32(0, variant_level=1),
                   dbus.UInt32(int(time.time())), dbus_interface="com.canonical.dbusmenu")
    elif command == "props":
        _, properties = item_properties()
        out = {}
        for key, value in properties.items():
            key = str(key)
            if key.endswith("Pixmap"):
                out[key] = pixmap_summary(value)
            elif key == "ToolTip":
                out[key] = [str(value[0]), pixmap_summary(value[1]), str(value[2]), str(value[3])]
            elif isinstance(value, dbus.Boolean):
                out[key] = bool(value)
            elif isinstance(value, (dbus.Int32, dbus.UInt32)):
                out[key] = int(value)
            else:
                out[key] = str(value)
        print(json.dumps(out, ensure_ascii=False, sort_keys=True))
    elif command == "call":
        name, path = item_address()
        item = bus.get_object(name, path)
        method = getattr(item, sys.argv[2])
        method(*[dbus.Int32(int(a)) for a in sys.argv[3:]],
               dbus_interface="org.kde.StatusNotifierItem")
    elif command == "interfaces":
        name, properties = item_properties()
        _, path = item_address()
        problems = compare(name, path, ITEM_INTERFACE)
        problems += compare(name, str(properties["Menu"]), MENU_INTERFACE)
        for problem in problems:
            print(problem)
        sys.exit(1 if problems else 0)
    elif command == "status":
        _, properties = item_properties()
        print(str(properties["Status"]))
    elif command == "property":
        _, properties = item_properties()
        print(str(properties.get(sys.argv[2], "")))


if __name__ == "__main__":
    main()
