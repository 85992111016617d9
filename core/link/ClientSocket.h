#pragma once
// Non-blocking TCP client socket as the links use it. Errors never raise and
// never end the process: they go to OnError and the socket closes.
#include <cstdint>
#include <functional>
#include <string>

class TClientSocket {
public:
    TClientSocket() = default;
    ~TClientSocket();
    TClientSocket(const TClientSocket&) = delete;
    TClientSocket& operator=(const TClientSocket&) = delete;

    std::string Address;  // IPv4 address text
    int Port = 0;
    // Called with the errno value; the handler may set it to 0 (nothing else happens).
    std::function<void(int& errorCode)> OnError;
    // Longest wait of Open for the connection (it may complete later; Active tells).
    int ConnectWaitMs = 400;

    // True once connected; checked without blocking (a pending connect is polled,
    // a peer that closed makes it false).
    bool Active();
    void Open();   // nothing when active or connecting
    void Close();
    // Returns the bytes sent, -1 on error.
    int SendBuf(const void* buffer, int count);
    // The connection in use: a number of its own, unique in the process, for every
    // connection opened (a new one cannot carry the replies an old one owed); 0 before the first.
    uint64_t Connection() const { return connection_; }
    // Bytes waiting to be read.
    int ReceiveLength();
    // Returns the bytes read (0 when none), -1 on error.
    int ReceiveBuf(void* buffer, int count);

private:
    enum class State { Closed, Connecting, Connected };
    void Fail(int err);
    bool CheckConnect(int waitMs);

    int fd_ = -1;
    State state_ = State::Closed;
    uint64_t connection_ = 0;
    static inline uint64_t opened_ = 0;
};
