#pragma once
// Stands in for the registry's list of serial ports: COM names mapped to devices.
#include <string>
#include <vector>

struct TPortEntry {
    std::string name;    // the value name (the device, e.g. "/dev/ttyUSB0")
    std::string port;    // the port name, e.g. "COM3"
};

// The map in force: /dev/ttyS*, ttyUSB*, ttyACM* as COM1.. in that order, then
// the entries of ports.map beside the program, then PANELWRIGHT_PORTS
// ("COM5=/dev/pts/3;COM6=/dev/ttyUSB0"); a later entry for a COM number replaces
// the earlier one, and a device named again moves to its new COM number (a device
// has one port name, as in the registry). Ordered by COM number.
std::vector<TPortEntry> PortMapEntries();
// The entries of the map whose device exists now: the ports the machine has (a
// device that went away, or a map entry naming none, is not offered).
std::vector<TPortEntry> PresentPortEntries();
// False when no map can exist (stands for the registry key being absent): only
// when PANELWRIGHT_PORTS is set to the single word "none".
bool PortMapExists();
// Device path for a port name ("COM3", "\\.\COM3", "com3"); "" when unknown.
std::string DeviceForPort(const std::string& portName);
// Tests: replace the whole map (nullptr returns to the scan).
void SetPortMapOverride(const std::vector<TPortEntry>* entries);
// The automatic part of the map: character devices ttyS<n>, ttyUSB<n>, ttyACM<n> of devDir,
// each group in numeric order, numbered COM1.. in turn. A ttyS<n> whose
// sysTtyDir/ttyS<n>/type reads 0 has no UART behind it and is left out.
std::vector<TPortEntry> ScanSerialDevices(const std::string& devDir = "/dev",
                                          const std::string& sysTtyDir = "/sys/class/tty");
