#include "LinkIO.h"

int LinkBytesWaiting(bool lan, TNComm32& comm, TClientSocket* socket) {
    if (lan) return socket ? socket->ReceiveLength() : 0;
    return comm.InQueCount();
}

int LinkReadQueued(bool lan, TNComm32& comm, TClientSocket* socket, uint8_t* dest, int count) {
    if (count <= 0) return 0;
    if (lan) {
        if (!socket) return 0;
        int got = 0;
        while (got < count) {
            const int n = socket->ReceiveBuf(dest + got, count - got);
            if (n <= 0) break;
            got += n;
        }
        return got;
    }
    return comm.Read(dest, count) ? comm.LastReadCount() : 0;
}
