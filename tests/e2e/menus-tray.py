#!/usr/bin/python3
"""Reads and drives the host's tray item over the session bus, as a tray host would.

  menus-tray.py layout           prints the tray menu as JSON lines (one per item:
                                 depth, label, enabled, toggle-type, toggle-state, type)
  menus-tray.py click LABEL      sends a "clicked" event to the item with that label
  menus-tray.py status           prints the item's Status property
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
    elif command == "status":
        _, properties = item_properties()
        print(str(properties["Status"]))
    elif command == "property":
        _, properties = item_properties()
        print(str(properties.get(sys.argv[2], "")))


if __name__ == "__main__":
    main()
