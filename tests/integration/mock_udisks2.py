#!/usr/bin/python3
"""A scripted org.freedesktop.UDisks2 for a private system bus: an object manager with drives and block
devices the test declares, their property changes and unmount jobs. Prints "ready" once it owns its name.
The test drives it through test.Control on /org/freedesktop/UDisks2:
  AddDrive(name, major, minor, kind, label)  kind: removable, fixed, optical, system or hidden
  AddDriveAt(name, major, minor, kind, label, device)  the same with the block's device node given (an
                                             optical drive whose "device" is a disc image's CUE sheet)
  SetMedia(name, available)                  a disc put in or taken out (PropertiesChanged on the drive)
  FailUnmount(name, message)                 an unmount job on the block device that fails"""

import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ROOT = "/org/freedesktop/UDisks2"
MANAGER = "org.freedesktop.DBus.ObjectManager"
PROPS = "org.freedesktop.DBus.Properties"
DRIVE = "org.freedesktop.UDisks2.Drive"
BLOCK = "org.freedesktop.UDisks2.Block"
JOB = "org.freedesktop.UDisks2.Job"


def say(text):
    print(text, flush=True)


class Thing(dbus.service.Object):
    """One object of the service with the interfaces and properties it was given."""

    def __init__(self, bus, path, interfaces):
        super().__init__(bus, path)
        self.path = path
        self.interfaces = interfaces

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.interfaces[interface][name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.interfaces.get(interface, {})

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(JOB, signature="bs")
    def Completed(self, success, message):
        pass


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, ROOT)
        self.bus = bus
        self.things = {}
        self.jobs = 0

    def _add(self, path, interfaces):
        thing = Thing(self.bus, path, interfaces)
        self.things[path] = thing
        self.InterfacesAdded(dbus.ObjectPath(path), interfaces)
        return thing

    @dbus.service.method(MANAGER, out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        return {dbus.ObjectPath(p): t.interfaces for p, t in self.things.items()}

    @dbus.service.signal(MANAGER, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(MANAGER, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass

    @dbus.service.method("test.Control", in_signature="suuss")
    def AddDrive(self, name, major, minor, kind, label):
        self.AddDriveAt(name, major, minor, kind, label, "/dev/" + name)

    @dbus.service.method("test.Control", in_signature="suusss")
    def AddDriveAt(self, name, major, minor, kind, label, device):
        drive = ROOT + "/drives/" + name
        block = ROOT + "/block_devices/" + name
        self._add(drive, {DRIVE: dbus.Dictionary({
            "Optical": dbus.Boolean(kind == "optical"),
            "MediaRemovable": dbus.Boolean(kind in ("removable", "optical")),
            "Removable": dbus.Boolean(kind != "system"),
            "MediaAvailable": dbus.Boolean(kind != "optical"),
            "ConnectionBus": "usb",
        }, signature="sv")})
        self._add(block, {BLOCK: dbus.Dictionary({
            "Device": dbus.ByteArray(device.encode() + b"\0"),
            "DeviceNumber": dbus.UInt64(os.makedev(major, minor)),
            "Drive": dbus.ObjectPath(drive),
            "IdLabel": label,
            "HintIgnore": dbus.Boolean(kind == "hidden"),
            "HintSystem": dbus.Boolean(kind == "system"),
        }, signature="sv")})
        say("added %s" % name)

    @dbus.service.method("test.Control", in_signature="sb")
    def SetMedia(self, name, available):
        thing = self.things[ROOT + "/drives/" + name]
        thing.interfaces[DRIVE]["MediaAvailable"] = dbus.Boolean(available)
        thing.PropertiesChanged(DRIVE, {"MediaAvailable": dbus.Boolean(available)}, [])

    @dbus.service.method("test.Control", in_signature="ss")
    def FailUnmount(self, name, message):
        self.jobs += 1
        path = ROOT + "/jobs/%d" % self.jobs
        job = self._add(path, {JOB: dbus.Dictionary({
            "Operation": "filesystem-unmount",
            "Objects": dbus.Array([dbus.ObjectPath(ROOT + "/block_devices/" + name)], signature="o"),
        }, signature="sv")})
        job.Completed(False, message)
        self.InterfacesRemoved(dbus.ObjectPath(path), [JOB])
        job.remove_from_connection()
        del self.things[path]


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    Manager(bus)
    name = dbus.service.BusName("org.freedesktop.UDisks2", bus)  # noqa: F841 (kept while the loop runs)
    say("ready")
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
