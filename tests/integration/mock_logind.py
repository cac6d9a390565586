#!/usr/bin/python3
"""A scripted org.freedesktop.login1 for a private system bus. It hands out delay locks (a pipe whose read
end it watches), records power calls and reports everything on standard output, one line each:
"inhibit <what> <mode>", "released", "PowerOff True", ... The test drives it through the interface
test.Control: EmitPrepareForSleep(b), EmitPrepareForShutdown(b), SetActive(b)."""

import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

MANAGER = "org.freedesktop.login1.Manager"
SESSION = "org.freedesktop.login1.Session"
PROPS = "org.freedesktop.DBus.Properties"
SESSION_PATH = "/org/freedesktop/login1/session/_31"


def say(text):
    print(text, flush=True)


class Session(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, SESSION_PATH)
        self.active = True

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name == "Active":
            return dbus.Boolean(self.active)
        raise dbus.exceptions.DBusException("org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Manager(dbus.service.Object):
    def __init__(self, bus, session):
        super().__init__(bus, "/org/freedesktop/login1")
        self.session = session
        self.locks = []

    @dbus.service.method(MANAGER, in_signature="u", out_signature="o")
    def GetSessionByPID(self, pid):
        return dbus.ObjectPath(SESSION_PATH)

    @dbus.service.method(MANAGER, in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        read_end, write_end = os.pipe()
        say("inhibit %s %s" % (what, mode))

        def hang_up(fd, condition):
            say("released")
            os.close(fd)
            return False

        GLib.io_add_watch(read_end, GLib.IO_HUP | GLib.IO_ERR, hang_up)
        fd = dbus.types.UnixFd(write_end)
        os.close(write_end)
        return fd

    def _power(self, name, interactive):
        say("%s %s" % (name, bool(interactive)))

    @dbus.service.method(MANAGER, in_signature="b")
    def PowerOff(self, interactive):
        self._power("PowerOff", interactive)

    @dbus.service.method(MANAGER, in_signature="b")
    def Hibernate(self, interactive):
        self._power("Hibernate", interactive)

    @dbus.service.method(MANAGER, in_signature="b")
    def Suspend(self, interactive):
        self._power("Suspend", interactive)

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, start):
        pass

    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForShutdown(self, start):
        pass

    @dbus.service.method("test.Control", in_signature="b")
    def EmitPrepareForSleep(self, start):
        self.PrepareForSleep(start)

    @dbus.service.method("test.Control", in_signature="b")
    def EmitPrepareForShutdown(self, start):
        self.PrepareForShutdown(start)

    @dbus.service.method("test.Control", in_signature="b")
    def SetActive(self, active):
        self.session.active = bool(active)
        self.session.PropertiesChanged(SESSION, {"Active": dbus.Boolean(active)}, [])


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    name = dbus.service.BusName("org.freedesktop.login1", bus)
    session = Session(bus)
    manager = Manager(bus, session)
    say("ready")
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
