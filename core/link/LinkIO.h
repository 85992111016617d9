#pragma once
// What both links read the same way: the LAN socket when on LAN, else the serial port.
#include <cstdint>

#include "ClientSocket.h"
#include "Ncomm32.h"

int LinkBytesWaiting(bool lan, TNComm32& comm, TClientSocket* socket);
// Reads up to count queued bytes; returns how many arrived.
int LinkReadQueued(bool lan, TNComm32& comm, TClientSocket* socket, uint8_t* dest, int count);
